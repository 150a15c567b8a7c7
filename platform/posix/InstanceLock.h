#pragma once

#include <string>

#include "core/platform/InstanceLock.h"

namespace zorbit::platform {

// AcquireInstanceLock here takes an exclusive flock on a file named by the
// instance name, in $XDG_RUNTIME_DIR (or the temp dir with the user id). A
// lock file that cannot be opened at all also counts as first copy.

std::string InstanceLockPath(const std::string& instanceName);

}  // namespace zorbit::platform
