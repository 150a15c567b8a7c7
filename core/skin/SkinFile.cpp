/*
 * Reads a skin text into named objects of frame settings. Load reads at most one byte past the
 * size cap and hands the bytes to Parse. Parse checks the whole text as UTF-8, then walks it line
 * by line: the magic line must come first, each section opens a fresh CSkinObject, and each key
 * overwrites one of that object's defaults. The objects are gathered in a local map and moved in
 * only when every line passed, so after any refusal the file holds no objects and IsLoaded is
 * false.
 */
#include "SkinFile.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "core/Utf8Path.h"

namespace zorbit::skin {

namespace {
constexpr std::string_view kMagic = "ZORBIT-SKIN 1";

// A line of only whitespace yields an empty view, which Parse skips like a blank line; the CR of a
// CRLF line end, kept by binary reading, is removed here.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Well-formed UTF-8 without NUL.
bool IsCleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) return false;
    std::size_t length = 1;
    std::uint32_t code = byte;
    // Leads 80..C1 are refused. The C2 floor for two-byte leads already rules out overlong
    // two-byte forms, which is why only lengths 3 and 4 are checked for them below.
    if (byte >= 0xF0 && byte <= 0xF4) length = 4, code = byte & 0x07;
    else if (byte >= 0xE0) length = 3, code = byte & 0x0F;
    else if (byte >= 0xC2 && byte <= 0xDF) length = 2, code = byte & 0x1F;
    else if (byte >= 0x80) return false;
    // A sequence cut off by the end of the text refuses the whole file.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

bool ParseInt(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const char* end = text.data() + text.size();
  // A single leading '+' is skipped, because from_chars would refuse it; "+24" for caption.height
  // reads 24 and is kept, since 16 <= 24 <= 96. Empty text, trailing characters as in "24px", and
  // values out of range all fail without touching out.
  const auto [rest, error] = std::from_chars(text.data() + (!text.empty() && text[0] == '+'), end, value);
  if (text.empty() || error != std::errc() || rest != end || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseColor(std::string_view text, SkinColor& out) {
  // Only #rrggbb: named colours would make the format depend on a toolkit.
  if (text.size() != 7 || text[0] != '#') return false;
  std::uint8_t parts[3];
  for (int i = 0; i < 3; ++i) {
    const char* begin = text.data() + 1 + 2 * i;
    // Each pair of hex digits fills one channel: "#1a2b3c" gives r 0x1a, g 0x2b and b 0x3c. A
    // non-hex digit, as in "#1g2b3c", stops from_chars early and the colour is refused.
    const auto [rest, error] = std::from_chars(begin, begin + 2, parts[i], 16);
    if (error != std::errc() || rest != begin + 2) return false;
  }
  out = {parts[0], parts[1], parts[2]};
  return true;
}

// A key not listed here is refused, and with it the whole file.
bool SetValue(CSkinObject& object, std::string_view key, std::string_view value) {
  if (key == "caption.height") return ParseInt(value, 16, 96, object.captionHeight);
  if (key == "border.width") return ParseInt(value, 1, 16, object.borderWidth);
  if (key == "title.size") return ParseInt(value, 6, 32, object.titlePointSize);
  if (key == "caption.color") return ParseColor(value, object.captionColor);
  if (key == "caption.text") return ParseColor(value, object.captionTextColor);
  if (key == "border.color") return ParseColor(value, object.borderColor);
  if (key == "button.hover") return ParseColor(value, object.buttonHoverColor);
  if (key == "close.hover") return ParseColor(value, object.closeHoverColor);
  if (key == "button.color") return ParseColor(value, object.buttonColor);
  if (key == "button.text") return ParseColor(value, object.buttonTextColor);
  return false;
}
}  // namespace

bool CSkinFile::Load(const std::string& path) {
  m_objects.clear();
  m_loaded = false;
  std::ifstream file(Utf8Path(path), std::ios::binary);
  if (!file) return false;
  // Reading one byte more than the cap makes an oversized file arrive as kMaxFileSize + 1 bytes,
  // which Parse refuses, rather than cut to a prefix that might parse.
  std::vector<char> content(kMaxFileSize + 1);
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  return Parse(std::string_view(content.data(), static_cast<std::size_t>(file.gcount())));
}

bool CSkinFile::Parse(std::string_view content) {
  m_objects.clear();
  m_loaded = false;
  if (content.size() > kMaxFileSize || !IsCleanUtf8(content)) return false;

  std::map<std::string, CSkinObject> objects;
  CSkinObject* current = nullptr;
  bool sawMagic = false;
  // Using <= also reads a last line that has no newline; a text ending in '\n' gives one final
  // empty line, which is skipped.
  for (std::size_t start = 0; start <= content.size();) {
    auto end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = Trimmed(content.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    // Blank and comment lines may precede the magic line; the first other line must equal it
    // exactly.
    if (!sawMagic) {
      if (line != kMagic) return false;
      sawMagic = true;
      continue;
    }
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      const std::string name(Trimmed(line.substr(1, line.size() - 2)));
      // A repeated section name is refused rather than merged.
      if (name.empty() || objects.count(name)) return false;
      current = &objects[name];
      continue;
    }
    const auto equals = line.find('=');
    // A key line before any section, or one with nothing before '=', refuses the file.
    if (!current || equals == 0 || equals == std::string_view::npos) return false;
    if (!SetValue(*current, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)))) return false;
  }
  if (!sawMagic) return false;
  m_objects = std::move(objects);
  m_loaded = true;
  return true;
}

std::optional<CSkinObject> CSkinFile::Object(const std::string& name) const {
  const auto found = m_objects.find(name);
  if (found == m_objects.end()) return std::nullopt;
  return found->second;
}

}  // namespace zorbit::skin
