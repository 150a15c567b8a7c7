#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorbit {

// Reads one value of an INI file the way manifests written for the classic
// Windows profile reader expect: section and key names match without regard
// to case, the first match wins, blanks around names and values are trimmed,
// a value in matching quotes is unquoted, lines starting with ';' are
// comments. The result is cut to bufferSize - 1 bytes, like the reader's
// buffer. A missing file, section or key gives defaultValue (cut the same way).
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferSize);

}  // namespace zorbit
