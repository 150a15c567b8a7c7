/*
 * Checks process lookup and termination against real children. SleepingProcess copies /bin/sleep
 * under a chosen name, spawns it for 60 s and waits until FindProcessByExecutable reports the
 * child running that copy. Its destructor kills and reaps whatever is still running. The tests
 * show that FindProcessByName ignores case but only looks in the given directory, that
 * FindProcessByExecutable still finds a process after its file is replaced by rename, and that
 * TerminateProcess kills at once and refuses pid 0.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "core/platform/Processes.h"
#include "support/TempDir.h"

// posix_spawn is given the test's own environment through this.
extern char** environ;

namespace zorbit::platform {
namespace {

// A process of our own, running a copy of sleep under the given file name.
class SleepingProcess {
 public:
  // Waits at most 500 polls of 10 ms, about 5 s, for the lookup to see the child; it does not fail
  // if that never happens.
  SleepingProcess(const test::TempDir& dir, const std::string& name) : m_program(dir / name) {
    // Names such as "other/zorbit" need their folder made first.
    std::filesystem::create_directories(std::filesystem::path(m_program).parent_path());
    std::filesystem::copy_file("/bin/sleep", m_program);
    // argv[0] is the copy's own path, and "60" keeps sleep alive for the whole test; argv takes
    // char* const, hence the casts.
    char* const argv[] = {m_program.data(), const_cast<char*>("60"), nullptr};
    // On a failed spawn m_pid stays 0, which the destructor and Killed read as no process.
    if (posix_spawn(&m_pid, m_program.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = 0;
    // Counts once the child runs the copy, not the forked test.
    for (int i = 0; i < 500 && m_pid > 0 && FindProcessByExecutable(m_program) != m_pid; ++i) usleep(10000);
  }
  // m_pid <= 0 means never spawned or already reaped by Killed; otherwise kill and wait so no
  // zombie outlives the test.
  ~SleepingProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  pid_t Pid() const { return m_pid; }
  const std::string& Program() const { return m_program; }
  // True when it ended by SIGKILL; reaps it.
  bool Killed() {
    int status = 0;
    // Blocks until the child ends; returns false when the wait does not report this child.
    if (waitpid(m_pid, &status, 0) != m_pid) return false;
    // Reaped: the destructor must not signal the pid again, since it may already belong to another
    // process.
    m_pid = 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  // Full path of the copied program, also used as argv[0].
  std::string m_program;
  pid_t m_pid = 0;
};

// "zorbit" finds ZORBIT in dir but not other/zorbit below it, and a prefix such as "zorbi" matches
// nothing.
TEST(FindProcessByName, MatchesNameWithoutCaseInTheGivenDirectoryOnly) {
  test::TempDir dir;
  SleepingProcess client(dir, "ZORBIT");
  SleepingProcess elsewhere(dir, "other/zorbit");
  SleepingProcess updater(dir, "ZORBITUpdate");
  // Only the first spawn is asserted; a failed later spawn would show up as a mismatched row.
  ASSERT_GT(client.Pid(), 0);

  struct Case {
    std::string name;
    std::string directory;
    std::optional<pid_t> found;
  };
  const Case cases[] = {
      {"zorbit", dir.Path(), client.Pid()},
      {"ZoRbIt", dir.Path(), client.Pid()},
      {"zorbit", dir / "other/", elsewhere.Pid()},
      {"zorbitupdate", dir.Path(), updater.Pid()},
      {"zorbi", dir.Path(), std::nullopt},
      {"zorbit", dir / "none/", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindProcessByName(c.name, c.directory), c.found) << c.name << " in " << c.directory;
  }
}

TEST(FindProcessByExecutable, FindsTheProgramEvenAfterItsFileWasReplaced) {
  test::TempDir dir;
  SleepingProcess updater(dir, "ZORBITUpdate");
  EXPECT_EQ(FindProcessByExecutable(updater.Program()), updater.Pid());
  // No process runs dir/ZORBIT, so the lookup finds nothing.
  EXPECT_EQ(FindProcessByExecutable(dir / "ZORBIT"), std::nullopt);
  dir.Write("ZORBITUpdate.new", "replacement");
  // The rename puts a new file at the path while the child keeps running the old one; the lookup
  // must still match by path.
  std::filesystem::rename(dir / "ZORBITUpdate.new", updater.Program());
  EXPECT_EQ(FindProcessByExecutable(updater.Program()), updater.Pid());
}

TEST(TerminateProcess, KillsAtOnce) {
  test::TempDir dir;
  SleepingProcess client(dir, "ZORBIT");
  // Then Killed shows the child died of SIGKILL itself, with no gentler signal first.
  ASSERT_TRUE(TerminateProcess(client.Pid()));
  EXPECT_TRUE(client.Killed());
  // Pid 0 is refused rather than treated as a process.
  EXPECT_FALSE(TerminateProcess(0));
}

}  // namespace
}  // namespace zorbit::platform
