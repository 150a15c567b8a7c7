/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 asks DecodeSequence
 * for each well-formed sequence and splits code points above U+FFFF into surrogate pairs;
 * Utf16ToUtf8 joins valid pairs back into one code point and encodes it with AppendUtf8. Neither
 * direction stops on bad input: it is replaced and the conversion carries on.
 */
#include "TextConversion.h"

#include <cstdint>

namespace zorbit::stats {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at text[i] (1 to 4) and its code
// point, or 0 when the byte at i starts none. The second byte's range rules
// out overlong forms, surrogates and code points past U+10FFFF.
std::size_t DecodeSequence(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0 would be an overlong three-byte form, and ED above 9F would
    // encode a surrogate (D800 to DFFF).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length check comes first, so a sequence cut off by the end of the text is refused before
  // any byte past the end is read.
  if (i + length > text.size() || at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!IsContinuation(at(k))) return 0;
  // The mask keeps the lead byte's payload bits: for length 3 it is 0xFF >> 4 = 0x0F, so E2 gives
  // 0x2.
  codePoint = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (at(k) & 0x3F);
  return length;
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string converted;
  // Each byte yields at most one UTF-16 unit (a four-byte sequence gives two), so the byte count
  // is enough room.
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeSequence(text, i, c);
    // Only one byte is skipped, so each bad byte gets its own U+FFFD and decoding resumes at the
    // very next byte.
    if (length == 0) {
      converted += kReplacement;
      ++i;
      continue;
    }
    i += length;
    if (c < 0x10000) {
      converted += static_cast<char16_t>(c);
    } else {
      // For U+1F600: 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
      c -= 0x10000;
      converted += static_cast<char16_t>(0xD800 + (c >> 10));
      converted += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return converted;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate counts as a pair only when a low one follows directly; the low unit is then
    // consumed too.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(converted, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      converted += '?';
    } else {
      AppendUtf8(converted, unit);
    }
  }
  return converted;
}

}  // namespace zorbit::stats
