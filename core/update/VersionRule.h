#pragma once

#include <string_view>

namespace zorbit::update {

// Versions are decimal numbers read like atof ("1.10" is 1.1, "1.2.1" is
// 1.2, text that is no number is 0). An empty installed version is never
// compared: nothing counts as newer than it.
bool IsNewerVersion(std::string_view remoteVersion, std::string_view installedVersion);

}  // namespace zorbit::update
