#pragma once

#include <optional>
#include <string>

namespace zorbit::platform {

// PRETTY_NAME of an os-release file, unquoted; nothing when the file or the
// field is missing.
std::optional<std::string> ReadOsReleasePrettyName(const std::string& path);

// ReadSystemProductName here: PRETTY_NAME of /etc/os-release, or of
// /usr/lib/os-release when the first does not exist.

}  // namespace zorbit::platform
