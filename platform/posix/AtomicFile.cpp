/*
 * Writes a file atomically: mkstemp creates a unique temporary beside the target, the content is
 * written and synced, and the temporary is renamed over the target. Failed logs the first failing
 * step with its errno text. It always returns false, so it can end each or-chain and make that
 * step's result false.
 */
#include "AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log/Log.h"

namespace zorbit::platform {

namespace {
// The step and errno text of the first failure, for the log.
bool Failed(const std::string& path, const char* step) {
  log::Error("file", std::string("writing ") + path + " failed at " + step + ": " + std::strerror(errno));
  return false;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Failed(path, "create");
  bool ok = fchmod(fd, mode) == 0 || Failed(path, "chmod");
  while (ok && !content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0 || Failed(path, "write");
    if (ok) content.remove_prefix(static_cast<std::size_t>(written));
  }
  ok = ok && (fsync(fd) == 0 || Failed(path, "fsync"));
  // Close is evaluated first, so it runs and logs its own failure even after an earlier step has
  // failed.
  ok = (close(fd) == 0 || Failed(path, "close")) && ok;
  ok = ok && (std::rename(temporary.c_str(), path.c_str()) == 0 || Failed(path, "rename"));
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace zorbit::platform
