#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "ReleaseToolRunner.h"
#include "TempDir.h"

extern char** environ;

namespace {

using namespace zorbit;
using test::RunTool;
using test::TempDir;
using Clock = std::chrono::steady_clock;

pid_t StartTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{ZORBIT_RELEASE_TOOL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string Bytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return bytes;
}

enum class Seen { kOld, kNew, kInCommit };

// Publishing is killed at random moments; every time the folder must verify
// as the old release or the new one, except in the instant of the renames
// (then the staged update.ini is still there, and publishing again completes
// the release). Running the same command again always ends in the new one.
class PublishKillTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto keygen = RunTool("keygen " + keys / "secret.key");
    ASSERT_EQ(keygen.status, 0);
    publicKey = keygen.output.substr(0, keygen.output.find('\n'));
    // Files large enough that signing and syncing take a while to hit.
    base.Write("ZORBIT", Bytes(4 << 20, 'a'));
    base.Write("ZORBITUpdate", Bytes(4 << 20, 'b'));
    base.Write("Skin/kvrWin.smf", "skin 1.0");
    base.Write("docs/readme.txt", "not listed in 1.0");
    ASSERT_EQ(RunTool("publish " + base.Path() + " 1.0 " + keys / "secret.key" + " ZORBIT ZORBITUpdate 'Skin\\kvrWin.smf'").status, 0);
    next.Write("ZORBIT", Bytes(4 << 20, 'c'));
    next.Write("ZORBITUpdate", Bytes(4 << 20, 'd'));
    next.Write("Skin/kvrWin.smf", "skin 1.1");
    ASSERT_EQ(RunTool("publish " + next.Path() + " 0.9 " + keys / "secret.key" + " ZORBIT ZORBITUpdate 'Skin\\kvrWin.smf'").status, 0);
  }

  Seen Classify(const TempDir& work) {
    const auto verify = RunTool("verify " + work.Path() + " " + publicKey);
    if (verify.status == 0 && verify.output.find("release 1.0 in") != std::string::npos) return Seen::kOld;
    if (verify.status == 0 && verify.output.find("release 1.1 in") != std::string::npos) return Seen::kNew;
    EXPECT_TRUE(work.Exists("update.ini.publishing")) << "neither release, and not in the renames:\n" << verify.output;
    return Seen::kInCommit;
  }

  void KillAtRandomMoments(const std::vector<std::string>& command, int runs) {
    // One undisturbed run sets the span the kills are spread over.
    Clock::duration span;
    {
      TempDir work;
      std::filesystem::copy(base.Path(), work.Path(), std::filesystem::copy_options::recursive);
      std::vector<std::string> arguments = command;
      for (auto& a : arguments) if (a == "DIR") a = work.Path();
      const auto start = Clock::now();
      ASSERT_EQ(Wait(StartTool(arguments)), 0);
      span = (Clock::now() - start) * 13 / 10;
      ASSERT_EQ(Classify(work), Seen::kNew);
    }
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    using std::chrono::microseconds;
    int counts[3] = {};
    int whileWriting = 0;
    for (int run = 0; run < runs; ++run) {
      TempDir work;
      std::filesystem::copy(base.Path(), work.Path(), std::filesystem::copy_options::recursive);
      std::vector<std::string> arguments = command;
      for (auto& a : arguments) if (a == "DIR") a = work.Path();
      const auto spanMicros = std::chrono::duration_cast<microseconds>(span).count();
      const pid_t pid = StartTool(arguments);
      std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<long long>(0, spanMicros)(random)));
      kill(pid, SIGKILL);
      Wait(pid);
      const bool staged = HasStagedFiles(work);
      const Seen seen = Classify(work);
      ++counts[static_cast<int>(seen)];
      if (staged || seen != Seen::kOld) ++whileWriting;
      if (seen != Seen::kNew) {
        const auto start = Clock::now();
        ASSERT_EQ(Wait(StartTool(arguments)), 0) << "run " << run;
        // The machine's load changes: the kills follow how long a run takes now.
        span = std::max(span, (Clock::now() - start) * 13 / 10);
        EXPECT_EQ(Classify(work), Seen::kNew) << "run " << run;
      }
    }
    std::cout << command[0] << ": " << runs << " kills over up to " << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
              << " ms (seed " << seed << "): " << counts[0] << " old (" << whileWriting - counts[1] - counts[2]
              << " of them while writing), " << counts[1] << " new, " << counts[2] << " in the renames\n";
    // Kills that all came before the tool wrote anything would prove nothing.
    EXPECT_GT(whileWriting, 0);
  }

  static bool HasStagedFiles(const TempDir& work) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work.Path()))
      if (entry.path().string().ends_with(".publishing")) return true;
    return false;
  }

  TempDir keys;
  TempDir base;
  TempDir next;
  std::string publicKey;
};

TEST_F(PublishKillTest, PublishKilledLeavesOldOrNewRelease) {
  // In place, 1.1 signs the same bytes again and lists one more file (new
  // bytes in place would break the old release before publish starts).
  KillAtRandomMoments({"publish", "DIR", "1.1", keys / "secret.key", "ZORBIT", "ZORBITUpdate", "Skin\\kvrWin.smf",
                       "docs\\readme.txt"},
                      24);
}

TEST_F(PublishKillTest, RepublishKilledLeavesOldOrNewRelease) {
  KillAtRandomMoments({"republish", next.Path(), "DIR", "1.1", keys / "secret.key"}, 24);
}

}  // namespace
