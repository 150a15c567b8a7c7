#include "Manifest.h"

#include "ProfileReader.h"

namespace zorbit {

std::string ReadManifestVersion(const std::string& manifestPath) {
  return ReadProfileString(manifestPath, kProductSection, "VERSION", kDefaultVersion, kVersionBufferSize);
}

std::vector<std::string> ReadManifestFileList(const std::string& manifestPath) {
  std::vector<std::string> files;
  // No count key: the first missing or empty FILEn ends the list.
  for (int n = 1;; ++n) {
    std::string value = ReadProfileString(manifestPath, kProductSection, "FILE" + std::to_string(n), "",
                                           kFileValueBufferSize);
    if (value.empty()) return files;
    files.push_back(std::move(value));
  }
}

}  // namespace zorbit
