#pragma once

#include <optional>
#include <string>

// The system's own texts that the install report carries, in UTF-8; each
// platform folder defines these. Nothing when a text cannot be read.
namespace zorbit::platform {

// The machine's host name.
std::optional<std::string> ReadHostName();

// The system's product name ("Debian GNU/Linux 12 (bookworm)", "Windows 10 Pro").
std::optional<std::string> ReadSystemProductName();

}  // namespace zorbit::platform
