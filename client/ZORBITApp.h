#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/Internet.h"
#include "update/SignatureVerifier.h"

class CZORBITDlg;

// What the update check asks of the machine and whom it trusts; tests
// replace it.
struct UpdateCheckEnvironment {
  std::function<bool()> isConnected;
  std::function<void(std::chrono::milliseconds)> sleep;
  const zorbit::CSignatureVerifier* verifier = nullptr;
  // Where the updater records a release it could not install; empty: nowhere.
  std::string failedUpdatePath;
  // However the server behaves, the check's transfers end within this.
  std::chrono::milliseconds transferBound{30000};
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

  // Completes or rolls back an update that was cut short, before anything
  // else touches the program directory.
  void RecoverInterruptedUpdate();
  // Swaps a staged updater in when its signature names the installed
  // release; always true.
  bool InstallStagedUpdater(std::string stagedPath);
  // -1: no network; 0: the server has a newer release; 1: run as installed.
  int CheckForUpdate();

  std::string m_strProgramDir;
  std::string m_strUpdateIniPath;
  std::string m_strUpdateCfgPath;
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
