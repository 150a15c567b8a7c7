#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log/Log.h"

namespace zorbit::platform {

// The folder of the programs' logs, with the trailing separator:
// $XDG_STATE_HOME/zorbit/ (default ~/.local/state/zorbit/) on POSIX,
// %LOCALAPPDATA%\ZORBIT\ on Windows; empty when the system names none.
std::string LogDirectory();

// One program's log file: one line per message with the time, the level,
// the category and the process id. Each line is one append, so two
// processes writing the same file never mix their lines. When a line would
// take the file past its cap, the file is moved to "<path>.1" (replacing
// the older one) and a new file is begun.
class CLogFile {
 public:
  static constexpr std::uint64_t kDefaultCap = 1024 * 1024;

  // `path` in UTF-8.
  explicit CLogFile(std::string path, std::uint64_t cap = kDefaultCap);

  // False when the line could not be written; a log never stops the program.
  bool Append(log::Level level, std::string_view category, std::string_view message) const;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::uint64_t m_cap;
};

// Sends this process's log to <LogDirectory()><programName>.log, making the
// folder when needed; false (and no sink) when there is nowhere to write.
bool InstallLogFile(const std::string& programName);

// Sends this process's log (zorbit::log) to the program's log file and logs
// the version and the built-in settings. Each platform folder defines it.
void StartProgramLog(const std::string& programName);

}  // namespace zorbit::platform
