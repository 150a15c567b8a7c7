#include "VersionRule.h"

#include <cstdlib>
#include <string>

namespace zorbit::update {

bool IsNewerVersion(std::string_view remoteVersion, std::string_view installedVersion) {
  if (installedVersion.empty()) return false;
  // atof semantics on purpose: manifests in the field were written for it.
  const double remote = std::atof(std::string(remoteVersion).c_str());
  const double installed = std::atof(std::string(installedVersion).c_str());
  return remote > installed;
}

}  // namespace zorbit::update
