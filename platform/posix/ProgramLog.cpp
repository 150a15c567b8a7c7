/*
 * Sends this program's log to its file, then writes the start line with the process id.
 */
#include "core/platform/ProgramLog.h"

#include <unistd.h>

#include "core/log/Log.h"
#include "core/log/ProgramStart.h"

namespace zorbit::platform {

void StartProgramLog(const std::string& programName) {
  InstallLogFile(programName);
  log::Info("start", log::StartLine(programName, getpid()));
}

}  // namespace zorbit::platform
