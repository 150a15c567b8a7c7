#include "UpdateData.h"

#include "BuildSettings.h"
#include "platform/Connectivity.h"
#include "update/Manifest.h"
#include "update/ProgramDirectory.h"

UpdaterEnvironment UpdaterEnvironment::BuiltIn() {
  return {zorbit::settings::kUpdateBaseUrl, zorbit::GetProgramDirectory(),
          &zorbit::CSignatureVerifier::BuiltIn(), zorbit::platform::IsConnectedToNetwork};
}

void UpdateData::Fill(const UpdaterEnvironment& environment, zorbit::CInternetHandle* handle) {
  baseUrl = environment.baseUrl;
  manifestUrl = baseUrl + zorbit::kUpdateManifestName;
  programDirectory = environment.programDirectory;
  updateIniPath = programDirectory + zorbit::kUpdateManifestName;
  updateCfgPath = programDirectory + zorbit::kInstalledManifestName;
  section = zorbit::kProductSection;
  internet = handle;
  verifier = environment.verifier;
  isConnected = environment.isConnected;
}
