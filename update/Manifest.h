#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zorbit {

// The product section of both manifests; the same word names the client's process.
inline constexpr const char* kProductSection = "zorbit";
inline constexpr const char* kUpdateManifestName = "update.ini";
inline constexpr const char* kInstalledManifestName = "updatecfg.ini";
inline constexpr const char* kDefaultVersion = "1.0";
inline constexpr std::size_t kVersionBufferSize = 128;
inline constexpr std::size_t kFileValueBufferSize = 260;

// VERSION of the product section, at most 127 bytes; "1.0" when the file,
// the section or the key is missing. A present but empty VERSION reads empty.
std::string ReadManifestVersion(const std::string& manifestPath);

// FILE1, FILE2, ... in order; the first missing or empty key ends the list.
std::vector<std::string> ReadManifestFileList(const std::string& manifestPath);

}  // namespace zorbit
