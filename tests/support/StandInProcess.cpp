/*
 * Copies /bin/sleep to path and spawns it with argument 60, returning -1 if the copy or the spawn
 * fails. Otherwise it polls /proc/<pid>/exe every 10 ms, at most 500 times (about five seconds),
 * and returns the pid whether or not the link came to match.
 */
#include "StandInProcess.h"

#include <spawn.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace zorbit::test {

pid_t StartStandInProcess(const std::string& path) {
  std::error_code error;
  std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return -1;
  char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  // It counts as running that file only once it has executed it.
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == path) break;
    usleep(10000);
  }
  return pid;
}

}  // namespace zorbit::test
