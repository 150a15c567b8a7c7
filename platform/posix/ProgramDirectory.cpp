/*
 * Finds the running executable through the /proc/self/exe link and derives the program directory
 * from it with ProgramDirectoryOf.
 */
#include "core/platform/ProgramDirectory.h"

#include <filesystem>
#include <system_error>

#include "core/update/ProgramDirectory.h"

namespace zorbit::platform {

std::string GetExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // Empty when the link cannot be read, and that empty path is then passed on to
  // ProgramDirectoryOf.
  return error ? std::string() : path.string();
}

std::string GetProgramDirectory() { return update::ProgramDirectoryOf(GetExecutablePath()); }

}  // namespace zorbit::platform
