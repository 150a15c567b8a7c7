#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/Internet.h"

class CZORBITDlg;

// What the update check asks of the machine; tests replace it.
struct UpdateCheckEnvironment {
  std::function<bool()> isConnected;
  std::function<void(std::chrono::milliseconds)> sleep;
  static UpdateCheckEnvironment System();
};

// The client's application object: start-up with its three outcomes (run,
// hand over to the updater, give up for want of a network), the one-copy
// rule and the shutdown.
class CZORBITApp {
 public:
  CZORBITApp();
  ~CZORBITApp();
  CZORBITApp(const CZORBITApp&) = delete;
  CZORBITApp& operator=(const CZORBITApp&) = delete;

  // Start-up, the message loop when start-up says so, and the shutdown; the
  // process exit code.
  int Run();

  bool InitInstance();
  int ExitInstance();
  bool IsFirstInstance();

  // Swaps a signed staged updater in; always true.
  bool InstallStagedUpdater(std::string stagedPath);
  // -1: no network; 0: the server has a newer release; 1: run as installed.
  int CheckForUpdate();

  std::string m_strProgramDir;
  std::string m_strUpdateIniPath;
  std::string m_strUpdateCfgPath;
  std::string m_strSection;
  std::string m_strBaseUrl;
  std::string m_strUpdateIniUrl;
  std::int32_t m_bManifestLoaded = 0;
  std::string m_strServerVersion;
  std::string m_strInstalledVersion;
  std::unique_ptr<zorbit::CInternetHandle> m_hInternet;

  // The executable's base name without its last extension.
  std::string m_strInstanceName;
  UpdateCheckEnvironment m_updateCheckEnvironment = UpdateCheckEnvironment::System();

 private:
  void DestroyMainWindow();

  QPointer<CZORBITDlg> m_pMainWnd;
};

// The executable's file name without its folder and its last extension.
std::string InstanceNameOf(const std::string& executablePath);
