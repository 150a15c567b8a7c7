/*
 * Reads the /proc/self/exe link to find the running executable and keeps its directory part. A
 * failed read gives an empty directory.
 */
#include "ProgramDirectory.h"

#include <filesystem>
#include <system_error>

namespace zorbit {

std::string GetExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string ProgramDirectoryOf(std::string_view executablePath) {
  const auto slash = executablePath.find_last_of('/');
  // /opt/z/bin/app gives /opt/z/bin/.
  return slash == std::string_view::npos ? std::string() : std::string(executablePath.substr(0, slash + 1));
}

std::string GetProgramDirectory() { return ProgramDirectoryOf(GetExecutablePath()); }

}  // namespace zorbit
