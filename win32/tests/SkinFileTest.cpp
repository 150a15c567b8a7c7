// The toolkit-free skin reader: the same table of good and damaged files as
// the Linux reader's, and the skin the client ships.
#include "win32/client/SkinFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// A good file covering a comment before the header line, a blank line, a CRLF ending, spaces
// around and inside a key line, and a last line without a newline, across two sections.
constexpr char kGood[] =
    "# comment first\n"
    "ZORBIT-SKIN 1\n"
    "\n"
    "[kvrWin]\n"
    "caption.height = 32\r\n"
    "caption.color = #1f5fa8\n"
    "  border.width=6  \n"
    "[Dialog]\n"
    "button.color = #102030";

TEST(Win32SkinFile, ReadsObjectsAndKeepsDefaultsForTheRest) {
  CSkinFile file;
  ASSERT_TRUE(file.Parse(kGood));
  const auto window = file.Object("kvrWin");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->captionHeight, 32);
  EXPECT_EQ(window->borderWidth, 6);
  EXPECT_EQ(window->captionColor, (SkinColor{0x1f, 0x5f, 0xa8}));
  // closeHoverColor is not in the file, so it must equal the value CSkinObject::Plain() gives.
  EXPECT_EQ(window->closeHoverColor, CSkinObject::Plain().closeHoverColor);
  EXPECT_EQ(file.Object("Dialog")->buttonColor, (SkinColor{0x10, 0x20, 0x30}));
  EXPECT_FALSE(file.Object("Missing"));
}

struct BadCase {
  const char* name;
  // A string_view keeps the embedded NUL and raw bytes of the sv literals; a plain C string would
  // stop at the NUL.
  std::string_view content;
};

// Any damage refuses the whole file: nothing of it applies.
TEST(Win32SkinFile, RefusesADamagedFileAsAWhole) {
  using namespace std::string_view_literals;
  // The rows cover the header, section structure, keys, numbers, colours and byte encoding; each
  // must make Parse fail.
  const BadCase cases[] = {
      {"Empty", ""},
      {"NoMagic", "[kvrWin]\ncaption.height = 30\n"},
      {"WrongVersion", "ZORBIT-SKIN 2\n[kvrWin]\n"},
      {"KeyBeforeSection", "ZORBIT-SKIN 1\ncaption.height = 30\n"},
      {"UnknownKey", "ZORBIT-SKIN 1\n[kvrWin]\nshadow = 3\n"},
      {"NotANumber", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = tall\n"},
      {"NumberWithTail", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = 30px\n"},
      {"NumberOutOfRange", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.height = 4000\n"},
      {"NumberBelowRange", "ZORBIT-SKIN 1\n[kvrWin]\nborder.width = 0\n"},
      {"NamedColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = red\n"},
      {"BadHexColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #12345g\n"},
      {"ShortColour", "ZORBIT-SKIN 1\n[kvrWin]\ncaption.color = #12345\n"},
      {"LineWithoutEquals", "ZORBIT-SKIN 1\n[kvrWin]\ngarbage\n"},
      {"EmptyKey", "ZORBIT-SKIN 1\n[kvrWin]\n= 3\n"},
      {"EmptySectionName", "ZORBIT-SKIN 1\n[ ]\n"},
      {"DuplicateSection", "ZORBIT-SKIN 1\n[kvrWin]\n[kvrWin]\n"},
      {"Binary", "ZORBIT-SKIN 1\n[kvrWin]\n\xff\xfe"sv},
      {"Nul", "ZORBIT-SKIN 1\n[kvrWin]\n\0\n"sv},
      {"OverlongUtf8", "ZORBIT-SKIN 1\n# \xc0\xaf\n"sv},
      {"TruncatedUtf8", "ZORBIT-SKIN 1\n# \xe7\xad"sv},
  };
  for (const BadCase& bad : cases) {
    SCOPED_TRACE(bad.name);
    // A fresh object per case, so IsLoaded and the absent object show a failed parse left nothing
    // loaded.
    CSkinFile file;
    EXPECT_FALSE(file.Parse(bad.content));
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_FALSE(file.Object("kvrWin"));
  }
}

TEST(Win32SkinFile, AcceptsChineseComments) {
  CSkinFile file;
  EXPECT_TRUE(file.Parse("ZORBIT-SKIN 1\n# 筑标讯的皮肤\n[kvrWin]\n"));
}

TEST(Win32SkinFile, LoadsFromDiskAndRefusesMissingAndOversized) {
  zorbit::test::TempDir dir;
  dir.Write("good.smf", kGood);
  // The header plus kMaxFileSize '#' bytes puts the file over the limit by the header's length.
  dir.Write("big.smf", std::string("ZORBIT-SKIN 1\n") + std::string(CSkinFile::kMaxFileSize, '#'));
  CSkinFile file;
  EXPECT_TRUE(file.Load(dir / "good.smf"));
  EXPECT_FALSE(file.Load(dir / "missing.smf"));
  EXPECT_FALSE(file.Object("kvrWin"));  // a failed load forgets the earlier one
  EXPECT_FALSE(file.Load(dir / "big.smf"));
}

// The skin the client ships parses, with both objects it asks for.
TEST(Win32SkinFile, ShippedSkinLoads) {
  CSkinFile file;
  // The path comes from the ZORBIT_SHIPPED_SKIN macro; the client asks for the kvrWin and Dialog
  // objects.
  ASSERT_TRUE(file.Load(ZORBIT_SHIPPED_SKIN));
  EXPECT_EQ(file.Object("kvrWin")->captionHeight, 32);
  EXPECT_TRUE(file.Object("Dialog"));
}

}  // namespace
