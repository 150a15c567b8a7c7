#pragma once

#include <optional>
#include <string>

// PRETTY_NAME of an os-release file, unquoted; nothing when the file or the
// field is missing.
std::optional<std::string> ReadOsReleasePrettyName(const std::string& path);

// The system's product name: PRETTY_NAME of /etc/os-release, or of
// /usr/lib/os-release when the first does not exist.
std::optional<std::string> ReadSystemProductName();
