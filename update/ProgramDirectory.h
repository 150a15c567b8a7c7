#pragma once

#include <string>
#include <string_view>

namespace zorbit {

// The full path of the running executable (/proc/self/exe), or empty.
std::string GetExecutablePath();

// The directory of the running executable, with its trailing '/'. Every local
// path is this directory followed directly by a relative name.
std::string GetProgramDirectory();

// The part of a path up to and including its last '/', or empty without one.
std::string ProgramDirectoryOf(std::string_view executablePath);

}  // namespace zorbit
