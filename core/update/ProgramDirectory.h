#pragma once

#include <string>
#include <string_view>

namespace zorbit::update {

// The part of a path up to and including its last '/', or empty without one:
// the program directory of an executable's path.
inline std::string ProgramDirectoryOf(std::string_view executablePath) {
  const auto slash = executablePath.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(executablePath.substr(0, slash + 1));
}

}  // namespace zorbit::update
