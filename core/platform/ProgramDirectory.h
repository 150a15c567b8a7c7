#pragma once

#include <string>

// Where the running program lives; each platform folder defines these.
namespace zorbit::platform {

// The full path of the running executable, or empty.
std::string GetExecutablePath();

// The directory of the running executable, with its trailing separator.
// Every local path is this directory followed directly by a relative name.
std::string GetProgramDirectory();

}  // namespace zorbit::platform
