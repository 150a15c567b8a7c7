#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zorbit::update {

// The keys of one INI section, read in one pass the way manifests written
// for the classic Windows profile reader expect: section and key names match
// without regard to case, only the first section of that name counts, the
// first of repeated keys wins, blanks around names and values are trimmed, a
// value in matching quotes is unquoted, lines starting with ';' are comments.
class CProfileSection {
 public:
  CProfileSection(std::string_view text, std::string_view section);

  // The value cut to bufferSize - 1 bytes, like the reader's buffer; a
  // missing key gives defaultValue (cut the same way).
  std::string Get(std::string_view key, std::string_view defaultValue, std::size_t bufferSize) const;

 private:
  std::unordered_map<std::string, std::string_view> m_values;  // by lower-case key; views into the text
};

// Reads at most maxBytes of a file; false when it cannot be opened or is larger.
bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text);

}  // namespace zorbit::update
