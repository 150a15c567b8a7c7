#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log/Log.h"

namespace zorbit::platform {

// $XDG_STATE_HOME/zorbit/ (default ~/.local/state/zorbit/), with the
// trailing '/'; empty when neither that nor a home directory is known.
std::string LogDirectory();

// One program's log file: one line per message with the time, the level,
// the category and the process id. Each line is one O_APPEND write, so two
// processes appending to the same file never mix their lines. When a line
// would take the file past its cap, the file is renamed to "<path>.1"
// (replacing the older one) and a new file is begun.
class CLogFile {
 public:
  static constexpr std::uint64_t kDefaultCap = 1024 * 1024;

  explicit CLogFile(std::string path, std::uint64_t cap = kDefaultCap);

  // False when the line could not be written; a log never stops the program.
  bool Append(log::Level level, std::string_view category, std::string_view message) const;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::uint64_t m_cap;
};

// Sends the log of this process to <LogDirectory()><programName>.log,
// making the directory when needed; false (and no sink) when there is no
// state directory to write to.
bool InstallLogFile(const std::string& programName);

}  // namespace zorbit::platform
