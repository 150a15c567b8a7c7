/*
 * Runs the client from start to end: a one-copy check by executable name, repair of an interrupted
 * update, install registration and the update check, then a hidden main window. The check's result
 * decides between three outcomes: show and skin the window and run the loop, start the updater, or
 * show the no-network message and end. Run skips the message loop when InitInstance returns false
 * and always finishes with ExitInstance. Destroying the main window quits the application, so
 * deleting it ends the loop.
 */
#include "ZORBITApp.h"

#include <QApplication>
#include <QMessageBox>
#include <thread>

#include "BuildSettings.h"
#include "ZORBITDlg.h"
#include "core/stats/BuiltInRegistration.h"
#include "core/platform/Connectivity.h"
#include "core/platform/InstallMarkerStore.h"
#include "platform/qt/InstanceChannel.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/Processes.h"
#include "skin/SkinLibrary.h"
#include "core/update/ListedFile.h"
#include "core/log/Log.h"
#include "core/update/Manifest.h"
#include "core/ProductNames.h"
#include "core/platform/ProgramDirectory.h"

namespace zorbit::client {

using namespace zorbit::skin;

namespace {
constexpr char kSkinName[] = "kvrWin";
constexpr char kSkinFile[] = "Skin/kvrWin.smf";
constexpr char kDialogSkin[] = "Dialog";
using zorbit::kUpdaterProgram;
constexpr char kNoNetworkText[] = "与服务器连接失败，请检查网络!";
using zorbit::kProductDisplayName;
// How long a second copy keeps trying to reach the first one's window.
constexpr std::chrono::milliseconds kActivationDeadline{2000};
}  // namespace

// An empty state directory gives an empty marker path rather than a bare relative "failed-update".
UpdateCheckEnvironment SystemUpdateCheckEnvironment() {
  const std::string stateDirectory = zorbit::platform::InstallMarkerStore::DefaultRoot();
  return {[] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
          &zorbit::update::CSignatureVerifier::BuiltIn(),
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update"};
}

// With no '/' in the path, npos + 1 wraps to 0 and the whole string is kept. "/opt/app/client.bin"
// gives "client", "a.tar.gz" gives "a.tar", and a leading-dot name like ".cfg" stays whole because
// of dot > 0.
std::string InstanceNameOf(const std::string& executablePath) {
  std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// A failed open leaves the handle none; the update check turns that into
// the no-network outcome.
CZORBITApp::CZORBITApp()
    : CClientUpdate(zorbit::update::InternetOpen(), SystemUpdateCheckEnvironment()),
      m_strInstanceName(InstanceNameOf(zorbit::platform::GetExecutablePath())) {}

CZORBITApp::~CZORBITApp() = default;

// ExitInstance returns 0, so every path ends with exit code 0.
int CZORBITApp::Run() {
  if (InitInstance()) {
    QApplication::exec();
  } else {
    DestroyMainWindow();
  }
  return ExitInstance();
}

bool CZORBITApp::InitInstance() {
  // The second copy ends here, before it reads the installation or creates a window.
  if (!IsFirstInstance()) return false;

  LocateInstallation(zorbit::platform::GetProgramDirectory(), zorbit::settings::kUpdateBaseUrl);
  // An update cut short leaves the installation whole again before anything
  // reads it.
  RecoverInterruptedUpdate();

  zorbit::stats::RegisterInstall();

  // The version is read only after recovery, so it describes the repaired installation.
  m_strInstalledVersion = zorbit::update::ReadManifestVersion(m_strUpdateCfgPath);
  InstallStagedUpdater(zorbit::update::StagedPathOf(m_strProgramDir + kUpdaterProgram));
  // 0 means a newer release and -1 means no network or no manifest; any other value goes on to
  // show the window.
  const int result = CheckForUpdate();

  // The window is created hidden; its creation already adds the tray icon
  // and starts loading the portal, whatever the outcome below.
  m_pMainWnd = new CZORBITDlg(QString::fromStdString(m_strInstanceName));
  // Any path that destroys the window, including its own exit command, ends the message loop.
  QObject::connect(m_pMainWnd, &QObject::destroyed, qApp, &QCoreApplication::quit);

  SkinInitialize(kSkinName, 0, 0);

  if (result == 0) {
    zorbit::log::Info("client", "release " + m_strServerVersion + " is newer than the installed " +
                                    m_strInstalledVersion + "; handing over to the updater");
    zorbit::platform::StartProgramDetached(m_strProgramDir + kUpdaterProgram);
    // The hidden window is still alive here; Run deletes it because this returns false.
    return false;
  }
  if (result == -1) {
    zorbit::log::Error("client", "no network or no update manifest at " + m_strUpdateIniUrl +
                                     "; showing the no-network message and ending");
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProductDisplayName),
                    QString::fromUtf8(kNoNetworkText), QMessageBox::Ok, m_pMainWnd);
    box.exec();
    return false;
  }
  // This is checked only after both update outcomes, so those outcomes end without checking the
  // browser.
  if (!m_pMainWnd->IsCreated()) {
    zorbit::log::Error("client", "the main window or its browser could not be created");
    QMessageBox::critical(nullptr, QString::fromUtf8(kProductDisplayName),
                          QString::fromUtf8("无法创建主窗口。"));
    return false;
  }
  m_pMainWnd->show();
  // The skin file is loaded only once the window is shown.
  SkinLoadFile((m_strProgramDir + kSkinFile).c_str());
  SkinSetDialogSkin(kDialogSkin);
  SkinApplyToWindow(m_pMainWnd, kSkinName);
  return true;
}

int CZORBITApp::ExitInstance() {
  zorbit::log::Info("client", "ending");
  SkinShutdown();
  m_hInternet.reset();
  DestroyMainWindow();
  return 0;
}

// QPointer is null once the window is already gone, so a second call deletes nothing.
void CZORBITApp::DestroyMainWindow() {
  // Destroying the window takes its tray icon and its hand-shake away.
  delete m_pMainWnd.data();
}

bool CZORBITApp::IsFirstInstance() {
  if (zorbit::platform::AcquireInstanceLock(m_strInstanceName)) return true;
  zorbit::log::Info("client", "another copy runs; asking it to come forward and ending");
  // This returns false whether or not the running copy answered within the deadline.
  if (!zorbit::platform::RequestInstanceActivation(QString::fromStdString(m_strInstanceName),
                                                   kActivationDeadline))
    zorbit::log::Warning("client", "the running copy did not come forward");
  return false;
}

}  // namespace zorbit::client
