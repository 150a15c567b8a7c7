#pragma once

#include <string>

namespace zorbit::platform {

// Starts a program detached from this process (own session, no arguments,
// no inherited descriptors beyond the standard ones), like the shell's
// "open" verb. False when it could not be started.
bool StartProgramDetached(const std::string& programPath);

}  // namespace zorbit::platform
