#include "ProcessStart.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorbit::platform {

bool StartProgramDetached(const std::string& programPath) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  // A session of its own: the started program outlives us and gets no
  // signal meant for our terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const argv[] = {const_cast<char*>(programPath.c_str()), nullptr};
  pid_t pid = 0;
  const int result = posix_spawn(&pid, programPath.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return result == 0;
}

}  // namespace zorbit::platform
