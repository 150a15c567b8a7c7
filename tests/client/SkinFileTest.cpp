/*
 * Exercises the skin file reader. A well-formed text, with a magic line, sections and key = value
 * pairs, fills one object per section, and fields the file leaves unset keep the plain defaults.
 * Any malformed line, bad value or duplicate section makes Parse refuse the entire file. Load is
 * checked against a file on disk, a missing path, a file over the size limit and the skin the
 * client ships.
 */
#include "skin/SkinFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace zorbit::skin;

namespace {

// A comment may come before the magic line, and blank lines and padding around keys and the equals
// sign are accepted. The two sections give two objects.
constexpr char kGood[] =
    "# comment first\n"
    "ZORBIT-SKIN 1\n"
    "\n"
    "[kvrWin]\n"
    "caption.height = 32\n"
    "caption.color = #1f5fa8\n"
    "  border.width=6  \n"
    "[Dialog]\n"
    "button.color = #102030\n";

TEST(SkinFile, ReadsObjectsAndKeepsDefaultsForTheRest) {
  CSkinFile file;
  ASSERT_TRUE(file.Parse(kGood));
  const auto window = file.Object("kvrWin");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->captionHeight, 32);
  EXPECT_EQ(window->borderWidth, 6);
  EXPECT_EQ(window->captionColor, QColor(0x1f, 0x5f, 0xa8));
  EXPECT_EQ(window->closeHoverColor, CSkinObject::Plain().closeHoverColor);
  EXPECT_EQ(file.Object("Dialog")->buttonColor, QColor(0x10, 0x20, 0x30));
  EXPECT_FALSE(file.Object("Missing"));
}

struct BadCase {
  const char* name;
  const char* content;
};

class SkinFileRefusesTest : public testing::TestWithParam<BadCase> {};

// Any damage refuses the whole file: nothing of it applies.
TEST_P(SkinFileRefusesTest, WholeFile) {
  CSkinFile file;
  // A refusal leaves the reader unloaded and with no objects, not half filled.
  EXPECT_FALSE(file.Parse(GetParam().content));
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_FALSE(file.Object("kvrWin"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinFileRefusesTest,
    testing::Values(BadCase{"Empty", ""}, BadCase{"NoMagic", "[kvrWin]\ncaption.height = 30\n"},
                    BadCase{"WrongVersion", "ZORBIT-SKIN 2\n[kvrWin]\n"},
                    BadCase{"KeyBeforeSection", "ZORBIT-SKIN 1\ncaption.height = 30\n"},
                    BadCase{"UnknownKey", "ZORBIT-SKIN 1\n[kvrWin]\nshadow = 3\n"},
                    BadCase{"NotANumber", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = tall\n"},
                    BadCase{"NumberOutOfRange", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = 4000\n"},
                    BadCase{"NamedColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = red\n"},
                    BadCase{"BadHexColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #12345g\n"},
                    BadCase{"LineWithoutEquals", "ZORBIT-SKIN 1\n[kvrWin]\ngarbage\n"},
                    BadCase{"EmptySectionName", "ZORBIT-SKIN 1\n[ ]\n"},
                    BadCase{"DuplicateSection", "ZORBIT-SKIN 1\n[kvrWin]\n[kvrWin]\n"},
                    BadCase{"Binary", "ZORBIT-SKIN 1\n[kvrWin]\n\xff\xfe\x00\x01"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(SkinFile, LoadsFromDiskAndRefusesMissingAndOversized) {
  zorbit::test::TempDir dir;
  dir.Write("good.smf", kGood);
  // The magic line plus kMaxFileSize comment characters is longer than the limit by the magic
  // line's length, so the file must be refused even though every line in it parses.
  dir.Write("big.smf", std::string("ZORBIT-SKIN 1\n") + std::string(CSkinFile::kMaxFileSize, '#'));
  CSkinFile file;
  EXPECT_TRUE(file.Load(QString::fromStdString(dir / "good.smf")));
  EXPECT_FALSE(file.Load(QString::fromStdString(dir / "missing.smf")));
  EXPECT_FALSE(file.Object("kvrWin"));  // a failed load forgets the earlier one
  EXPECT_FALSE(file.Load(QString::fromStdString(dir / "big.smf")));
}

// The skin the client ships parses, with both objects it asks for.
TEST(SkinFile, ShippedSkinLoads) {
  CSkinFile file;
  // The path comes from a compile-time macro.
  ASSERT_TRUE(file.Load(QStringLiteral(ZORBIT_SHIPPED_SKIN)));
  EXPECT_TRUE(file.Object("kvrWin"));
  EXPECT_TRUE(file.Object("Dialog"));
}

}  // namespace
