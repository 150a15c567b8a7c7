/*
 * Cuts a path after its last '/': "/opt/z/app" gives "/opt/z/", and a path without '/' gives
 * empty.
 */
#include "ProgramDirectory.h"

namespace zorbit::update {

std::string ProgramDirectoryOf(std::string_view executablePath) {
  const auto slash = executablePath.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(executablePath.substr(0, slash + 1));
}

}  // namespace zorbit::update
