#include "UpdateData.h"

#include "core/update/Manifest.h"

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
