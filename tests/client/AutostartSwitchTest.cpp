/*
 * Checks the autostart switch and the desktop entry beneath it inside a temporary directory. The
 * switch's flag, m_bAutoStart, decides whether Toggle writes the entry or removes it; only
 * OnMenuOpening raises the flag, and only when the entry reads. Parameterised cases fix how large
 * an entry may be and still read. The remaining cases cover a directory sitting where the entry
 * should be, a directory that cannot be made, a refused line break, quoting of the Exec value, and
 * the default directory taken from the environment.
 */
#include "client/AutostartSwitch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "platform/posix/AutostartEntry.h"

using namespace zorbit::client;
using zorbit::platform::CAutostartEntry;

namespace {

class AutostartSwitchTest : public testing::Test {
 protected:
  zorbit::test::TempDir dir;
  // The entry's file is the given name plus ".desktop", inside the given directory.
  CAutostartEntry entry{"筑标讯", dir.Path() + "autostart"};
  CAutostartSwitch autostart{entry, "/opt/zorbit/ZORBIT"};
  bool EntryExists() const { return dir.Exists("autostart/筑标讯.desktop"); }
};

// Flag down after start; the switch writes, the next opening checks; the
// switch then removes; the next opening finds nothing and leaves the flag.
TEST_F(AutostartSwitchTest, WriteThenRemove) {
  EXPECT_FALSE(autostart.m_bAutoStart);
  // There is no entry yet, so opening leaves the flag down and the next Toggle writes.
  EXPECT_FALSE(autostart.OnMenuOpening());
  autostart.Toggle();
  EXPECT_TRUE(EntryExists());
  EXPECT_TRUE(autostart.m_bAutoStart);
  const std::string content = dir.Read("autostart/筑标讯.desktop");
  EXPECT_NE(content.find("[Desktop Entry]\n"), std::string::npos);
  // The path has no space or special character, so Exec holds it unquoted.
  EXPECT_NE(content.find("\nExec=/opt/zorbit/ZORBIT\n"), std::string::npos);
  EXPECT_NE(content.find("\nName=筑标讯\n"), std::string::npos);
  // Here StartupWMClass matches the executable's file name.
  EXPECT_NE(content.find("\nStartupWMClass=ZORBIT\n"), std::string::npos);
  EXPECT_TRUE(autostart.OnMenuOpening());
  autostart.Toggle();
  EXPECT_FALSE(EntryExists());
  EXPECT_FALSE(autostart.m_bAutoStart);
  EXPECT_FALSE(autostart.OnMenuOpening());
}

// An entry that was there before start: the switch acts on the flag, which
// only the menu's opening raises. Without that opening it writes (over it).
TEST_F(AutostartSwitchTest, PresentEntryNeedsTheMenuToRaiseTheFlag) {
  dir.Write("autostart/筑标讯.desktop", "[Desktop Entry]\nExec=/elsewhere\n");
  autostart.Toggle();
  EXPECT_TRUE(autostart.m_bAutoStart);
  // With the flag still down, Toggle wrote over the existing entry instead of removing it.
  EXPECT_NE(dir.Read("autostart/筑标讯.desktop").find("/opt/zorbit/ZORBIT"), std::string::npos);

  // A fresh switch on the same entry starts with its flag down until its own menu opening reads
  // the entry.
  CAutostartSwitch second{entry, "/opt/zorbit/ZORBIT"};
  EXPECT_TRUE(second.OnMenuOpening());
  EXPECT_TRUE(second.m_bAutoStart);
  second.Toggle();
  EXPECT_FALSE(EntryExists());
}

// The flag is never lowered by an opening: an entry removed behind our back
// still leaves the flag up, so the switch tries to remove and fails.
TEST_F(AutostartSwitchTest, OpeningNeverLowersTheFlag) {
  autostart.Toggle();
  std::filesystem::remove(dir / "autostart/筑标讯.desktop");
  // The opening finds no entry and returns false, but the flag stays up.
  EXPECT_FALSE(autostart.OnMenuOpening());
  EXPECT_TRUE(autostart.m_bAutoStart);
  autostart.Toggle();
  // Removing an entry that is already gone fails, so the flag stays up.
  EXPECT_TRUE(autostart.m_bAutoStart);
  EXPECT_FALSE(EntryExists());
}

struct UnreadableCase {
  const char* name;
  std::size_t size;
  bool reads;
};

class AutostartReadTest : public testing::TestWithParam<UnreadableCase> {};

TEST_P(AutostartReadTest, OnlyEntriesThatFitRead) {
  zorbit::test::TempDir dir;
  const CAutostartEntry entry{"筑标讯", dir.Path() + "autostart"};
  // An entry of the given size filled with 'x'; 2048 bytes is the largest size that reads.
  dir.Write("autostart/筑标讯.desktop", std::string(GetParam().size, 'x'));
  CAutostartSwitch autostart{entry, "/p"};
  EXPECT_EQ(autostart.OnMenuOpening(), GetParam().reads);
  EXPECT_EQ(autostart.m_bAutoStart, GetParam().reads);
}

// Covers the boundary at 2048 and 2049 bytes, plus an empty entry and one far too large.
INSTANTIATE_TEST_SUITE_P(Sizes, AutostartReadTest,
                         testing::Values(UnreadableCase{"Empty", 0, true}, UnreadableCase{"Fits", 2048, true},
                                         UnreadableCase{"OneTooLong", 2049, false},
                                         UnreadableCase{"FarTooLong", 100000, false}),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(AutostartEntry, DirectoryInPlaceOfTheEntryDoesNotRead) {
  zorbit::test::TempDir dir;
  // A directory that carries the entry's file name.
  std::filesystem::create_directories(dir / "autostart/筑标讯.desktop");
  const CAutostartEntry entry{"筑标讯", dir.Path() + "autostart"};
  EXPECT_FALSE(entry.Read());
  EXPECT_FALSE(entry.Remove());
  EXPECT_FALSE(entry.Write("/p"));
}

// A directory that cannot be made changes nothing.
TEST(AutostartEntry, UnmakeableDirectoryChangesNothing) {
  zorbit::test::TempDir dir;
  // A regular file stands where the autostart directory's parent should be, so no directory can be
  // made below it.
  dir.Write("file", "x");
  const CAutostartEntry entry{"筑标讯", dir.Path() + "file/autostart"};
  CAutostartSwitch autostart{entry, "/p"};
  autostart.Toggle();
  EXPECT_FALSE(autostart.m_bAutoStart);
}

TEST(AutostartEntry, LineBreakInPathRefused) {
  zorbit::test::TempDir dir;
  const CAutostartEntry entry{"筑标讯", dir.Path() + "a"};
  // A line break in the path would start a new line in the entry; Write refuses, and no file is
  // created.
  EXPECT_FALSE(entry.Write("/opt/x\nExec=/bin/evil"));
  EXPECT_FALSE(dir.Exists("a/筑标讯.desktop"));
}

TEST(AutostartEntry, ExecValueQuoting) {
  using zorbit::platform::DesktopExecValue;
  // In actual characters: a space forces double quotes. '"', '$' and '`' each get two backslashes
  // before them, a backslash becomes four, and '%' doubles. A non-ASCII path passes through
  // unquoted.
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/zorbit/ZORBIT", "/opt/zorbit/ZORBIT"},
      {"/opt/筑标讯/ZORBIT", "/opt/筑标讯/ZORBIT"},
      {"/opt/my apps/ZORBIT", "\"/opt/my apps/ZORBIT\""},
      {"/a\"b$c`d", "\"/a\\\\\"b\\\\$c\\\\`d\""},
      {"/a\\b", "\"/a\\\\\\\\b\""},
      {"/100%", "\"/100%%\""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(DesktopExecValue(path), expected) << path;
}

TEST(AutostartEntry, DefaultDirectoryFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = saved ? saved : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // An absolute XDG_CONFIG_HOME is used as it stands.
  EXPECT_EQ(zorbit::platform::DefaultAutostartDirectory(), "/cfg/autostart");
  // A relative value is ignored, and the directory falls back to HOME plus "/.config".
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(zorbit::platform::DefaultAutostartDirectory(), "/home/u/.config/autostart");
  // Puts the environment back, so later cases see it unchanged.
  if (saved) {
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
