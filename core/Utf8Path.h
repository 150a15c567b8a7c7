#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorbit {

// A file system path from the UTF-8 text the programs carry paths in. A
// path made from a std::string is read in the system's narrow code page on
// Windows, which cannot hold a Chinese folder name; from char8_t it is
// UTF-8 everywhere. Text that is not UTF-8 gives an empty path, which
// opens nothing.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zorbit
