// Before windows.h: the statistics core names its status values as COM
// does, which windows.h defines as macros.
#include "core/stats/BuiltInRegistration.h"
#include "win32/client/ZORBITApp.h"

#include <shellapi.h>

#include "BuildSettings.h"
#include "core/ProductNames.h"
#include "core/skin/SkinFile.h"
#include "core/log/Log.h"
#include "core/platform/Connectivity.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/ProgramLog.h"
#include "core/platform/ProgramDirectory.h"
#include "core/update/ListedFile.h"
#include "core/update/Manifest.h"
#include "platform/windows/WideText.h"
#include "win32/client/AutostartSwitch.h"
#include "win32/client/InstanceActivation.h"
#include "win32/client/ZORBITDlg.h"

namespace zorbit::client {

using zorbit::platform::Narrow;
using zorbit::platform::Widen;
using zorbit::skin::CSkinFile;
using zorbit::skin::CSkinObject;

namespace {
constexpr char kLog[] = "client";
constexpr char kSkinName[] = "kvrWin";
constexpr char kSkinFile[] = "Skin\\kvrWin.smf";
constexpr wchar_t kNoNetworkText[] = L"与服务器连接失败，请检查网络!";
constexpr wchar_t kNoWindowText[] = L"无法创建主窗口。";
// How long a second copy keeps looking for the first one's window.
constexpr std::chrono::milliseconds kActivationDeadline{2000};

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = "error " + std::to_string(error);
  if (length && text) {
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
      message.pop_back();
    result += ": " + Narrow(message);
  }
  if (text) LocalFree(text);
  return result;
}

// The skin's frame when the file is there and whole; else the plain one.
CSkinObject LoadSkin(const std::string& path) {
  CSkinFile file;
  if (!file.Load(path)) {
    zorbit::log::Warning(kLog, "no usable skin in " + path + "; the window keeps a plain frame");
    return CSkinObject::Plain();
  }
  if (auto object = file.Object(kSkinName)) return *object;
  zorbit::log::Warning(kLog, std::string("the skin file has no object ") + kSkinName + "; the window keeps a plain frame");
  return CSkinObject::Plain();
}
}  // namespace

UpdateCheckEnvironment SystemUpdateCheckEnvironment() {
  const std::string stateDirectory = zorbit::platform::LogDirectory();
  return {[] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          [](std::chrono::milliseconds duration) { Sleep(static_cast<DWORD>(duration.count())); },
          &zorbit::update::CSignatureVerifier::BuiltIn(),
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update"};
}

std::string InstanceNameOf(const std::string& modulePath) {
  std::string name = modulePath.substr(modulePath.find_last_of("\\/") + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// A failed open leaves the handle none; the update check turns that into
// the no-network outcome.
CZORBITApp::CZORBITApp(HINSTANCE instance)
    : CClientUpdate(zorbit::update::InternetOpen(), SystemUpdateCheckEnvironment()),
      m_strInstanceName(InstanceNameOf(zorbit::platform::GetExecutablePath())),
      m_hInstance(instance) {}

CZORBITApp::~CZORBITApp() = default;

int CZORBITApp::Run() {
  if (InitInstance()) RunMessageLoop();
  // Destroying the window takes its tray icon and its property away.
  m_pMainWnd.reset();
  return ExitInstance();
}

int CZORBITApp::RunMessageLoop() {
  MSG message;
  int result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    // The browser's accelerators (Tab, Ctrl+C, ...) go to the control first.
    if (m_pMainWnd && m_pMainWnd->PreTranslateMessage(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (result < 0) zorbit::log::Error(kLog, "the message loop failed: " + ErrorText(GetLastError()));
  return static_cast<int>(message.wParam);
}

bool CZORBITApp::InitInstance() {
  if (!IsFirstInstance()) return false;

  LocateInstallation(zorbit::platform::GetProgramDirectory(), zorbit::settings::kUpdateBaseUrl);
  // An update cut short leaves the installation whole again before anything
  // reads it.
  RecoverInterruptedUpdate();

  // On the first start this blocks until the report is sent or has failed.
  if (!zorbit::stats::RegisterInstall()) zorbit::log::Warning(kLog, "no install marker after the registration; the next start tries again");

  m_strInstalledVersion = zorbit::update::ReadManifestVersion(m_strUpdateCfgPath);
  InstallStagedUpdater(zorbit::update::StagedPathOf(m_strProgramDir + kUpdaterProgram));
  zorbit::log::Info(kLog, "installed release " + m_strInstalledVersion + "; asking " + m_strUpdateIniUrl);
  const int result = CheckForUpdate();

  // Created hidden; its creation already adds the tray icon and starts
  // loading the portal, whatever the outcome below.
  CreateMainWindow();
  const HWND window = m_pMainWnd->Window();

  if (result == 0) {
    const std::string updater = m_strProgramDir + kUpdaterProgram;
    zorbit::log::Info(kLog, "release " + m_strServerVersion + " is newer than the installed " +
                                m_strInstalledVersion + "; handing over to the updater");
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window, L"open", Widen(updater).c_str(), nullptr, nullptr, SW_SHOW));
    // ShellExecute's result is an error code when it is 32 or less.
    if (started <= 32)
      zorbit::log::Error(kLog, "cannot start " + updater + ": " + ErrorText(static_cast<DWORD>(started)));
    return false;
  }
  if (result == -1) {
    zorbit::log::Error(kLog, m_hInternet ? "no network connection after the wait; showing the no-network message"
                                         : "no Internet handle; showing the no-network message");
    MessageBoxW(window, kNoNetworkText, Widen(kProductDisplayName).c_str(), MB_OK);
    return false;
  }
  if (!window) {
    zorbit::log::Error(kLog, "the main window could not be created: " + ErrorText(GetLastError()));
    MessageBoxW(nullptr, kNoWindowText, Widen(kProductDisplayName).c_str(), MB_OK | MB_ICONERROR);
    return false;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  zorbit::log::Info(kLog, "the window is shown");
  return true;
}

void CZORBITApp::CreateMainWindow() {
  const std::wstring programPath = Widen(zorbit::platform::GetExecutablePath());
  m_autostart = std::make_unique<CAutostartSwitch>(Widen(kProductDisplayName), programPath);
  // No skin library on Windows: the frame is painted from the skin object,
  // which the window needs from its creation on.
  CZORBITDlg::Settings settings;
  settings.instance = m_hInstance;
  settings.instanceName = Widen(m_strInstanceName);
  settings.skin = LoadSkin(m_strProgramDir + kSkinFile);
  settings.companyUrl = Widen(zorbit::settings::kCompanyUrl);
  settings.programPath = programPath;
  settings.updaterPath = Widen(m_strProgramDir + kUpdaterProgram);
  settings.autostart = m_autostart.get();
  settings.portalUrl = Widen(zorbit::settings::kPortalUrl);
  m_pMainWnd = std::make_unique<CZORBITDlg>(std::move(settings));
  if (!m_pMainWnd->Create()) zorbit::log::Error(kLog, "cannot create the main window: " + ErrorText(GetLastError()));
  else if (!m_pMainWnd->HasTrayIcon()) zorbit::log::Warning(kLog, "no tray icon: the system has no notification area");
}

int CZORBITApp::ExitInstance() {
  zorbit::log::Info(kLog, "ending");
  m_hInternet.reset();
  m_pMainWnd.reset();
  return 0;
}

bool CZORBITApp::IsFirstInstance() {
  if (zorbit::platform::AcquireInstanceLock(m_strInstanceName)) return true;
  zorbit::log::Info(kLog, "another copy runs; asking it to come forward and ending");
  RequestInstanceActivation(Widen(m_strInstanceName), kActivationDeadline);
  return false;
}

}  // namespace zorbit::client
