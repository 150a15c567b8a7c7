/*
 * Reads INI text into the keys of one section, and reads files of bounded size. CProfileSection
 * scans the text line by line once, in its constructor, and keeps views into the caller's text, so
 * that text must outlive the section. Get lowers the key, looks it up and cuts the result to a
 * buffer size.
 */
#include "ProfileReader.h"

#include <algorithm>
#include <fstream>

#include "core/Utf8Path.h"

namespace zorbit::update {

namespace {

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII only: the profile reader folds no other letters.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower;
}

std::string_view Unquote(std::string_view value) {
  // Only a matching pair is stripped: 'a' gives a, but "a' stays as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string CutToBuffer(std::string_view value, std::size_t bufferSize) {
  // A bufferSize of 128 keeps at most 127 bytes; a bufferSize of 0 gives an empty string.
  return std::string(value.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
}

}  // namespace

CProfileSection::CProfileSection(std::string_view text, std::string_view section) {
  const std::string wanted = Lower(section);
  bool inSection = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (inSection) return;  // only the first section of that name counts
      const auto close = line.find(']');
      // A header without ']' matches no section, so the keys below it are skipped.
      inSection = close != std::string_view::npos && Lower(Trim(line.substr(1, close - 1))) == wanted;
      continue;
    }
    if (!inSection) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // try_emplace leaves an existing entry in place, which is how the first of repeated keys wins.
    m_values.try_emplace(Lower(Trim(line.substr(0, equals))), Unquote(Trim(line.substr(equals + 1))));
  }
}

std::string CProfileSection::Get(std::string_view key, std::string_view defaultValue, std::size_t bufferSize) const {
  const auto found = m_values.find(Lower(key));
  return CutToBuffer(found == m_values.end() ? defaultValue : found->second, bufferSize);
}

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  std::ifstream file(Utf8Path(path), std::ios::binary);
  if (!file) return false;
  // One byte more than allowed is requested: a file of exactly maxBytes reads whole and passes,
  // and any larger file stops at maxBytes + 1 and fails.
  text.assign(maxBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reaching end of file sets only failbit, so a short file is not refused here.
  if (file.bad()) return false;
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text.size() <= maxBytes;
}

}  // namespace zorbit::update
