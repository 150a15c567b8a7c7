// The texts the system hands over (host name, engine version, product name)
// and the service's answers cross between UTF-8 and UTF-16 here; these are
// the places where an encoder goes wrong: the edges of each sequence
// length, the surrogate range, and input that is not what it claims.
#include <gtest/gtest.h>

#include "core/stats/TextConversion.h"

namespace {

using zorbit::stats::Utf16ToUtf8;
using zorbit::stats::Utf8ToUtf16;

struct TextCase {
  const char* name;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
  std::string utf8;
  std::u16string utf16;
};

class TextRoundTripTest : public testing::TestWithParam<TextCase> {};

// Each side is the other's exact image, so a text survives any number of
// crossings.
TEST_P(TextRoundTripTest, ConvertsBothWaysExactly) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.utf8)), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, TextRoundTripTest,
    testing::Values(
        TextCase{"Empty", "", u""},
        // A NUL inside is a character like any other, not an end.
        TextCase{"NulInside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        TextCase{"LastOneByte", "\x7F", u"\u007F"},
        TextCase{"FirstTwoByte", "\xC2\x80", u"\u0080"},
        TextCase{"LastTwoByte", "\xDF\xBF", u"\u07FF"},
        TextCase{"FirstThreeByte", "\xE0\xA0\x80", u"\u0800"},
        TextCase{"JustBelowSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
        TextCase{"JustAboveSurrogates", "\xEE\x80\x80", u"\uE000"},
        TextCase{"NoBreakSpaceInside", "a\xEF\xBB\xBF" "b", u"a\uFEFF" "b"},
        TextCase{"ReplacementCharacterItself", "\xEF\xBF\xBD", u"\uFFFD"},
        TextCase{"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
        TextCase{"FirstBeyondBmp", "\xF0\x90\x80\x80", u"\U00010000"},
        TextCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        TextCase{"ProductName", "\xE7\xAD\x91\xE6\xA0\x87\xE8\xAE\xAF 1.0", u"\u7B51\u6807\u8BAF 1.0"},
        TextCase{"MixedLengths", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", u"a\u00E9\u4E2D\U0001F600z"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

class BrokenUtf8Test : public testing::TestWithParam<TextCase> {};

// Broken input is replaced, never dropped and never passed on as it came:
// each byte that is not part of a valid sequence becomes U+FFFD, and the
// text around it is kept.
TEST_P(BrokenUtf8Test, EachBadByteBecomesOneReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenUtf8Test,
    testing::Values(TextCase{"StrayByte", "a\xFF" "b", u"a\uFFFDb"},
                    TextCase{"LoneContinuation", "a\x80" "b", u"a\uFFFDb"},
                    TextCase{"CutAtTheEnd", "a\xE7\xAD", u"a\uFFFD\uFFFD"},
                    TextCase{"CutBeforeAscii", "\xE7\xAD" "b", u"\uFFFD\uFFFDb"},
                    TextCase{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    TextCase{"OverlongNul", "a\xC0\x80" "b", u"a\uFFFD\uFFFDb"},
                    TextCase{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    TextCase{"EncodedHighSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    TextCase{"EncodedLowSurrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
                    TextCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    TextCase{"Latin1NotUtf8", "caf\xE9", u"caf\uFFFD"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

class BrokenUtf16Test : public testing::TestWithParam<TextCase> {};

// A surrogate without its partner becomes '?', and only that code unit.
TEST_P(BrokenUtf16Test, EachLoneSurrogateBecomesAQuestionMark) {
  EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenUtf16Test,
    testing::Values(TextCase{"LoneHigh", "a?b", u"a\xD800" u"b"},
                    TextCase{"LoneLow", "a?b", u"a\xDC00" u"b"},
                    TextCase{"HighAtTheEnd", "a?", u"a\xDBFF"},
                    TextCase{"LowFirst", "?", u"\xDFFF"},
                    TextCase{"PairReversed", "??", u"\xDC00\xD800"},
                    TextCase{"TwoHighsThenLow", "?\xF0\x90\x80\x80", u"\xD800\xD800\xDC00"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
