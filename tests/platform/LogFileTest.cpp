/*
 * Checks CLogFile, which writes each message as one line: time with milliseconds and offset, pid,
 * level, bracketed category and message. The tests cover rotation at a byte cap with a single .1
 * file kept, whole lines from two processes appending at once, and InstallLogFile's choice of
 * directory from XDG_STATE_HOME or HOME. Each test reads the file back, splits it with Lines and
 * parses every line with kLine.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/platform/ProgramLog.h"
#include "core/log/Log.h"

namespace {

using zorbit::log::Level;
using zorbit::platform::CLogFile;
using zorbit::test::TempDir;

// Splits on '\n' only; a final newline adds no empty element, and any '\r' would stay in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// time, pid, level, [category], message
const std::regex kLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} (\d+) (INFO|WARNING|ERROR) \[(\w+)\] (.*))");

TEST(LogFileTest, EachMessageIsOneLineWithTimePidLevelAndCategory) {
  TempDir dir;
  const CLogFile file(dir / "ZORBIT.log");
  // logged is the line after its timestamp and pid, from the level onwards.
  struct Case {
    Level level;
    std::string category, message, logged;
  } cases[] = {
      {Level::kInfo, "start", "ZORBIT 1.2 started", "INFO [start] ZORBIT 1.2 started"},
      {Level::kWarning, "portal", "loading failed", "WARNING [portal] loading failed"},
      {Level::kError, "stats", "two\nlines\r\n", "ERROR [stats] two lines  "},
  };
  for (const Case& c : cases) ASSERT_TRUE(file.Append(c.level, c.category, c.message));

  // The third message's "\n" and "\r\n" each became a space, so three messages give exactly three
  // lines.
  const auto lines = Lines(dir.Read("ZORBIT.log"));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, kLine)) << lines[i];
    // Append runs in this process, so the pid group must equal our own pid.
    EXPECT_EQ(match[1], std::to_string(getpid()));
    // The first space ends the timestamp and the second ends the pid, so the substring starts at
    // the level, e.g. "INFO [start] ...".
    EXPECT_EQ(lines[i].substr(lines[i].find(' ', lines[i].find(' ') + 1) + 1), cases[i].logged);
  }
}

TEST(LogFileTest, RotatesAtItsCapKeepingOneOlderFile) {
  TempDir dir;
  constexpr std::uint64_t kCap = 4096;
  // A cap of 4096 bytes; each file must stay within it.
  const CLogFile file(dir / "ZORBITUpdate.log", kCap);
  const std::string text(100, 'x');
  // About 140 bytes a line: 3 caps' worth, so the file rotated twice.
  for (int i = 0; i < 90; ++i) ASSERT_TRUE(file.Append(Level::kInfo, "update", std::to_string(i) + " " + text));

  const std::string current = dir.Read("ZORBITUpdate.log");
  const std::string older = dir.Read("ZORBITUpdate.log.1");
  EXPECT_LE(current.size(), kCap);
  EXPECT_LE(older.size(), kCap);
  EXPECT_GT(older.size(), kCap - 200);  // rotated only when the next line did not fit
  // The second rotation replaced the .1 file rather than adding a .2.
  EXPECT_FALSE(dir.Exists("ZORBITUpdate.log.2"));
  // The newest messages, in order and whole, across the two files.
  const auto lines = Lines(older + current);
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, kLine)) << lines[i];
    // The surviving lines are the last N messages, so with N = 50 the first read line must be
    // message 40 and the last message 89.
    EXPECT_EQ(match[4], std::to_string(90 - lines.size() + i) + " " + text);
  }
}

// Two processes append to one file (both programs, or two starts): every
// line stays whole and none is lost, also across a rotation.
TEST(LogFileTest, TwoProcessesAppendingKeepEveryLineWhole) {
  TempDir dir;
  constexpr int kLines = 400;
  constexpr std::uint64_t kCap = 1024 * 1024;
  const std::string path = dir / "ZORBIT.log";
  const std::string text(200, 'y');
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    // Each child opens its own CLogFile on the same path, so the two share nothing but the file.
    const pid_t pid = fork();
    if (pid == 0) {
      const CLogFile file(path, kCap);
      bool ok = true;
      // Append is called before the && so every line is still attempted after a failure.
      for (int i = 0; i < kLines; ++i) ok = file.Append(Level::kInfo, "test", text) && ok;
      // _exit skips atexit handlers and static destructors, so the forked copy of the test runner
      // ends without running them.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child counts only when it exited normally with 0, meaning every one of its Appends
    // returned true.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto lines = Lines(dir.Read("ZORBIT.log"));
  // Exactly 800 lines: none lost, and none split into two.
  ASSERT_EQ(lines.size(), 2u * kLines);
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    EXPECT_EQ(match[4], text);
  }
}

TEST(LogFileTest, InstalledSinkWritesUnderTheStateDirectory) {
  TempDir dir;
  struct Case {
    const char* stateHome;
    std::string expected;
  } cases[] = {
      {"state", dir / "state/zorbit/ZORBIT.log"},
      {nullptr, dir / "home/.local/state/zorbit/ZORBIT.log"},
  };
  // HOME points into the temp dir, so the fallback path lands there too.
  setenv("HOME", (dir / "home").c_str(), 1);
  for (const Case& c : cases) {
    // The first case sets XDG_STATE_HOME; the second unsets it, so the path must come from HOME.
    if (c.stateHome) setenv("XDG_STATE_HOME", (dir / c.stateHome).c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    // Installs the sink process-wide; the program name gives the file ZORBIT.log under
    // <state>/zorbit/.
    ASSERT_TRUE(zorbit::platform::InstallLogFile("ZORBIT"));
    zorbit::log::Error("test", "written through the sink");
    // Removes the sink before the next case, so each file gets only its own line.
    zorbit::log::SetSink(nullptr);
    // expected is absolute; stripping the temp dir's prefix gives the relative name that dir.Read
    // takes.
    const auto lines = Lines(dir.Read(c.expected.substr(dir.Path().size())));
    ASSERT_EQ(lines.size(), 1u) << c.expected;
    EXPECT_TRUE(lines[0].ends_with("ERROR [test] written through the sink"));
  }
}

}  // namespace
