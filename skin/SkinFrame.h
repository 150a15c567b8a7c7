#pragma once

#include <QObject>
#include <QWidget>

#include "core/skin/SkinFile.h"

class QLabel;

namespace zorbit::skin {

class CCaptionButton;
class CEdgeGrip;

// The frame a skin draws around a window that has none of its own: the
// caption bar with the title, the menu button (command 5003), minimise,
// maximise and close, and the edges. The bar moves the window, a double
// click on it maximises and restores, the edges resize.
class CSkinFrame : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMenuCommand = 5003;

  CSkinFrame(QWidget* window, const CSkinObject& skin);
  ~CSkinFrame() override;

  // Sends a command to the window; a system command it leaves unhandled
  // gets the frame's default handling.
  static void SendCommand(QWidget* window, int command, bool system);

  QWidget* CaptionBar() const { return m_caption; }
  // The menu button, where a menu opened from the keyboard drops down.
  QWidget* MenuButton() const;
  const CSkinObject& Skin() const { return m_skin; }
  // The frame drawn around `window`, or null when it has none.
  static CSkinFrame* Of(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void UpdateMaximizeButton();

  QWidget* m_window;
  CSkinObject m_skin;
  QWidget* m_caption;
  QLabel* m_title;
  CCaptionButton* m_menu;
  CCaptionButton* m_minimize;
  CCaptionButton* m_maximize;
  CCaptionButton* m_close;
  QList<CEdgeGrip*> m_grips;
};

}  // namespace zorbit::skin
