/*
 * Checks how a listed value from the manifest is vetted and turned into a target path, a staged
 * path and a download URL, and how the program directory is cut from an executable path.
 * Parameterised cases fix which values stay inside the program directory, and the last test ties
 * the platform's directory to the running test binary.
 */
#include <gtest/gtest.h>

#include "core/update/ListedFile.h"
#include "core/platform/ProgramDirectory.h"
#include "core/update/ProgramDirectory.h"

namespace {

struct ValueCase {
  const char* value;
  bool accepted;
};

class ListedValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ListedValueTest, StaysInsideProgramDirectory) {
  EXPECT_EQ(zorbit::update::IsAcceptedListedValue(GetParam().value), GetParam().accepted) << GetParam().value;
}

// Accepted values are relative, with either slash. Rejected ones carry a drive letter (with or
// without a separator), start with either slash, have a ".." component anywhere, or are empty.
// "..foo" passes because only a whole ".." component counts.
INSTANTIATE_TEST_SUITE_P(Cases, ListedValueTest,
                         testing::Values(ValueCase{"ZORBIT", true}, ValueCase{"Skin\\kvrWin.smf", true},
                                         ValueCase{"a\\b\\c.txt", true}, ValueCase{"a/b.txt", true},
                                         ValueCase{"..foo", true}, ValueCase{"C:\\evil", false},
                                         ValueCase{"c:evil", false}, ValueCase{"\\etc\\passwd", false},
                                         ValueCase{"/etc/passwd", false}, ValueCase{"..\\x", false},
                                         ValueCase{"Skin\\..\\..\\x", false}, ValueCase{"a/../b", false},
                                         ValueCase{"..", false}, ValueCase{"", false}));

TEST(ListedFileTest, ResolvesPathsAndUrlWithForwardSlashes) {
  // Backslashes in the value become forward slashes in both paths and in the URL, and the staged
  // path adds ".upg" to the target.
  const auto file = zorbit::update::ResolveListedFile("/opt/z/", "http://h/zorbit/", "Skin\\kvrWin.smf");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->value, "Skin\\kvrWin.smf");
  EXPECT_EQ(file->targetPath, "/opt/z/Skin/kvrWin.smf");
  EXPECT_EQ(file->stagedPath, "/opt/z/Skin/kvrWin.smf.upg");
  EXPECT_EQ(file->url, "http://h/zorbit/Skin/kvrWin.smf");
  EXPECT_FALSE(zorbit::update::ResolveListedFile("/opt/z/", "http://h/", "..\\x"));
}

TEST(ProgramDirectoryTest, CutsAfterLastSlash) {
  EXPECT_EQ(zorbit::update::ProgramDirectoryOf("/opt/zorbit/ZORBIT"), "/opt/zorbit/");
  EXPECT_EQ(zorbit::update::ProgramDirectoryOf("/ZORBIT"), "/");
  // With no slash at all the directory is the empty string, not ".".
  EXPECT_EQ(zorbit::update::ProgramDirectoryOf("ZORBIT"), "");
  EXPECT_EQ(zorbit::update::ProgramDirectoryOf("/opt/筑标讯/ZORBIT"), "/opt/筑标讯/");
}

TEST(ProgramDirectoryTest, IsTheRunningTestsDirectory) {
  const std::string dir = zorbit::platform::GetProgramDirectory();
  ASSERT_FALSE(dir.empty());
  const std::string executable = zorbit::platform::GetExecutablePath();
#ifdef _WIN32
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(dir + "update_tests.exe", executable);
#else
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir + "update_tests", executable);
#endif
}

}  // namespace
