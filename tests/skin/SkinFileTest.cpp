// The skin reader both front ends share: a table of good and damaged files,
// files on disk (one below a Chinese folder name), and the skin the client
// ships.
#include "core/skin/SkinFile.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/TempDir.h"

using namespace zorbit::skin;
using namespace std::string_view_literals;

namespace {

// Covers a comment before the magic line, a blank line, a CRLF ending, no spaces around '=',
// surrounding blanks, a '+' sign and a last line without newline.
constexpr char kGood[] =
    "# comment first\n"
    "ZORBIT-SKIN 1\n"
    "\n"
    "[kvrWin]\n"
    "caption.height = 32\r\n"
    "caption.color = #1f5fa8\n"
    "  border.width=6  \n"
    "title.size = +12\n"
    "[Dialog]\n"
    "button.color = #102030";

// Each key fills its own field, e.g. "title.size = +12" gives titlePointSize 12; keys the file
// never sets keep Plain()'s values.
TEST(SkinFile, ReadsObjectsAndKeepsDefaultsForTheRest) {
  CSkinFile file;
  ASSERT_TRUE(file.Parse(kGood));
  const auto window = file.Object("kvrWin");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->captionHeight, 32);
  EXPECT_EQ(window->borderWidth, 6);
  EXPECT_EQ(window->titlePointSize, 12);
  EXPECT_EQ(window->captionColor, (SkinColor{0x1f, 0x5f, 0xa8}));
  EXPECT_EQ(window->closeHoverColor, CSkinObject::Plain().closeHoverColor);
  EXPECT_EQ(file.Object("Dialog")->buttonColor, (SkinColor{0x10, 0x20, 0x30}));
  // A section the file lacks gives no object.
  EXPECT_FALSE(file.Object("Missing"));
}

TEST(SkinFile, AcceptsChineseComments) {
  CSkinFile file;
  // A section with no keys still yields an object with all defaults.
  EXPECT_TRUE(file.Parse("ZORBIT-SKIN 1\n# 筑标讯的皮肤\n[kvrWin]\n"));
  EXPECT_TRUE(file.Object("kvrWin"));
}

struct BadCase {
  const char* name;
  std::string_view content;
};

class SkinFileRefusesTest : public testing::TestWithParam<BadCase> {};

// Any damage refuses the whole file: nothing of it applies.
TEST_P(SkinFileRefusesTest, WholeFile) {
  CSkinFile file;
  ASSERT_TRUE(file.Parse(kGood));
  EXPECT_FALSE(file.Parse(GetParam().content));
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_FALSE(file.Object("kvrWin"));  // nor does the file read before it
}

// The "sv" literals keep their NUL and raw bytes in the string_view; a plain literal would stop at
// the first NUL. Bad UTF-8 is refused even inside a comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinFileRefusesTest,
    testing::Values(BadCase{"Empty", ""},
                    BadCase{"NoMagic", "[kvrWin]\ncaption.height = 30\n"},
                    BadCase{"WrongVersion", "ZORBIT-SKIN 2\n[kvrWin]\n"},
                    BadCase{"KeyBeforeSection", "ZORBIT-SKIN 1\ncaption.height = 30\n"},
                    BadCase{"UnknownKey", "ZORBIT-SKIN 1\n[kvrWin]\nshadow = 3\n"},
                    BadCase{"NotANumber", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = tall\n"},
                    BadCase{"NumberWithTail", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = 30px\n"},
                    BadCase{"NumberOutOfRange", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = 4000\n"},
                    BadCase{"NumberBelowRange", "ZORBIT-SKIN 1\n[kvrWin]\nborder.width = 0\n"},
                    BadCase{"NegativeNumber", "ZORBIT-SKIN 1\n[kvrWin]\ntitle.size = -8\n"},
                    BadCase{"NamedColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = red\n"},
                    BadCase{"BadHexColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #12345g\n"},
                    BadCase{"ShortColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #12345\n"},
                    BadCase{"SignedColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #+12345\n"},
                    BadCase{"LineWithoutEquals", "ZORBIT-SKIN 1\n[kvrWin]\ngarbage\n"},
                    BadCase{"EmptyKey", "ZORBIT-SKIN 1\n[kvrWin]\n= 3\n"},
                    BadCase{"EmptySectionName", "ZORBIT-SKIN 1\n[ ]\n"},
                    BadCase{"LoneBracket", "ZORBIT-SKIN 1\n[\n"},
                    BadCase{"DuplicateSection", "ZORBIT-SKIN 1\n[kvrWin]\n[kvrWin]\n"},
                    BadCase{"Binary", "ZORBIT-SKIN 1\n[kvrWin]\n\xff\xfe\x00\x01"sv},
                    BadCase{"Nul", "ZORBIT-SKIN 1\n[kvrWin]\n\0\n"sv},
                    BadCase{"OverlongUtf8", "ZORBIT-SKIN 1\n# \xc0\xaf\n"sv},
                    BadCase{"SurrogateUtf8", "ZORBIT-SKIN 1\n# \xed\xa0\x80\n"sv},
                    BadCase{"TruncatedUtf8", "ZORBIT-SKIN 1\n# \xe7\xad"sv}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(SkinFile, LoadsFromDiskAndRefusesMissingAndOversized) {
  zorbit::test::TempDir dir;
  dir.Write("good.smf", kGood);
  // The magic line plus kMaxFileSize '#' bytes makes the file exactly that many bytes too large.
  // The text is a single comment, so only the size can cause the refusal.
  dir.Write("big.smf", std::string("ZORBIT-SKIN 1\n") + std::string(CSkinFile::kMaxFileSize, '#'));
  CSkinFile file;
  EXPECT_TRUE(file.Load(dir / "good.smf"));
  EXPECT_FALSE(file.Load(dir / "missing.smf"));
  EXPECT_FALSE(file.Object("kvrWin"));  // a failed load forgets the earlier one
  EXPECT_FALSE(file.Load(dir / "big.smf"));
}

// A program installed below a Chinese folder name still finds its skin.
TEST(SkinFile, LoadsBelowAChineseFolder) {
  zorbit::test::TempDir dir;
  dir.Write("筑标讯/Skin/kvrWin.smf", kGood);
  CSkinFile file;
  // The path holds UTF-8 folder names, and Load must open it as given.
  EXPECT_TRUE(file.Load(dir / "筑标讯/Skin/kvrWin.smf"));
  EXPECT_EQ(file.Object("kvrWin")->captionHeight, 32);
}

// The skin the client ships parses, with both objects it asks for.
TEST(SkinFile, ShippedSkinLoads) {
  CSkinFile file;
  // ZORBIT_SHIPPED_SKIN is a macro naming the file the client ships.
  ASSERT_TRUE(file.Load(ZORBIT_SHIPPED_SKIN));
  EXPECT_EQ(file.Object("kvrWin")->captionHeight, 32);
  EXPECT_TRUE(file.Object("Dialog"));
}

}  // namespace
