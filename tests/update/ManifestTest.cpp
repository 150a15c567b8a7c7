/*
 * Fixes how the INI-style manifest is read: the VERSION key and the numbered FILE keys of the
 * first [zorbit] section. Reading goes through files in a temporary directory, while ParseManifest
 * takes text directly and can fail as a whole. The cases pin the fallback version, trimming, quote
 * stripping, case folding, the order of file keys and the length cuts.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "core/update/Manifest.h"
#include "core/update/ProfileReader.h"

namespace {

using zorbit::update::ReadManifestFileList;
using zorbit::update::ReadManifestVersion;
using zorbit::test::TempDir;

struct VersionCase {
  const char* name;
  const char* content;  // nullptr: no file at all
  std::string version;
};

class ManifestVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(ManifestVersionTest, ReadsVersionOfProductSection) {
  TempDir dir;
  if (GetParam().content) dir.Write("m.ini", GetParam().content);
  EXPECT_EQ(ReadManifestVersion(dir / "m.ini"), GetParam().version);
}

// A missing file, section or key yields "1.0", but a key present with an empty value yields the
// empty string. Quotes come off only when both ends match. A second [zorbit] section is not read
// at all, and a line starting with ';' is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestVersionTest,
    testing::Values(
        VersionCase{"Plain", "[zorbit]\nVERSION=1.2\n", "1.2"},
        VersionCase{"MissingFile", nullptr, "1.0"},
        VersionCase{"MissingSection", "[other]\nVERSION=3.0\n", "1.0"},
        VersionCase{"MissingKey", "[zorbit]\nFILE1=a\n", "1.0"},
        VersionCase{"EmptyValueStaysEmpty", "[zorbit]\nVERSION=\n", ""},
        VersionCase{"NamesIgnoreCase", "[ZORBIT]\nversion=2.5\n", "2.5"},
        VersionCase{"BlanksTrimmed", "  [ zorbit ]  \r\n  VERSION  =  1.3  \r\n", "1.3"},
        VersionCase{"QuotesRemoved", "[zorbit]\nVERSION=\"1.4\"\n", "1.4"},
        VersionCase{"MismatchedQuotesKept", "[zorbit]\nVERSION=\"1.4'\n", "\"1.4'"},
        VersionCase{"KeyPrefixIsNoMatch", "[zorbit]\nVERSIONS=9\n", "1.0"},
        VersionCase{"FirstKeyWins", "[zorbit]\nVERSION=1.5\nVERSION=9\n", "1.5"},
        VersionCase{"FirstSectionWins", "[zorbit]\nFILE1=a\n[zorbit]\nVERSION=9\n", "1.0"},
        VersionCase{"CommentIgnored", "[zorbit]\n;VERSION=9\nVERSION=1.6\n", "1.6"},
        VersionCase{"OtherSectionNotRead", "[a]\nVERSION=7\n[zorbit]\n[b]\nVERSION=8\n", "1.0"},
        VersionCase{"BinaryGarbage", "\x01\xff\xfe[\x00zorbit\n=\n\x7f", "1.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 300-byte value comes back as 127 bytes, as if read into a 128-byte buffer that keeps one byte
// for the terminator.
TEST(ManifestVersionTest, CutsValueToBufferLessOneByte) {
  TempDir dir;
  dir.Write("m.ini", "[zorbit]\nVERSION=" + std::string(300, '7') + "\n");
  EXPECT_EQ(ReadManifestVersion(dir / "m.ini"), std::string(127, '7'));
}

struct ListCase {
  const char* name;
  const char* content;
  std::vector<std::string> files;
};

class ManifestFileListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ManifestFileListTest, ReadsUntilFirstGap) {
  TempDir dir;
  dir.Write("m.ini", GetParam().content);
  EXPECT_EQ(ReadManifestFileList(dir / "m.ini"), GetParam().files);
}

// Keys are looked up by number from FILE1 upward, so their order in the file does not matter. The
// list stops at the first missing number or empty value. FILE10 alone gives nothing because FILE1
// is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestFileListTest,
    testing::Values(
        ListCase{"Ordered", "[zorbit]\nFILE2=b\nFILE1=a\nFILE3=Skin\\kvrWin.smf\n", {"a", "b", "Skin\\kvrWin.smf"}},
        ListCase{"Empty", "[zorbit]\nVERSION=1.2\n", {}},
        ListCase{"GapEndsList", "[zorbit]\nFILE1=a\nFILE2=b\nFILE4=d\n", {"a", "b"}},
        ListCase{"EmptyValueEndsList", "[zorbit]\nFILE1=a\nFILE2=\nFILE3=c\n", {"a"}},
        ListCase{"NoSection", "FILE1=a\n", {}},
        ListCase{"TenIsNotOne", "[zorbit]\nFILE10=j\n", {}},
        ListCase{"MoreThanNine",
                 "[zorbit]\nFILE1=a\nFILE2=b\nFILE3=c\nFILE4=d\nFILE5=e\nFILE6=f\nFILE7=g\nFILE8=h\nFILE9=i\n"
                 "FILE10=j\nFILE11=k\n",
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 1000 entries parse and the last is "f1000". A 1001st entry makes the whole parse fail, and so
// does 64 KiB of semicolons after the header.
TEST(ManifestFileListTest, AThousandFilesAtMost) {
  std::string text = "[zorbit]\n";
  for (int n = 1; n <= 1000; ++n) text += "FILE" + std::to_string(n) + "=f" + std::to_string(n) + "\n";
  const auto manifest = zorbit::update::ParseManifest(text);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->files.size(), 1000u);
  EXPECT_EQ(manifest->files.back(), "f1000");
  EXPECT_FALSE(zorbit::update::ParseManifest(text + "FILE1001=x\n"));
  EXPECT_FALSE(zorbit::update::ParseManifest("[zorbit]\n" + std::string(64 * 1024, ';')));
}

// A 400-byte value is cut to 259 bytes, one less than a 260-byte buffer.
TEST(ManifestFileListTest, CutsValuesTo259Bytes) {
  TempDir dir;
  dir.Write("m.ini", "[zorbit]\nFILE1=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(ReadManifestFileList(dir / "m.ini"), std::vector<std::string>{std::string(259, 'x')});
}

}  // namespace
