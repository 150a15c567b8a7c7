#include "core/platform/ProgramDirectory.h"

#include <filesystem>
#include <system_error>

namespace zorbit::platform {

std::string GetExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string GetProgramDirectory() {
  const std::string executable = GetExecutablePath();
  return executable.substr(0, executable.find_last_of('/') + 1);
}

}  // namespace zorbit::platform
