/*
 * Builds a skinned frame around a frameless window and keeps it in step with the window.
 * CSkinFrame, a QObject child of the window, creates the caption bar (title label plus four
 * CCaptionButtons) and eight CEdgeGrips as child widgets of the window. It then filters the
 * window's events to lay them out again on resize and state change, follow the title, and paint
 * the border under the window's own painting. Buttons and double-clicks go through SendCommand,
 * which offers a CSkinCommandEvent to the window before any default handling. The bar and grips
 * ask the window manager to move or resize first, and otherwise follow the mouse through
 * ManualDrag.
 */
#include "SkinFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "SkinColor.h"
#include "SkinCommandEvent.h"

namespace zorbit::skin {

namespace {
enum class Glyph { Menu, Minimize, Maximize, Restore, Close };
}

// One of the caption bar's buttons, drawn by the skin.
class CCaptionButton : public QAbstractButton {
 public:
  // The skin is copied, so the button keeps the colours it was made with.
  CCaptionButton(Glyph glyph, const CSkinObject& skin, const QString& name, QWidget* parent)
      : QAbstractButton(parent), m_glyph(glyph), m_skin(skin) {
    setObjectName(name);
    // Reached with Tab and pressed with Space, never focused by a click.
    setFocusPolicy(Qt::TabFocus);
    // WA_Hover together with the enter and leave overrides makes the hover fill appear and vanish
    // as the pointer crosses the button.
    setAttribute(Qt::WA_Hover);
    UpdateAccessibleName();
  }
  // Switches between Maximize and Restore; the accessible name follows the glyph.
  void SetGlyph(Glyph glyph) {
    m_glyph = glyph;
    UpdateAccessibleName();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Hover and keyboard focus share the fill; only the close button takes closeHoverColor.
    if (underMouse() || hasFocus())
      p.fillRect(rect(), ToQColor(m_glyph == Glyph::Close ? m_skin.closeHoverColor : m_skin.buttonHoverColor));
    if (hasFocus()) {
      p.setPen(QPen(ToQColor(m_skin.captionTextColor), 1, Qt::DotLine));
      // With a 1 px pen, drawRect on a QRect reaches one pixel further right and down, so -3 on
      // the far sides gives the same 2 px inset as +2 on the near ones.
      p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ToQColor(m_skin.captionTextColor), 1.2);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    // Every glyph fits a 10 × 10 box around the centre; s is half its side.
    const qreal s = 5;
    switch (m_glyph) {
      case Glyph::Menu:
        // Three bars at -4, 0 and +4 px from the centre.
        for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(c.x() - s, c.y() + i * 4), QPointF(c.x() + s, c.y() + i * 4));
        break;
      case Glyph::Minimize: p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y())); break;
      case Glyph::Maximize: p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s)); break;
      case Glyph::Restore:
        // The front square is 2 px smaller and 2 px lower; the polyline draws only the visible top
        // and right sides of the square behind it.
        p.drawRect(QRectF(c.x() - s, c.y() - s + 2, 2 * s - 2, 2 * s - 2));
        p.drawPolyline(QPolygonF({QPointF(c.x() - s + 2, c.y() - s + 2), QPointF(c.x() - s + 2, c.y() - s),
                                  QPointF(c.x() + s, c.y() - s), QPointF(c.x() + s, c.y() + s - 2),
                                  QPointF(c.x() + s - 2, c.y() + s - 2)}));
        break;
      case Glyph::Close:
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
        break;
    }
  }
  // Repaints on entering and leaving, so the hover fill follows the pointer.
  void enterEvent(QEnterEvent* event) override { update(), QAbstractButton::enterEvent(event); }
  void leaveEvent(QEvent* event) override { update(), QAbstractButton::leaveEvent(event); }

 private:
  // The names are Chinese for menu, minimise, maximise, restore and close.
  void UpdateAccessibleName() {
    switch (m_glyph) {
      case Glyph::Menu: setAccessibleName(QString::fromUtf8("菜单")); break;
      case Glyph::Minimize: setAccessibleName(QString::fromUtf8("最小化")); break;
      case Glyph::Maximize: setAccessibleName(QString::fromUtf8("最大化")); break;
      case Glyph::Restore: setAccessibleName(QString::fromUtf8("还原")); break;
      case Glyph::Close: setAccessibleName(QString::fromUtf8("关闭")); break;
    }
  }

  Glyph m_glyph;
  CSkinObject m_skin;
};

namespace {
// Where the window manager cannot move or resize for us, the frame follows
// the mouse itself.
struct ManualDrag {
  // The press position and window geometry are recorded at press time. Each move is measured from
  // these rather than from the previous move, so no error builds up.
  QPoint pressGlobal;
  QRect startGeometry;
  // For an edge grip this marks a manual resize in progress; for the caption bar, a manual move
  // past the drag threshold.
  bool active = false;
};

// Moves only the named edges by `delta`, and stops each at `minimum` from the opposite edge.
// Example: left edge, left 100, right 499, minimum width 160 and delta.x +300 give min(400, 339),
// so left stops at 339.
QRect Resized(QRect g, Qt::Edges edges, QPoint delta, QSize minimum) {
  if (edges & Qt::LeftEdge) g.setLeft(std::min(g.left() + delta.x(), g.right() - minimum.width()));
  if (edges & Qt::RightEdge) g.setRight(std::max(g.right() + delta.x(), g.left() + minimum.width()));
  if (edges & Qt::TopEdge) g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimum.height()));
  if (edges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimum.height()));
  return g;
}
}  // namespace

// A strip along an edge or a corner square: drag it to resize.
class CEdgeGrip : public QWidget {
 public:
  CEdgeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), m_edges(edges) {
    // Matching corner pairs take the diagonal cursors; a single edge takes the horizontal or
    // vertical one.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
      setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
      setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
      setCursor(Qt::SizeHorCursor);
    else
      setCursor(Qt::SizeVerCursor);
  }
  Qt::Edges Edges() const { return m_edges; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    QWindow* handle = window()->windowHandle();
    // When the platform accepts the resize, it drives it and no manual drag starts.
    if (handle && handle->startSystemResize(m_edges)) return;
    m_drag = {event->globalPosition().toPoint(), window()->geometry(), true};
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_drag.active) return;
    // The minimum is never below 160 × 80, even when the window's own hint is smaller.
    const QSize minimum = window()->minimumSizeHint().expandedTo(QSize(160, 80));
    window()->setGeometry(
        Resized(m_drag.startGeometry, m_edges, event->globalPosition().toPoint() - m_drag.pressGlobal, minimum));
  }
  // Any button release ends the manual drag.
  void mouseReleaseEvent(QMouseEvent*) override { m_drag.active = false; }

 private:
  Qt::Edges m_edges;
  ManualDrag m_drag;
};

namespace {
// The caption bar: drag to move, double-click to maximise or restore.
class CCaptionBar : public QWidget {
 public:
  CCaptionBar(const CSkinObject& skin, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SkinCaptionBar"));
    setAccessibleName(QString::fromUtf8("标题栏"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(skin.captionColor));
    palette.setColor(QPalette::WindowText, ToQColor(skin.captionTextColor));
    setPalette(palette);
  }

 protected:
  // The move starts once the mouse has travelled with the button down, so a
  // click (and a double-click) stays with us and the window manager does not
  // take the pointer for it.
  void mousePressEvent(QMouseEvent* event) override {
    // A maximised window is not moved by dragging the bar.
    if (event->button() != Qt::LeftButton || window()->isMaximized()) return;
    m_drag = {event->globalPosition().toPoint(), window()->geometry(), false};
    m_pressed = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!m_drag.active) {
      // Within the platform's drag distance, measured as Manhattan length, the press still counts
      // as a click.
      if ((global - m_drag.pressGlobal).manhattanLength() < QApplication::startDragDistance()) return;
      QWindow* handle = window()->windowHandle();
      // If the window manager takes the move, the rest of this press is ignored here.
      if (handle && handle->startSystemMove()) {
        m_pressed = false;
        return;
      }
      m_drag.active = true;
    }
    // Example: a press at (500, 300) on a window at (100, 50), with the pointer now at (530, 320),
    // moves the window to (130, 70).
    window()->move(m_drag.startGeometry.topLeft() + global - m_drag.pressGlobal);
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    m_drag.active = false;
    m_pressed = false;
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Clears the press, so the moves after the second click do not start a drag.
    m_drag.active = false;
    m_pressed = false;
    // Sent as a system command, so the window may accept and handle it before the default show
    // call.
    CSkinFrame::SendCommand(window(),
                            window()->isMaximized() ? CSkinCommandEvent::SC_RESTORE : CSkinCommandEvent::SC_MAXIMIZE,
                            true);
  }

 private:
  ManualDrag m_drag;
  bool m_pressed = false;
};
}  // namespace

CSkinFrame::CSkinFrame(QWidget* window, const CSkinObject& skin)
    : QObject(window), m_window(window), m_skin(skin), m_caption(new CCaptionBar(m_skin, window)) {
  setObjectName(QStringLiteral("SkinFrame"));
  auto* layout = new QHBoxLayout(m_caption);
  layout->setContentsMargins(10, 0, 0, 0);
  layout->setSpacing(0);
  m_title = new QLabel(window->windowTitle(), m_caption);
  m_title->setObjectName(QStringLiteral("SkinTitle"));
  QFont font = m_title->font();
  font.setPointSize(m_skin.titlePointSize);
  m_title->setFont(font);
  // Presses on the title pass through to the bar, so the title area can be dragged and
  // double-clicked too.
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(m_title, 1);

  // Buttons are half again as wide as the bar is tall: a 30 px bar gives 45 px buttons.
  const int buttonWidth = m_skin.captionHeight * 3 / 2;
  auto addButton = [&](Glyph glyph, const char* name, int command) {
    auto* button = new CCaptionButton(glyph, m_skin, QString::fromLatin1(name), m_caption);
    button->setFixedSize(buttonWidth, m_skin.captionHeight);
    layout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this, command] {
      // Only the menu button sends a window command; the others send system commands.
      const bool system = command != kMenuCommand;
      int sent = command;
      // The maximise button's command is chosen at click time; on a maximised window it sends
      // restore instead.
      if (command == CSkinCommandEvent::SC_MAXIMIZE && m_window->isMaximized()) sent = CSkinCommandEvent::SC_RESTORE;
      SendCommand(m_window, sent, system);
    });
    return button;
  };
  m_menu = addButton(Glyph::Menu, "SkinMenuButton", kMenuCommand);
  m_minimize = addButton(Glyph::Minimize, "SkinMinimizeButton", CSkinCommandEvent::SC_MINIMIZE);
  m_maximize = addButton(Glyph::Maximize, "SkinMaximizeButton", CSkinCommandEvent::SC_MAXIMIZE);
  m_close = addButton(Glyph::Close, "SkinCloseButton", CSkinCommandEvent::SC_CLOSE);
  // After the window's own controls, left to right along the bar.
  QWidget::setTabOrder(m_menu, m_minimize);
  QWidget::setTabOrder(m_minimize, m_maximize);
  QWidget::setTabOrder(m_maximize, m_close);

  // Four edge strips and four corners.
  for (const Qt::Edges edges :
       {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge), Qt::Edges(Qt::BottomEdge),
        Qt::LeftEdge | Qt::TopEdge, Qt::RightEdge | Qt::TopEdge, Qt::LeftEdge | Qt::BottomEdge,
        Qt::RightEdge | Qt::BottomEdge})
    m_grips.append(new CEdgeGrip(edges, window));

  // The filter goes in before the first Layout, so later resizes and state changes keep the frame
  // in place.
  window->installEventFilter(this);
  m_caption->show();
  for (CEdgeGrip* grip : m_grips) grip->show();
  Layout();
}

CSkinFrame::~CSkinFrame() {
  if (m_window) m_window->removeEventFilter(this);
}

QWidget* CSkinFrame::MenuButton() const { return m_menu; }

CSkinFrame* CSkinFrame::Of(const QWidget* window) {
  // Only direct children count, so a frame that belongs to a child window is not found.
  return window ? window->findChild<CSkinFrame*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CSkinFrame::SendCommand(QWidget* window, int command, bool system) {
  CSkinCommandEvent event(command, system);
  // sendEvent delivers synchronously, so isAccepted holds the window's answer; the event starts
  // out unaccepted.
  QCoreApplication::sendEvent(window, &event);
  if (event.isAccepted() || !system) return;
  switch (command) {
    case CSkinCommandEvent::SC_MINIMIZE: window->showMinimized(); break;
    case CSkinCommandEvent::SC_MAXIMIZE: window->showMaximized(); break;
    case CSkinCommandEvent::SC_RESTORE: window->showNormal(); break;
    case CSkinCommandEvent::SC_CLOSE: window->close(); break;
    // Any other system command number gets no default handling.
    default: break;
  }
}

void CSkinFrame::Layout() {
  // A maximised window has no edges to drag.
  const int b = m_window->isMaximized() ? 0 : m_skin.borderWidth;
  const int w = m_window->width(), h = m_window->height();
  // Example: border 4, caption 30 and a 400 × 300 window give margins 4, 34, 4, 4 and the bar at
  // (4, 4, 392, 30). When maximised, the margins are 0, 30, 0, 0 and the bar spans the full width.
  m_window->setContentsMargins(b, b + m_skin.captionHeight, b, b);
  m_caption->setGeometry(b, b, w - 2 * b, m_skin.captionHeight);
  // Raising keeps the bar, and then each grip, above the window's own child widgets.
  m_caption->raise();
  // Corners are at least 8 px long, even with a thinner border. With a border of 4, the left strip
  // is (0, 8, 4, h - 16) and the top-left corner is (0, 0, 8, 4).
  const int corner = std::max(b, 8);
  for (CEdgeGrip* grip : m_grips) {
    const Qt::Edges e = grip->Edges();
    QRect r;
    if (e == Qt::LeftEdge) r = QRect(0, corner, b, h - 2 * corner);
    else if (e == Qt::RightEdge) r = QRect(w - b, corner, b, h - 2 * corner);
    else if (e == Qt::TopEdge) r = QRect(corner, 0, w - 2 * corner, b);
    else if (e == Qt::BottomEdge) r = QRect(corner, h - b, w - 2 * corner, b);
    else if (e == (Qt::LeftEdge | Qt::TopEdge)) r = QRect(0, 0, corner, b);
    else if (e == (Qt::RightEdge | Qt::TopEdge)) r = QRect(w - corner, 0, corner, b);
    else if (e == (Qt::LeftEdge | Qt::BottomEdge)) r = QRect(0, h - b, corner, b);
    else r = QRect(w - corner, h - b, corner, b);
    grip->setGeometry(r);
    // With b at 0 the grips would have no size, so they are hidden.
    grip->setVisible(b > 0);
    grip->raise();
  }
}

void CSkinFrame::UpdateMaximizeButton() {
  m_maximize->SetGlyph(m_window->isMaximized() ? Glyph::Restore : Glyph::Maximize);
}

bool CSkinFrame::eventFilter(QObject* watched, QEvent* event) {
  // Events for any other object pass through untouched.
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::Resize: Layout(); break;
    case QEvent::WindowStateChange:
      // A state change does both: the glyph switches, and the border appears or disappears.
      UpdateMaximizeButton();
      Layout();
      break;
    case QEvent::WindowTitleChange: m_title->setText(m_window->windowTitle()); break;
    case QEvent::Paint: {
      // The border, under everything the window paints itself.
      QPainter painter(m_window);
      painter.fillRect(m_window->rect(), ToQColor(m_skin.borderColor));
      // The contents area is refilled with the window colour, so only the margins show the border
      // colour.
      painter.fillRect(m_window->contentsRect(), m_window->palette().color(QPalette::Window));
      break;
    }
    default: break;
  }
  // Never consumes an event, so the window still receives each one, and its own painting lands on
  // top of the border.
  return false;
}

}  // namespace zorbit::skin
