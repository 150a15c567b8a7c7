/*
 * Starts a program with posix_spawn in a session of its own, passing only its path as the argument
 * list together with this process's environment, and returns without waiting for it.
 */
#include "core/platform/Processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/log/Log.h"

extern char** environ;

namespace zorbit::platform {

bool StartProgramDetached(const std::string& programPath) {
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) {
    log::Error("process", "starting " + programPath + " failed: " + std::strerror(error));
    return false;
  }
  // A session of its own: the started program outlives us and gets no
  // signal meant for our terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // The argument list holds just the program path, ended by a null pointer.
  char* const argv[] = {const_cast<char*>(programPath.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, which is why strerror takes
  // result.
  const int result = posix_spawn(&pid, programPath.c_str(), nullptr, &attributes, argv, environ);
  // The attributes are destroyed before the result is checked, so both outcomes release them.
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    log::Error("process", "starting " + programPath + " failed: " + std::strerror(result));
    return false;
  }
  log::Info("process", "started " + programPath + ", pid " + std::to_string(pid));
  return true;
}

}  // namespace zorbit::platform
