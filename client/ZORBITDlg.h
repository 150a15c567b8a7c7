#pragma once

#include <QDialog>
#include <QIcon>
#include <QSystemTrayIcon>

#include "AutostartSwitch.h"
#include "ResizeRule.h"
#include "WebUIController.h"
#include "core/platform/Autostart.h"

class QMenu;
class QTimer;
namespace zorbit::platform {
class CInstanceServer;
}

namespace zorbit::client {

class CWebBrowser2;

// The client's one top-level window: the portal in the embedded browser,
// the tray icon, the tray menu and the main menu. Closing it only hides it
// into the tray; "退出" destroys it, which ends the program.
class CZORBITDlg : public QDialog {
  Q_OBJECT
 public:
  // Creates the window at once, hidden, with the tray icon present and the
  // portal loading.
  explicit CZORBITDlg(const QString& instanceName, QWidget* parent = nullptr);
  ~CZORBITDlg() override;

  // False when the window or its browser could not be created.
  bool IsCreated() const { return m_bCreated; }

  // Window and system commands, as the menus and the frame send them. A
  // system command returns whether it was handled here.
  void OnCommand(int id);
  bool OnSysCommand(int command);
  // The tray icon was clicked or asked for its menu.
  void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);

  // Enter never closes or hides the window.
  void accept() override {}
  // Escape that the page leaves alone acts as the close button.
  void reject() override;

  CWebBrowser2* Browser() const { return m_browser; }
  zorbit::client::CRect RecordedClientRect() const { return m_rcClient; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnCreate(const QString& instanceName);
  bool OnInitDialog();
  void OnSize(zorbit::client::SizeType sizeType, int cx, int cy);
  void OnTrayMenu();
  void OnMainMenu();
  void OnKeyboardMenu();
  void CreateShortcuts();
  void OnTrayAvailabilityCheck();
  void OnAbout();
  void OnStartUpdater();
  void OnOpen();
  void OnExit();
  void BringToFront();
  void Restore();
  void PlaceClientArea();
  void FillMainMenu(QMenu& menu);
  void TrackPopupMenu(QMenu& menu, const QPoint& at);
  void PostCommand(int id);

  QWidget* m_client = nullptr;
  CWebBrowser2* m_browser = nullptr;
  CWebUIController m_uiController;
  QSystemTrayIcon* m_trayIcon = nullptr;
  zorbit::client::CRect m_rcClient;
  QIcon m_icon;
  std::unique_ptr<zorbit::platform::AutostartEntry> m_autostartEntry;
  CAutostartSwitch m_autostart;
  zorbit::platform::CInstanceServer* m_instanceServer = nullptr;
  int m_timerId = 0;
  QTimer* m_trayWatch = nullptr;
  bool m_trayAvailable = false;
  bool m_bCreated = false;
};

}  // namespace zorbit::client
