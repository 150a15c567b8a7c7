#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Processes as the programs see them; each platform folder defines these.
namespace zorbit::platform {

// Wide enough for every system's process id.
using ProcessId = std::int64_t;

// The first process, in id order, whose name matches `name` without regard
// to case and whose executable lies directly in `directory` (with its
// trailing separator). Only processes this user may also terminate are seen.
std::optional<ProcessId> FindProcessByName(std::string_view name, const std::string& directory);

// The first process, in id order, running the executable at `path`.
std::optional<ProcessId> FindProcessByExecutable(const std::string& path);

// Whether the process still runs.
bool IsProcessRunning(ProcessId process);

// Ends the process at once; false when it cannot be ended.
bool TerminateProcess(ProcessId process);

// Starts a program detached from this process with no arguments, like the
// shell's "open" verb. False when it could not be started.
bool StartProgramDetached(const std::string& programPath);

}  // namespace zorbit::platform
