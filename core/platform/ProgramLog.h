#pragma once

#include <string>

namespace zorbit::platform {

// Sends this process's log (zorbit::log) to the program's log file and logs
// the version and the built-in settings. Each platform folder defines it.
void StartProgramLog(const std::string& programName);

}  // namespace zorbit::platform
