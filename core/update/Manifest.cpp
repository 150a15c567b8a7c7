/*
 * Turns manifest text into a version and an ordered file list within size and count bounds. The
 * file readers wrap ParseManifest, and a refused manifest reads as version "1.0" with no files.
 */
#include "Manifest.h"

#include "ProfileReader.h"

namespace zorbit::update {

std::optional<Manifest> ParseManifest(std::string_view text) {
  if (text.size() > kMaxManifestSize) return std::nullopt;
  const CProfileSection section(text, kProductSection);
  Manifest manifest;
  manifest.version = section.Get("VERSION", kDefaultVersion, kVersionBufferSize);
  // No count key: the first missing or empty FILEn ends the list.
  for (std::size_t n = 1;; ++n) {
    std::string value = section.Get("FILE" + std::to_string(n), "", kFileValueBufferSize);
    if (value.empty()) return manifest;
    // Checked only after a non-empty value, so 1,000 files pass when FILE1001 is missing, while
    // any FILE1001 value refuses the whole manifest.
    if (n > kMaxListedFiles) return std::nullopt;
    manifest.files.push_back(std::move(value));
  }
}

std::optional<Manifest> ReadManifest(const std::string& manifestPath) {
  std::string text;
  if (!ReadSmallFile(manifestPath, kMaxManifestSize, text)) {
    // The text stays empty only when the file could not be opened; a failed read or an oversize
    // file leaves it filled, so both refuse.
    if (!text.empty()) return std::nullopt;  // there, but too large
    text.clear();
  }
  return ParseManifest(text);
}

std::string ReadManifestVersion(const std::string& manifestPath) {
  const auto manifest = ReadManifest(manifestPath);
  return manifest ? manifest->version : kDefaultVersion;
}

std::vector<std::string> ReadManifestFileList(const std::string& manifestPath) {
  const auto manifest = ReadManifest(manifestPath);
  return manifest ? manifest->files : std::vector<std::string>{};
}

}  // namespace zorbit::update
