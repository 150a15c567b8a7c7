/*
 * Finds the running executable's full path and its folder, both in UTF-8; each returns an empty
 * string when the path cannot be read.
 */
#include "core/platform/ProgramDirectory.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace zorbit::platform {

std::string GetExecutablePath() {
  // Grows until the whole path fits; long paths exceed MAX_PATH.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A result equal to the buffer size means the path was truncated, so the buffer doubles: 260,
    // 520, and so on, up to 32768.
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::string GetProgramDirectory() {
  const std::string path = GetExecutablePath();
  const auto separator = path.find_last_of("\\/");
  // The folder keeps its trailing separator.
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace zorbit::platform
