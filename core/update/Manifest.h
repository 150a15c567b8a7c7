#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbit::update {

// The product section of both manifests; the same word names the client's process.
inline constexpr const char* kProductSection = "zorbit";
inline constexpr const char* kUpdateManifestName = "update.ini";
inline constexpr const char* kInstalledManifestName = "updatecfg.ini";
inline constexpr const char* kDefaultVersion = "1.0";
inline constexpr std::size_t kVersionBufferSize = 128;
inline constexpr std::size_t kFileValueBufferSize = 260;
// Bounds on what a server may send: a larger manifest or a longer list is
// refused whole.
inline constexpr std::size_t kMaxManifestSize = 64 * 1024;
inline constexpr std::size_t kMaxListedFiles = 1000;

struct Manifest {
  // VERSION of the product section, at most 127 bytes; "1.0" when the
  // section or the key is missing. A present but empty VERSION reads empty.
  std::string version;
  // FILE1, FILE2, ... in order, each at most 259 bytes; the first missing or
  // empty key ends the list.
  std::vector<std::string> files;
};

// Reads the manifest text in one pass; none when it is larger than 64 KiB or
// lists more than 1,000 files.
std::optional<Manifest> ParseManifest(std::string_view text);

// The same for a manifest file; a missing or unreadable file reads as an
// empty one (VERSION "1.0", no files).
std::optional<Manifest> ReadManifest(const std::string& manifestPath);
std::string ReadManifestVersion(const std::string& manifestPath);
std::vector<std::string> ReadManifestFileList(const std::string& manifestPath);

}  // namespace zorbit::update
