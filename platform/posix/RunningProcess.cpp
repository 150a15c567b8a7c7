/*
 * Finds, checks and kills processes through /proc and kill(2). Both searches walk the numeric
 * /proc entries in ascending pid order, read each one's executable link, and return the first
 * match, so the lowest matching pid wins. FindProcessByName accepts only executables lying
 * directly in the given directory and compares either the command name or the file name without
 * regard to case, while FindProcessByExecutable needs the whole path to be equal.
 */
#include "core/platform/Processes.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/log/Log.h"

namespace zorbit::platform {

namespace {

// The kernel appends this to the exe link's target once the file has been removed or replaced.
constexpr std::string_view kDeletedSuffix = " (deleted)";

std::vector<pid_t> ProcessIds() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (const dirent* entry = readdir(proc)) {
    const std::string_view name = entry->d_name;
    // Only all-digit names are processes; entries such as "self" or "sys" are skipped, which keeps
    // stol from throwing.
    if (name.empty() || !std::ranges::all_of(name, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    pids.push_back(static_cast<pid_t>(std::stol(std::string(name))));
  }
  closedir(proc);
  std::ranges::sort(pids);
  return pids;
}

// The executable's path; a file replaced or removed since the start still
// names the process that runs it.
std::optional<std::string> ExecutableOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminating null, so the returned length alone sets the size.
  std::string path(4096, '\0');
  const ssize_t length = readlink(link.c_str(), path.data(), path.size());
  // A result that fills the whole 4096-byte buffer may be cut short, so it is refused rather than
  // matched.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  if (path.ends_with(kDeletedSuffix)) path.resize(path.size() - kDeletedSuffix.size());
  return path;
}

std::string CommandNameOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<ProcessId> FindProcessByName(std::string_view name, const std::string& directory) {
  for (const pid_t pid : ProcessIds()) {
    const auto executable = ExecutableOf(pid);
    // `directory` must end in '/': for "/opt/z/" and "/opt/z/bin/x" the rest is "bin/x" and is
    // skipped, but without the slash every rest starts with '/'.
    if (!executable || !executable->starts_with(directory)) continue;
    const std::string_view baseName = std::string_view(*executable).substr(directory.size());
    if (baseName.find('/') != std::string_view::npos) continue;
    // The command name is cut to 15 bytes and may be changed by the program.
    if (EqualsIgnoringCase(CommandNameOf(pid), name) || EqualsIgnoringCase(baseName, name)) return pid;
  }
  return std::nullopt;
}

std::optional<ProcessId> FindProcessByExecutable(const std::string& path) {
  for (const pid_t pid : ProcessIds()) {
    if (ExecutableOf(pid) == path) return pid;
  }
  return std::nullopt;
}

bool IsProcessRunning(ProcessId process) {
  // Signal 0 only checks that the pid exists and may be signalled; another user's process (EPERM)
  // also gives false.
  return process > 0 && kill(static_cast<pid_t>(process), 0) == 0;
}

bool TerminateProcess(ProcessId pid) {
  // SIGKILL cannot be caught, but true only means it was sent; the process may still be ending.
  if (pid > 0 && kill(static_cast<pid_t>(pid), SIGKILL) == 0) return true;
  log::Error("process", "killing pid " + std::to_string(pid) + " failed: " +
                            (pid > 0 ? std::strerror(errno) : "no such process id"));
  return false;
}

}  // namespace zorbit::platform
