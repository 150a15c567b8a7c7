/*
 * Checks Utf8ToUtf16 and Utf16ToUtf8 both ways on a table: empty, ASCII, three BMP characters of
 * three bytes each, one character beyond the BMP that becomes a surrogate pair, and an embedded
 * NUL. Broken UTF-8 turns into U+FFFD characters, while a lone UTF-16 surrogate turns into '?'.
 */
#include <gtest/gtest.h>

#include "platform/TextConversion.h"

namespace {

using zorbit::platform::Utf16ToUtf8;
using zorbit::platform::Utf8ToUtf16;

struct TextCase {
  const char* name;
  // Prints only the name, since the raw strings are unreadable in failure output.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
  std::string utf8;
  std::u16string utf16;
};

class TextConversionTest : public testing::TestWithParam<TextCase> {};

// Every row must convert exactly in both directions.
TEST_P(TextConversionTest, ConvertsBothWays) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
  EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// BeyondBmp: four UTF-8 bytes map to two UTF-16 units. EmbeddedNul passes explicit lengths of 3 so
// the NUL and 'b' are part of the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionTest,
    testing::Values(TextCase{"Empty", "", u""}, TextCase{"Ascii", "PC01 \t~", u"PC01 \t~"},
                    TextCase{"Chinese", "\xE7\xAD\x91\xE6\xA0\x87\xE8\xAE\xAF", u"\u7B51\u6807\u8BAF"},
                    TextCase{"BeyondBmp", "a\xF0\x9F\x98\x80", u"a\U0001F600"},
                    TextCase{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct BrokenCase {
  const char* name;
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
  std::string utf8;
  std::u16string utf16;
};

class BrokenTextTest : public testing::TestWithParam<BrokenCase> {};

// Only UTF-8 to UTF-16 is checked, since the result cannot round-trip.
TEST_P(BrokenTextTest, BrokenSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// 0xFF is never valid UTF-8 and gives one U+FFFD; the two bytes of a cut three-byte sequence give
// two.
INSTANTIATE_TEST_SUITE_P(Texts, BrokenTextTest,
                         testing::Values(BrokenCase{"StrayByte", "a\xFF" "b", u"a\uFFFDb"},
                                         BrokenCase{"CutSequence", "a\xE7\xAD", u"a\uFFFD\uFFFD"}),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(TextConversion, LoneSurrogateIsReplaced) {
  // A lone high surrogate gives '?' here, not the U+FFFD of the other direction.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b"), "a?b");
}

}  // namespace
