#include "UpdateData.h"

#include <signal.h>

#include <QString>
#include <chrono>
#include <thread>

#include "BuildSettings.h"
#include "platform/InstanceChannel.h"
#include "platform/Connectivity.h"
#include "platform/InstallMarkerStore.h"
#include "platform/RunningProcess.h"
#include "update/Manifest.h"
#include "update/ProductNames.h"
#include "update/ProgramDirectory.h"

namespace {
// The client names its instance after its program file.
constexpr const char* kClientInstance = zorbit::kClientProgram;
constexpr std::chrono::seconds kClientQuitWait{5};

// Asks the client to quit the way a second copy would reach it (it removes
// its tray icon and ends), and kills it only when it has not ended in time.
void CloseClient(pid_t client) {
  const auto deadline = std::chrono::steady_clock::now() + kClientQuitWait;
  zorbit::platform::RequestInstanceQuit(QString::fromUtf8(kClientInstance), kClientQuitWait);
  while (kill(client, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (kill(client, 0) == 0) zorbit::platform::TerminateProcess(client);
}
}  // namespace

UpdaterEnvironment UpdaterEnvironment::BuiltIn() {
  const std::string stateDirectory = zorbit::platform::InstallMarkerStore::DefaultRoot();
  return {zorbit::settings::kUpdateBaseUrl,
          zorbit::GetProgramDirectory(),
          &zorbit::CSignatureVerifier::BuiltIn(),
          [] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update",
          CloseClient};
}

void UpdateData::Fill(const UpdaterEnvironment& environment, zorbit::CInternetHandle* handle) {
  baseUrl = environment.baseUrl;
  manifestUrl = baseUrl + zorbit::kUpdateManifestName;
  programDirectory = environment.programDirectory;
  updateIniPath = programDirectory + zorbit::kUpdateManifestName;
  updateCfgPath = programDirectory + zorbit::kInstalledManifestName;
  section = zorbit::kProductSection;
  failedUpdatePath = environment.failedUpdatePath;
  internet = handle;
  verifier = environment.verifier;
  isConnected = environment.isConnected;
  closeClient = environment.closeClient;
}
