/*
 * Copies an UpdaterEnvironment into the data a run shares between window and worker, deriving the
 * manifest URL and both manifest paths.
 */
#include "UpdateData.h"

#include "core/update/Manifest.h"

namespace zorbit::updater {

void UpdateData::Fill(const UpdaterEnvironment& environment, zorbit::update::CInternetHandle* handle) {
  // The URL and paths are joined by plain concatenation, so the trailing '/' of programDirectory
  // and the ending of baseUrl decide the separator.
  baseUrl = environment.baseUrl;
  manifestUrl = baseUrl + zorbit::update::kUpdateManifestName;
  programDirectory = environment.programDirectory;
  updateIniPath = programDirectory + zorbit::update::kUpdateManifestName;
  updateCfgPath = programDirectory + zorbit::update::kInstalledManifestName;
  section = zorbit::update::kProductSection;
  failedUpdatePath = environment.failedUpdatePath;
  internet = handle;
  verifier = environment.verifier;
  isConnected = environment.isConnected;
  closeClient = environment.closeClient;
}

}  // namespace zorbit::updater
