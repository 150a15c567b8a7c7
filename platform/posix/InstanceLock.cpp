#include "platform/posix/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/log/Log.h"

namespace zorbit::platform {

std::string InstanceLockPath(const std::string& instanceName) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/" + instanceName + ".lock";
  return (std::filesystem::temp_directory_path() /
          (instanceName + "-" + std::to_string(getuid()) + ".lock"))
      .string();
}

bool AcquireInstanceLock(const std::string& instanceName) {
  // O_CLOEXEC: a program we start (the updater) must not inherit the lock,
  // or the client would still count as running after it ended.
  const std::string path = InstanceLockPath(instanceName);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    log::Warning("instance", "cannot open the instance lock " + path + ": " + std::strerror(errno) +
                                 "; running without it");
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until the process ends
  const bool heldElsewhere = errno == EWOULDBLOCK;
  close(fd);
  return !heldElsewhere;
}

}  // namespace zorbit::platform
