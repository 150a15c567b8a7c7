#include "ZORBITDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

#include "BuildSettings.h"
#include "CommandIds.h"
#include "PortalPage.h"
#include "QVXAboutDlg.h"
#include "WebBrowser2.h"
#include "platform/qt/InstanceChannel.h"
#include "core/platform/Processes.h"
#include "skin/SkinCommandEvent.h"
#include "skin/DialogUnits.h"
#include "skin/SkinFrame.h"
#include "core/ProductNames.h"
#include "core/platform/ProgramDirectory.h"

namespace zorbit::client {

using namespace zorbit::skin;

namespace {
using zorbit::kProductDisplayName;
using zorbit::kUpdaterProgram;
constexpr int kInitialTimerPeriodMs = 1000;
// A tray host can come and go while the program runs; nothing tells us.
constexpr int kTrayWatchPeriodMs = 1500;

// The window's layout in dialog units of its 9-point font, whose base units
// are 7 by 15 pixels.
constexpr CDialogUnits kUnits(7, 15);
constexpr int kTemplateWidth = 493, kTemplateHeight = 397;
constexpr int kBrowserX = 5, kBrowserY = 5, kBrowserWidth = 483, kBrowserHeight = 387;

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/client/zorbit-%1.png").arg(size), QSize(size, size));
  return icon;
}

QString Text(const char* text) { return QString::fromUtf8(text); }

QAction* AddCommand(QMenu& menu, const QString& text, int id) {
  QAction* action = menu.addAction(text);
  action->setData(id);
  return action;
}
}  // namespace

CZORBITDlg::CZORBITDlg(const QString& instanceName, QWidget* parent)
    : QDialog(parent, Qt::Window),
      m_icon(ApplicationIcon()),
      m_autostartEntry(zorbit::platform::OpenAutostartEntry(kProductDisplayName)),
      m_autostart(*m_autostartEntry, zorbit::platform::GetExecutablePath()) {
  OnCreate(instanceName);
  m_bCreated = OnInitDialog();
}

// The browser goes before the customisation it calls into.
CZORBITDlg::~CZORBITDlg() {
  if (m_trayIcon) m_trayIcon->hide();
  m_uiController.SetWebBrowser(nullptr);
  delete m_browser;
}

void CZORBITDlg::OnCreate(const QString& instanceName) {
  // No caption bar of our own: the skinned frame draws one.
  setWindowFlag(Qt::FramelessWindowHint, true);
  // The caption is the name and a space; desktops and tests find the window by it.
  setWindowTitle(Text(kProductDisplayName) + QLatin1Char(' '));
  setAccessibleName(Text(kProductDisplayName));
  // The hand-shake a second copy finds us by, until the window is destroyed.
  m_instanceServer = new zorbit::platform::CInstanceServer(instanceName, this);
  connect(m_instanceServer, &zorbit::platform::CInstanceServer::activationRequested, this,
          &CZORBITDlg::BringToFront);
  // An installer or the updater is about to replace our files: end as "退出" does.
  connect(m_instanceServer, &zorbit::platform::CInstanceServer::quitRequested, this, &CZORBITDlg::OnExit);

  resize(kUnits.X(kTemplateWidth), kUnits.Y(kTemplateHeight));
  m_client = new QWidget(this);
  m_client->setGeometry(0, 0, width(), height());
  m_client->installEventFilter(this);
  m_browser = new CWebBrowser2(m_client);
  m_browser->setGeometry(kUnits.Rect(kBrowserX, kBrowserY, kBrowserWidth, kBrowserHeight));
  m_browser->setFocus();
  // Escape that the page leaves alone never reaches the window by itself.
  connect(m_browser->Page(), &CPortalPage::escapeUnused, this, &CZORBITDlg::reject);
  CreateShortcuts();
}

// F10 and the Menu key open the main menu; the page never sees them.
void CZORBITDlg::CreateShortcuts() {
  for (const QKeySequence& key : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CZORBITDlg::OnKeyboardMenu);
  }
}

bool CZORBITDlg::OnInitDialog() {
  m_rcClient = CRect{0, 0, m_client->width(), m_client->height()};
  setWindowIcon(m_icon);

  m_trayIcon = new QSystemTrayIcon(m_icon, this);
  m_trayIcon->setToolTip(Text(kProductDisplayName));
  connect(m_trayIcon, &QSystemTrayIcon::activated, this, &CZORBITDlg::OnTrayNotify);
  m_trayIcon->show();
  m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  m_trayWatch = new QTimer(this);
  connect(m_trayWatch, &QTimer::timeout, this, &CZORBITDlg::OnTrayAvailabilityCheck);
  m_trayWatch->start(kTrayWatchPeriodMs);

  if (!m_browser || !m_browser->page()) return false;
  m_uiController.m_bShow3DBorder = 0;
  m_uiController.m_bShowScrollBars = 0;
  m_uiController.SetWebBrowser(m_browser);
  m_browser->SetSilent(true);
  // No size until the first tick: the portal starts loading unseen.
  m_browser->setGeometry(0, 0, 0, 0);
  m_browser->Navigate(QString::fromUtf8(zorbit::settings::kPortalUrl));
  m_timerId = startTimer(kInitialTimerPeriodMs);
  m_autostart.m_bAutoStart = false;
  return true;
}

// First tick: the browser gets the client size it waited for while the
// portal started loading.
void CZORBITDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timerId) return QDialog::timerEvent(event);
  killTimer(m_timerId);
  m_timerId = 0;
  m_browser->resize(m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top);
}

void CZORBITDlg::OnSize(SizeType sizeType, int cx, int cy) {
  const QRect g = m_browser ? m_browser->geometry() : QRect();
  const CRect child{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  const CResizeResult result = ScaleBrowserRect(child, m_rcClient, sizeType, cx, cy,
                                                layoutDirection() == Qt::RightToLeft, m_browser != nullptr);
  if (result.moveChild) {
    const CRect& r = result.childRect;
    m_browser->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  m_rcClient = result.recordedClient;
}

void CZORBITDlg::PlaceClientArea() {
  if (m_client) m_client->setGeometry(contentsRect());
}

bool CZORBITDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    OnSize(isMinimized() ? SizeType::Minimized : SizeType::Restored, size.width(), size.height());
  }
  return QDialog::eventFilter(watched, event);
}

bool CZORBITDlg::event(QEvent* event) {
  if (event->type() == CSkinCommandEvent::EventType()) {
    auto* command = static_cast<CSkinCommandEvent*>(event);
    if (command->IsSystemCommand()) {
      command->setAccepted(OnSysCommand(command->Command()));
    } else {
      OnCommand(command->Command());
      command->accept();
    }
    return true;
  }
  if (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange) PlaceClientArea();
  return QDialog::event(event);
}

// A close request from the desktop (Alt+F4, a task bar's close) is the
// close command: into the tray, not the end.
void CZORBITDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnSysCommand(CSkinCommandEvent::SC_CLOSE);
}

// Into the tray; with no tray to come back from, minimised instead, so the
// window can always be found again.
bool CZORBITDlg::OnSysCommand(int command) {
  if (command != CSkinCommandEvent::SC_CLOSE) return false;
  m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  if (m_trayAvailable) {
    hide();
  } else {
    showMinimized();
  }
  return true;
}

void CZORBITDlg::reject() { OnSysCommand(CSkinCommandEvent::SC_CLOSE); }

// A tray that appears gets the icon; a tray that goes away while the window
// hides in it gives the window back, minimised.
void CZORBITDlg::OnTrayAvailabilityCheck() {
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  if (available == m_trayAvailable) return;
  m_trayAvailable = available;
  if (available) {
    m_trayIcon->hide();
    m_trayIcon->show();
  } else if (isHidden()) {
    showMinimized();
  }
}

// A click brings the window back and a context request opens the tray
// menu; double-clicks and the middle button do nothing.
void CZORBITDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) {
    Restore();
    show();
    raise();
    activateWindow();
  } else if (reason == QSystemTrayIcon::Context) {
    // Out of the tray's own mouse handling, so the menu gets the release.
    QMetaObject::invokeMethod(this, &CZORBITDlg::OnTrayMenu, Qt::QueuedConnection);
  }
}

void CZORBITDlg::OnTrayMenu() {
  QMenu menu(this);
  menu.setAccessibleName(QString::fromUtf8("托盘菜单"));
  AddCommand(menu, Text("打开"), ID_TRAY_OPEN);
  menu.addSeparator();
  AddCommand(menu, Text("退出"), ID_TRAY_EXIT);
  activateWindow();
  TrackPopupMenu(menu, QCursor::pos());
}

void CZORBITDlg::FillMainMenu(QMenu& menu) {
  menu.setAccessibleName(QString::fromUtf8("菜单"));
  AddCommand(menu, Text(kProductDisplayName), ID_MENU_COMPANY);
  AddCommand(menu, Text("关于我们"), ID_APP_ABOUT);
  menu.addSeparator();
  AddCommand(menu, Text("更新") + Text(kProductDisplayName), ID_MENU_UPDATE);
  QAction* autostart = AddCommand(menu, Text("设为开机启动"), ID_MENU_AUTOSTART);
  autostart->setCheckable(true);
  autostart->setChecked(m_autostart.OnMenuOpening());
}

void CZORBITDlg::OnMainMenu() {
  QMenu menu(this);
  FillMainMenu(menu);
  TrackPopupMenu(menu, QCursor::pos());
}

// From the keyboard the menu drops down from the menu button (or the
// window's corner without a skin), its first item already chosen.
void CZORBITDlg::OnKeyboardMenu() {
  if (!isVisible() || isMinimized()) return;
  QMenu menu(this);
  FillMainMenu(menu);
  QPoint at = mapToGlobal(contentsRect().topLeft());
  if (const CSkinFrame* frame = CSkinFrame::Of(this)) {
    const QWidget* button = frame->MenuButton();
    at = button->mapToGlobal(QPoint(0, button->height()));
  }
  menu.setActiveAction(menu.actions().value(0));
  TrackPopupMenu(menu, at);
}

// Shows the menu; the chosen command arrives afterwards, as a posted
// command would.
void CZORBITDlg::TrackPopupMenu(QMenu& menu, const QPoint& at) {
  if (QAction* chosen = menu.exec(at); chosen && chosen->data().isValid())
    PostCommand(chosen->data().toInt());
}

void CZORBITDlg::PostCommand(int id) {
  QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void CZORBITDlg::OnCommand(int id) {
  switch (id) {
    case ID_MAIN_MENU: OnMainMenu(); break;
    case ID_MENU_COMPANY: QDesktopServices::openUrl(QUrl(QString::fromUtf8(zorbit::settings::kCompanyUrl))); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_MENU_UPDATE: OnStartUpdater(); break;
    case ID_TRAY_EXIT: OnExit(); break;
    case ID_TRAY_OPEN: OnOpen(); break;
    case ID_MENU_AUTOSTART: m_autostart.Toggle(); break;
    default: break;
  }
}

void CZORBITDlg::OnAbout() {
  CQVXAboutDlg about;
  about.exec();
}

// The client keeps running; the updater offers to end it itself.
void CZORBITDlg::OnStartUpdater() {
  zorbit::platform::StartProgramDetached(zorbit::platform::GetProgramDirectory() + kUpdaterProgram);
}

void CZORBITDlg::OnOpen() {
  activateWindow();
  Restore();
  show();
  raise();
}

// Destroying the main window ends the program.
void CZORBITDlg::OnExit() {
  if (m_trayIcon) m_trayIcon->hide();
  hide();
  deleteLater();
}

void CZORBITDlg::Restore() {
  if (isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
  } else if (isMaximized()) {
    showNormal();
  }
}

// A second copy asked: the window comes forward, then the dialog it has open.
void CZORBITDlg::BringToFront() {
  Restore();
  show();
  raise();
  activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
    modal->show();
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace zorbit::client
