#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core/update/Internet.h"
#include "core/platform/Processes.h"
#include "core/update/SignatureVerifier.h"

namespace zorbit::updater {

// Where the updater looks and whom it trusts. The program uses the built-in
// values (BuiltInUpdaterEnvironment); tests point it at a loopback server
// and a directory of their own.
struct UpdaterEnvironment {
  std::string baseUrl;
  std::string programDirectory;  // with its trailing '/'
  const zorbit::update::CSignatureVerifier* verifier = nullptr;
  std::function<bool()> isConnected;
  // Where a release that failed to install is recorded; empty: nowhere.
  std::string failedUpdatePath;
  // Ends the running client the user agreed to close.
  std::function<void(zorbit::platform::ProcessId)> closeClient;
};

// The data the window writes before the worker starts. Afterwards only the
// worker touches the manifest URL (made canonical), the remote version and
// the last download result; the window only raises stopRequested and reads
// `completed` once the worker has ended.
struct UpdateData {
  std::string baseUrl;
  std::string manifestUrl;
  std::string programDirectory;
  std::string updateIniPath;
  std::string updateCfgPath;
  std::string section;
  std::string installedVersion;
  std::string remoteVersion;
  std::string failedUpdatePath;
  bool lastDownloadResult = false;
  bool completed = false;
  zorbit::update::CInternetHandle* internet = nullptr;
  const zorbit::update::CSignatureVerifier* verifier = nullptr;
  std::function<bool()> isConnected;
  std::function<void(zorbit::platform::ProcessId)> closeClient;
  std::atomic<bool> stopRequested{false};

  // Fills everything but the versions the run reads itself.
  void Fill(const UpdaterEnvironment& environment, zorbit::update::CInternetHandle* handle);
};

}  // namespace zorbit::updater
