#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "update/Internet.h"
#include "update/SignatureVerifier.h"

// Where the updater looks and whom it trusts. The program uses the built-in
// values; tests point it at a loopback server and a directory of their own.
struct UpdaterEnvironment {
  std::string baseUrl;
  std::string programDirectory;  // with its trailing '/'
  const zorbit::CSignatureVerifier* verifier = nullptr;
  std::function<bool()> isConnected;
  static UpdaterEnvironment BuiltIn();
};

// The data the window writes before the worker starts. Afterwards only the
// worker touches the manifest URL (made canonical), the remote version and
// the last download result; the window only raises stopRequested.
struct UpdateData {
  std::string baseUrl;
  std::string manifestUrl;
  std::string programDirectory;
  std::string updateIniPath;
  std::string updateCfgPath;
  std::string section;
  std::string installedVersion;
  std::string remoteVersion;
  bool lastDownloadResult = false;
  zorbit::CInternetHandle* internet = nullptr;
  const zorbit::CSignatureVerifier* verifier = nullptr;
  std::function<bool()> isConnected;
  std::atomic<bool> stopRequested{false};

  // Fills everything but the versions the run reads itself.
  void Fill(const UpdaterEnvironment& environment, zorbit::CInternetHandle* handle);
};
