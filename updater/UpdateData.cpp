#include "UpdateData.h"

#include "BuildSettings.h"
#include "platform/Connectivity.h"
#include "platform/InstallMarkerStore.h"
#include "platform/RunningProcess.h"
#include "update/Manifest.h"
#include "update/ProgramDirectory.h"

UpdaterEnvironment UpdaterEnvironment::BuiltIn() {
  const std::string stateDirectory = zorbit::platform::InstallMarkerStore::DefaultRoot();
  return {zorbit::settings::kUpdateBaseUrl,
          zorbit::GetProgramDirectory(),
          &zorbit::CSignatureVerifier::BuiltIn(),
          [] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update",
          [](pid_t client) { zorbit::platform::TerminateProcess(client); }};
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
