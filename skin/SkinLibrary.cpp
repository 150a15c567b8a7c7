/*
 * Backs the five library calls with one process-wide SkinState, made on first use, which holds the
 * loaded skin file and an optional dialog skinner. SkinLoadFile fills the file; SkinApplyToWindow
 * and SkinSetDialogSkin look objects up in it by name at call time. A skin loaded later does not
 * change frames already made, which keep their own copy. SkinSetDialogSkin installs an
 * application-wide filter that recolours push buttons as dialogs show. SkinShutdown frees the
 * state.
 */
#include "SkinLibrary.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include "SkinColor.h"
#include "SkinFrame.h"
#include "core/skin/SkinFile.h"

namespace zorbit::skin {

namespace {

// Gives each dialog the chosen skin object's button colours as it shows.
class CDialogSkinner : public QObject {
 public:
  explicit CDialogSkinner(const CSkinObject& skin) : m_skin(skin) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Acts on every Show, so buttons added between shows take the colours the next time the dialog
    // shows.
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    // Windows with a skinned frame keep their own look.
    if (!dialog || !dialog->isWindow() || dialog->findChild<CSkinFrame*>(QString(), Qt::FindDirectChildrenOnly))
      return false;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      QPalette palette = button->palette();
      palette.setColor(QPalette::Button, ToQColor(m_skin.buttonColor));
      palette.setColor(QPalette::ButtonText, ToQColor(m_skin.buttonTextColor));
      button->setPalette(palette);
    }
    return false;
  }

 private:
  CSkinObject m_skin;
};

struct SkinState {
  CSkinFile file;
  QPointer<CDialogSkinner> dialogSkinner;
};

// Returns a reference to the pointer, so SkinShutdown can reset it and a later call can create new
// state.
SkinState*& State() {
  static SkinState* state = nullptr;
  return state;
}

SkinState& EnsureState() {
  if (!State()) State() = new SkinState;
  return *State();
}

// A null name, an unknown name or no state at all gives the plain frame.
CSkinObject ObjectOrPlain(const char* name) {
  if (!name || !State()) return CSkinObject::Plain();
  return State()->file.Object(name).value_or(CSkinObject::Plain());
}

}  // namespace

// The skin is found by the object names given later; only the state is made here.
void SkinInitialize(const char*, int, int) { EnsureState(); }

void SkinLoadFile(const char* skinFilePath) {
  if (!skinFilePath) return;
  EnsureState().file.Load(skinFilePath);
}

void SkinSetDialogSkin(const char* objectName) {
  SkinState& state = EnsureState();
  const auto object = state.file.Object(objectName ? objectName : "");
  // The previous skinner goes first, even when the new name finds nothing. QPointer makes this a
  // no-op when there is none or when the application has already destroyed it.
  delete state.dialogSkinner.data();
  if (!object || !qApp) return;
  state.dialogSkinner = new CDialogSkinner(*object);
  // Owned by the application, so it is destroyed along with it.
  state.dialogSkinner->setParent(qApp);
  qApp->installEventFilter(state.dialogSkinner);
}

void SkinApplyToWindow(QWidget* window, const char* skinName) {
  if (!window || !window->isWindow() || window->findChild<CSkinFrame*>(QString(), Qt::FindDirectChildrenOnly))
    return;
  EnsureState();
  const CSkinObject skin = ObjectOrPlain(skinName);
  // Measured before the frame sets its margins. Example: border 4, caption 30 and an inner size of
  // 400 × 300 end at 408 × 338.
  const QSize inner = window->contentsRect().size();
  if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    // Changing the window flags hides a visible window, so it is shown again.
    if (visible) window->show();
  }
  new CSkinFrame(window, skin);
  const QMargins margins = window->contentsMargins();
  window->resize(inner.width() + margins.left() + margins.right(),
                 inner.height() + margins.top() + margins.bottom());
}

void SkinShutdown() {
  SkinState* state = State();
  // The pointer is cleared before anything is deleted, so later calls find no state and make fresh
  // state.
  State() = nullptr;
  if (!state) return;
  delete state->dialogSkinner.data();
  delete state;
}

}  // namespace zorbit::skin
