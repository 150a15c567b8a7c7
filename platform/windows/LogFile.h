#pragma once

#include <cstdint>
#include <string>

#include "core/log/Log.h"

namespace zorbit::platform {

// %LOCALAPPDATA%\ZORBIT\, with the trailing '\'; empty when Windows names
// no local application data folder.
std::string LogDirectory();

// One program's log file: one line per message with the time, the level,
// the category and the process id, each line one append, so two processes
// writing the same file never mix their lines. A line that would take the
// file past its cap moves it to "<path>.1" (replacing the older one) first.
class CLogFile {
 public:
  static constexpr std::uint64_t kDefaultCap = 1024 * 1024;

  explicit CLogFile(std::string path, std::uint64_t cap = kDefaultCap);
  // False when the line could not be written; a log never stops the program.
  bool Append(log::Level level, std::string_view category, std::string_view message) const;

 private:
  std::wstring m_path;
  std::uint64_t m_cap;
};

// Sends this process's log to <LogDirectory()><programName>.log, making the
// folder when needed; false (and no sink) when there is nowhere to write.
bool InstallLogFile(const std::string& programName);

}  // namespace zorbit::platform
