/*
 * Tests the desktop shortcut code against a home folder of the test's own. The fixture points HOME
 * and XDG_CONFIG_HOME at a temporary folder and restores them afterwards, so DesktopDirectory
 * resolves inside that folder. The tests cover the folder lookup through user-dirs.dirs and the
 * exact text of the written entry. They also cover its 0755 mode, the absence of a leftover .new
 * file, the quoting of the program in Exec, and StartupWMClass taken from the program's file name.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/qt/DesktopEntry.h"
#include "platform/posix/DesktopFile.h"
#include "support/TempDir.h"

namespace zorbit::platform {
namespace {

// Points the desktop folder lookup at a home of the test's own.
class DesktopEntryTest : public testing::Test {
 protected:
  // A variable that was unset is saved as nullopt, so TearDown can unset it again instead of
  // leaving an empty value behind.
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", m_home.Path().c_str(), 1);
    // The config home sits inside the temporary home, so a user-dirs.dirs written there is the one
    // the lookup reads.
    setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  test::TempDir m_home;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DesktopEntryTest, DesktopFolderFollowsUserDirs) {
  EXPECT_EQ(DesktopDirectory(), m_home / "Desktop");
  // $HOME in the file stands for the temporary home. Without the file, the folder is Desktop under
  // the home.
  m_home.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  EXPECT_EQ(DesktopDirectory(), m_home / "桌面");
}

TEST_F(DesktopEntryTest, WritesAnExecutableEntryAndReplacesAnOlderOne) {
  m_home.Write("Desktop/筑标讯.desktop", "old entry");
  ASSERT_TRUE(WriteDesktopShortcut("筑标讯", "/opt/zorbit/ZORBIT", "/opt/zorbit/ZORBIT.png"));
  EXPECT_EQ(m_home.Read("Desktop/筑标讯.desktop"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=筑标讯\nExec=\"/opt/zorbit/ZORBIT\"\n"
            "Icon=/opt/zorbit/ZORBIT.png\nTerminal=false\nStartupWMClass=ZORBIT\n");
  struct stat info {};
  ASSERT_EQ(stat((m_home / "Desktop/筑标讯.desktop").c_str(), &info), 0);
  // Only the permission bits are compared: rwx for the owner, r-x for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_FALSE(m_home.Exists("Desktop/筑标讯.desktop.new"));
}

// Each expected literal is C++-escaped twice over. In the file, $ and ` get a backslash inside the
// quoted argument, and that backslash is then doubled by string-value escaping. For example,
// /a$b/`x`/ZORBIT becomes Exec="/a\\$b/\\`x\\`/ZORBIT", and % becomes %%.
TEST(FormatDesktopEntry, QuotesTheProgramAsOneArgument) {
  const struct {
    std::string program;
    std::string exec;
  } cases[] = {
      {"/a b/ZORBIT", "Exec=\"/a b/ZORBIT\"\n"},
      {"/a$b/`x`/ZORBIT", "Exec=\"/a\\\\$b/\\\\`x\\\\`/ZORBIT\"\n"},
      {"/50%/ZORBIT", "Exec=\"/50%%/ZORBIT\"\n"},
      {"/q\"/ZORBIT", "Exec=\"/q\\\\\"/ZORBIT\"\n"},
      {"/b\\s/ZORBIT", "Exec=\"/b\\\\\\\\s/ZORBIT\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(FormatDesktopEntry("筑标讯", c.program, "").find(c.exec), std::string::npos) << c.program;
  }
}

// The class is the program's file name as it is, whatever its folder.
TEST(WindowClassOf, IsTheProgramsFileName) {
  const struct {
    std::string program;
    std::string windowClass;
  } cases[] = {
      {"/opt/zorbit/ZORBIT", "ZORBIT"},
      {"/a b/ZORBIT2", "ZORBIT2"},
      {"/opt/zorbit/zorbit", "zorbit"},
      {"/x.y/ZORBIT.bin", "ZORBIT.bin"},
      {"ZORBIT", "ZORBIT"},
  };
  for (const auto& c : cases) {
    // The class is everything after the last slash, with case and any extension kept, so
    // ZORBIT.bin stays ZORBIT.bin.
    EXPECT_EQ(WindowClassOf(c.program), c.windowClass) << c.program;
    EXPECT_NE(FormatDesktopEntry("筑标讯", c.program, "").find("\nStartupWMClass=" + c.windowClass + "\n"),
              std::string::npos)
        << c.program;
  }
}

}  // namespace
}  // namespace zorbit::platform
