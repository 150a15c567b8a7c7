#pragma once

#include <string>

namespace zorbit::platform {

// Puts a shortcut named `displayName` on the user's desktop that starts
// `programPath` with no arguments and shows `iconPath`, replacing one of
// that name. False when it could not be written; an older one then stays.
// Each platform folder defines it.
bool WriteDesktopShortcut(const std::string& displayName, const std::string& programPath,
                          const std::string& iconPath);

}  // namespace zorbit::platform
