/*
 * Looks up one INI value line by line. Each line is trimmed, and blank and ';' lines are skipped.
 * A header switches matching on or off, and the first key=value inside the first matching section
 * wins. The helpers trim, compare without case, strip matching quotes and cut every result,
 * default included, to the buffer size.
 */
#include "ProfileReader.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace zorbit {

namespace {

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// Only a matching pair is removed: 'abc' gives abc, while 'abc" and a lone quote stay as they are.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A bufferSize of 0 gives an empty string. A bufferSize of 4 keeps at most 3 bytes, so "1.2.3"
// becomes "1.2".
std::string CutToBuffer(std::string_view value, std::size_t bufferSize) {
  return std::string(value.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
}

}  // namespace

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferSize) {
  // A file that cannot be opened leaves the stream false, so the loop never runs and the cut
  // default is returned.
  std::ifstream file(path, std::ios::binary);
  bool inSection = false;
  bool sectionSeen = false;
  std::string line;
  while (file && std::getline(file, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      // Only the first section of that name counts.
      if (sectionSeen) break;
      const auto close = text.find(']');
      // A header without ']' never matches. The name between '[' and the first ']' is trimmed
      // before the comparison.
      inSection = close != std::string_view::npos && EqualsIgnoringCase(Trim(text.substr(1, close - 1)), section);
      sectionSeen = inSection;
      continue;
    }
    if (!inSection) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    // The key is the text before the first '=', so a value may itself contain '='.
    if (EqualsIgnoringCase(Trim(text.substr(0, equals)), key))
      return CutToBuffer(Unquote(Trim(text.substr(equals + 1))), bufferSize);
  }
  return CutToBuffer(defaultValue, bufferSize);
}

}  // namespace zorbit
