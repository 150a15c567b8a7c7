#pragma once

#include <string>

namespace zorbit::platform {

// Marks a running copy of a program by an exclusive lock on a file named by
// the instance name, in $XDG_RUNTIME_DIR (or the temp dir with the user id).
// The lock is held for the rest of the process's life and the kernel drops
// it when the process dies, so a crashed copy never blocks the next one.
// Returns true when this process now holds it (the first copy). A lock file
// that cannot be opened at all also counts as first copy.
bool AcquireInstanceLock(const std::string& instanceName);

std::string InstanceLockPath(const std::string& instanceName);

}  // namespace zorbit::platform
