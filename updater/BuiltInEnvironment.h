#pragma once

#include "core/updater/UpdateData.h"

namespace zorbit::updater {

// The shipped updater's environment: the built-in server and keys, this
// program's directory, the system's connectivity, and a client closed the
// way a second copy would reach it.
UpdaterEnvironment BuiltInUpdaterEnvironment();

}  // namespace zorbit::updater
