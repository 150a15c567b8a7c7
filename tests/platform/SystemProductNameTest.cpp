/*
 * Checks ReadOsReleasePrettyName on os-release files written into a temp dir. Double or single
 * quotes are removed, and backslash escapes are undone only inside double quotes. A trailing '\r'
 * is dropped, the last PRETTY_NAME line wins, and an empty value is kept as empty. Nothing is
 * returned when the key appears only commented out, indented or with a prefix, or when the file is
 * missing.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "platform/posix/SystemProductName.h"

namespace {

using zorbit::platform::ReadOsReleasePrettyName;

struct OsReleaseCase {
  const char* name;
  // gtest prints the case name instead of the struct's bytes when a case fails.
  friend void PrintTo(const OsReleaseCase& c, std::ostream* os) { *os << c.name; }
  std::string content;
  // nullopt means no PRETTY_NAME was found.
  std::optional<std::string> prettyName;
};

class SystemProductNameTest : public testing::TestWithParam<OsReleaseCase> {};

TEST_P(SystemProductNameTest, ReadsPrettyName) {
  zorbit::test::TempDir dir;
  // The content is written exactly as given, including a missing final newline in the Escapes row.
  dir.Write("os-release", GetParam().content);
  EXPECT_EQ(ReadOsReleasePrettyName(dir / "os-release"), GetParam().prettyName);
}

// The name lambda turns each row's name into the test name, so a failure reads e.g.
// Files/SystemProductNameTest.ReadsPrettyName/Bare.
INSTANTIATE_TEST_SUITE_P(
    Files, SystemProductNameTest,
    testing::Values(
        OsReleaseCase{"DoubleQuoted", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
                      "Debian GNU/Linux 12 (bookworm)"},
        OsReleaseCase{"SingleQuoted", "PRETTY_NAME='Fedora \\ Linux'\n", "Fedora \\ Linux"},
        OsReleaseCase{"Bare", "PRETTY_NAME=Alpine\r\n", "Alpine"},
        OsReleaseCase{"Escapes", "PRETTY_NAME=\"say \\\"hi\\\" \\\\ \\$HOME\"", "say \"hi\" \\ $HOME"},
        OsReleaseCase{"LastWins", "PRETTY_NAME=\"one\"\nPRETTY_NAME=\"two\"\n", "two"},
        OsReleaseCase{"Empty", "PRETTY_NAME=\"\"\n", ""},
        OsReleaseCase{"Missing", "NAME=\"Debian\"\n#PRETTY_NAME=\"x\"\n X_PRETTY_NAME=\"y\"\n", std::nullopt}),
    [](const testing::TestParamInfo<OsReleaseCase>& info) { return std::string(info.param.name); });

TEST(SystemProductName, MissingFileGivesNothing) {
  zorbit::test::TempDir dir;
  EXPECT_EQ(ReadOsReleasePrettyName(dir / "absent"), std::nullopt);
}

}  // namespace
