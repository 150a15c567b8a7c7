#include "core/platform/ProgramLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <system_error>
#include <filesystem>

namespace zorbit::platform {

namespace {

constexpr char kLogDirectory[] = "zorbit/";

// Local time with milliseconds and the zone offset, so lines of two
// programs (and of a support case's machine) line up.
std::string Timestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char date[32];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%s.%03ld%s", date, now.tv_nsec / 1000000, zone);
  return stamp;
}

int OpenForAppend(const std::string& path) {
  // O_CLOEXEC: a program we start must not inherit our log.
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string LogDirectory() {
  // Relative values are to be ignored, as the base directory rules say.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    std::string root = state;
    if (root.back() != '/') root += '/';
    return root + kLogDirectory;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  std::string root = home;
  if (root.back() != '/') root += '/';
  return root + ".local/state/" + kLogDirectory;
}

CLogFile::CLogFile(std::string path, std::uint64_t cap) : m_path(std::move(path)), m_cap(cap) {}

bool CLogFile::Append(log::Level level, std::string_view category, std::string_view message) const {
  const std::string line = Timestamp() + " " + std::to_string(getpid()) + " " +
                           log::FormatMessageLine(level, category, message) + "\n";
  int fd = OpenForAppend(m_path);
  if (fd < 0) return false;
  struct stat opened {};
  if (fstat(fd, &opened) == 0 && opened.st_size > 0 &&
      static_cast<std::uint64_t>(opened.st_size) + line.size() > m_cap) {
    // Of two processes reaching the cap together only one rotates: the
    // other, after the lock, finds the path no longer names its file.
    flock(fd, LOCK_EX);
    struct stat current {};
    if (stat(m_path.c_str(), &current) == 0 && SameFile(current, opened))
      std::rename(m_path.c_str(), (m_path + ".1").c_str());
    flock(fd, LOCK_UN);
    close(fd);
    fd = OpenForAppend(m_path);
    if (fd < 0) return false;
  }
  const bool written = WriteAll(fd, line);
  close(fd);
  return written;
}

bool InstallLogFile(const std::string& programName) {
  const std::string directory = LogDirectory();
  if (directory.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return false;
  auto file = std::make_shared<const CLogFile>(directory + programName + ".log");
  log::SetSink([file](log::Level level, std::string_view category, std::string_view message) {
    file->Append(level, category, message);
  });
  return true;
}

}  // namespace zorbit::platform
