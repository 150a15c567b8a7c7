#pragma once

#include <string>

namespace zorbit::platform {

// Marks a running copy of a program by a lock named by the instance name,
// held for the rest of the process's life and dropped by the system when
// the process dies, so a crashed copy never blocks the next one. True when
// this process now holds it (the first copy). Each platform folder defines it.
bool AcquireInstanceLock(const std::string& instanceName);

}  // namespace zorbit::platform
