#pragma once

#include <string>

#include "core/platform/DesktopShortcut.h"

namespace zorbit::platform {

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, by default
// ~/Desktop. No trailing '/'.
std::string DesktopDirectory();

// An application desktop entry that starts `programPath` with no arguments.
std::string FormatDesktopEntry(const std::string& displayName, const std::string& programPath,
                               const std::string& iconPath);

// WriteDesktopShortcut here writes `displayName`.desktop into the desktop
// folder (created when missing), replacing an entry of that name in one
// rename, and makes it executable so file managers start it.

}  // namespace zorbit::platform
