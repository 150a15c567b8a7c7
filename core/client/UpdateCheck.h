#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/update/Internet.h"
#include "core/update/SignatureVerifier.h"

namespace zorbit::client {

// What the update check asks of the machine and whom it trusts; tests
// replace it.
struct UpdateCheckEnvironment {
  std::function<bool()> isConnected;
  std::function<void(std::chrono::milliseconds)> sleep;
  const zorbit::update::CSignatureVerifier* verifier = nullptr;
  // Where the updater records a release it could not install; empty: nowhere.
  std::string failedUpdatePath;
  // However the server behaves, the check's transfers end within this.
  std::chrono::milliseconds transferBound{30000};
};

// The client's side of updating at start-up: mend an update that was cut
// short, swap a staged updater in, and ask the server whether a newer
// release exists. The client's application object is one of these.
class CClientUpdate {
 public:
  explicit CClientUpdate(std::unique_ptr<zorbit::update::CInternetHandle> internet, UpdateCheckEnvironment environment = {})
      : m_hInternet(std::move(internet)), m_updateCheckEnvironment(std::move(environment)) {}

  // The installation in programDirectory (with its trailing separator) and
  // the update server at baseUrl: the places every step below uses.
  void LocateInstallation(const std::string& programDirectory, const std::string& baseUrl);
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
  std::unique_ptr<zorbit::update::CInternetHandle> m_hInternet;
  UpdateCheckEnvironment m_updateCheckEnvironment;
};

}  // namespace zorbit::client
