/*
 * Makes a randomly named, owner-only directory under the system temp folder and keeps its path as
 * UTF-8 with forward slashes and a trailing '/'. Every relative name is joined to that text and
 * turned back into a filesystem path through Utf8Path for writing, reading, checking and the final
 * recursive removal.
 */
#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/Utf8Path.h"

namespace zorbit::test {

TempDir::TempDir() {
  // Creating a directory fails when the name is taken, so a fresh random
  // name is as safe as mkdtemp's, which mingw lacks.
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = base / ("zorbit-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory returns false when the name exists, so another name is drawn. After 100
    // failures the constructor throws.
    if (!std::filesystem::create_directory(path, error)) continue;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    // generic_u8string gives forward slashes on every system, matching the '/' appended below.
    const std::u8string utf8 = path.generic_u8string();
    m_path.assign(utf8.begin(), utf8.end());
    m_path += "/";
    return;
  }
  throw std::runtime_error("no fresh temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored, so the destructor never throws.
  std::filesystem::remove_all(Utf8Path(m_path), ignored);
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path = Utf8Path(m_path + relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream file(Utf8Path(m_path + relative), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // A file that cannot be opened reads as an empty string.
  return text.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(Utf8Path(m_path + relative));
}

}  // namespace zorbit::test
