#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zorbit::platform {

// The first process, in pid order, whose name matches `name` without regard
// to case and whose executable lies directly in `directory` (with its
// trailing '/'). The name is the kernel's command name or, when that is cut
// short, the executable's base name. Only processes whose executable this
// user may read are seen: those it may also terminate.
std::optional<pid_t> FindProcessByName(std::string_view name, const std::string& directory);

// The first process, in pid order, running the executable at `path`.
std::optional<pid_t> FindProcessByExecutable(const std::string& path);

// Ends the process at once (SIGKILL); false when it cannot be signalled.
bool TerminateProcess(pid_t pid);

}  // namespace zorbit::platform
