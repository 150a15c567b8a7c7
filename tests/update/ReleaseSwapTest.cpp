/*
 * Tests the swap that moves a staged, signed release into place and the recovery run at the next
 * start. StagedInstallation builds an installed 1.0 beside a staged and signed 1.2. SwapSteps
 * replays the swap's steps by hand up to any point, after which RecoverInterruptedUpdate must
 * leave exactly one whole release on disk, either completed or rolled back. Other tests cover the
 * updater left staged, cleanup of an interrupted staging, the lock held by another process, and
 * the swap record's text format.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "TempDir.h"
#include "core/update/InstallDirectory.h"
#include "core/update/Manifest.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/ReleaseSwap.h"
#include "core/update/SignatureVerifier.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using test::TempDir;

// An installation of release 1.0 (a, b) with release 1.2 (a, b, and the new
// c) staged and verified beside it, as a run leaves it just before its swap.
struct StagedInstallation {
  // Old files sit at a and sub/b. Each staged file gets ".upg" and ".upg.sig" beside its path, and
  // update.ini holds the new manifest waiting for promotion.
  StagedInstallation() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    dir.Write("updatecfg.ini", "[zorbit]\nVERSION=1.0\nFILE1=a\nFILE2=b\n");
    dir.Write("a", "old a");
    dir.Write("sub/b", "old b");
    for (const auto& [value, path] : kFiles) Stage(value, path, "new " + path);
    dir.Write("update.ini", kNewManifest);
  }

  void Stage(const std::string& value, const std::string& path, const std::string& content) {
    dir.Write(path + ".upg", content);
    // Signed under the listed value, which for sub/b uses a backslash while the disk path uses a
    // slash.
    const auto signature = SignReleaseFile(secretKey, dir / (path + ".upg"), "1.2", value);
    ASSERT_TRUE(signature);
    dir.Write(path + ".upg.sig", FormatSignatureFile(*signature));
  }

  std::unique_ptr<CInstallDirectory> Open() const { return CInstallDirectory::Open(dir.Path()); }

  // Keys are file paths with the root prefix cut off, so the whole tree, including leftover .old,
  // .upg and .sig files, is compared at once.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
      if (entry.is_regular_file()) files[entry.path().string().substr(dir.Path().size())] = dir.Read(entry.path().string().substr(dir.Path().size()));
    return files;
  }

  // Pairs of listed value and path on disk.
  static inline const std::vector<std::pair<std::string, std::string>> kFiles{
      {"a", "a"}, {"sub\\b", "sub/b"}, {"c", "c"}};
  static inline const std::string kNewManifest = "[zorbit]\nVERSION=1.2\nFILE1=a\nFILE2=sub\\b\nFILE3=c\n";

  PublicKey publicKey{};
  SecretKey secretKey{};
  TempDir dir;
};

const std::map<std::string, std::string> kOldRelease{
    {"updatecfg.ini", "[zorbit]\nVERSION=1.0\nFILE1=a\nFILE2=b\n"}, {"a", "old a"}, {"sub/b", "old b"}};
const std::map<std::string, std::string> kNewRelease{
    {"updatecfg.ini", StagedInstallation::kNewManifest}, {"a", "new a"}, {"sub/b", "new sub/b"}, {"c", "new c"}};

TEST(ReleaseSwapTest, SwapsEveryFileAndPromotesTheManifest) {
  StagedInstallation install;
  auto directory = install.Open();
  // The last list names files to leave staged. It is empty here, so afterwards no .old, .upg or
  // .sig file remains and the new manifest holds the installed name.
  ASSERT_TRUE(SwapInRelease(*directory, "1.2", {"a", "sub\\b", "c"}, {}));
  EXPECT_EQ(install.Files(), kNewRelease);
}

TEST(ReleaseSwapTest, UpdaterStaysStagedForTheClient) {
  StagedInstallation install;
  install.Stage("ZORBITUpdate", "ZORBITUpdate", "new updater");
  install.dir.Write("ZORBITUpdate", "old updater");
  auto directory = install.Open();
  // A value in the last list stays staged: the old updater remains in place, and its .upg and .sig
  // are kept for the client.
  ASSERT_TRUE(SwapInRelease(*directory, "1.2", {"a", "sub\\b", "c", "ZORBITUpdate"}, {"ZORBITUpdate"}));
  EXPECT_EQ(install.dir.Read("ZORBITUpdate"), "old updater");
  EXPECT_EQ(install.dir.Read("ZORBITUpdate.upg"), "new updater");
  EXPECT_TRUE(install.dir.Exists("ZORBITUpdate.upg.sig"));
}

// A process killed after `steps` steps of the swap, then the next start.
// The steps, in the swap's order: record, a aside, a in, b aside, b in, c in,
// promote. The flag says whether every staged file still verifies.
void SwapSteps(StagedInstallation& install, int steps) {
  auto directory = install.Open();
  const std::vector<std::function<void()>> kSteps{
      [&] {
        // True for a and sub\b, which the later steps set aside as .old, and false for c, which
        // has no old copy.
        SwapRecord record{SwapRecord::State::kSwapping, "1.2", {{"a", true}, {"sub\\b", true}, {"c", false}}};
        directory->WriteAtomically(kSwapRecordName, FormatSwapRecord(record));
      },
      [&] { directory->Rename("a", "a.old"); },
      [&] { directory->Rename("a.upg", "a"); },
      [&] { directory->Rename("sub/b", "sub/b.old"); },
      [&] { directory->Rename("sub/b.upg", "sub/b"); },
      [&] { directory->Rename("c.upg", "c"); },
      [&] { directory->Rename(kUpdateManifestName, kInstalledManifestName); },
  };
  // steps runs from 0 to 7. With 0 nothing runs, and with 7 every step runs, including the
  // promotion.
  for (int step = 0; step < steps; ++step) kSteps[step]();
}

class InterruptedSwapTest : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(InterruptedSwapTest, NextStartLeavesOneWholeRelease) {
  StagedInstallation install;
  // Overwriting c.upg after it was signed makes its signature fail.
  if (!std::get<1>(GetParam())) install.dir.Write("c.upg", "new c, torn");
  SwapSteps(install, std::get<0>(GetParam()));

  auto directory = install.Open();
  const CSignatureVerifier verifier({install.publicKey});
  const RecoveryOutcome outcome = RecoverInterruptedUpdate(*directory, verifier, {});

  const bool promoted = std::get<0>(GetParam()) == 7;
  const bool recordWritten = std::get<0>(GetParam()) >= 1;
  if (!recordWritten) {
    EXPECT_EQ(outcome, RecoveryOutcome::kNothingToDo);
    return;  // the run itself cleans its staging; nothing was replaced
  }
  // Before promotion, recovery completes only when every staged file verifies, and otherwise rolls
  // back to 1.0. For example, after 3 steps with a torn c, a is already new, yet the expected tree
  // is kOldRelease.
  const bool completes = promoted || std::get<1>(GetParam());
  EXPECT_EQ(outcome, completes ? RecoveryOutcome::kCompleted : RecoveryOutcome::kRolledBack);
  auto files = install.Files();
  files.erase("update.ini");  // the downloaded manifest may stay, as after any check
  auto expected = completes ? kNewRelease : kOldRelease;
  // Once the manifest is promoted the release is in; the run checked c before.
  if (promoted && !std::get<1>(GetParam())) expected["c"] = "new c, torn";
  EXPECT_EQ(files, expected);
}

// 8 step counts times 2 flags gives 16 cases, named like After3StepsWithATornFile.
INSTANTIATE_TEST_SUITE_P(EveryStep, InterruptedSwapTest,
                         testing::Combine(testing::Range(0, 8), testing::Bool()),
                         [](const auto& info) {
                           return "After" + std::to_string(std::get<0>(info.param)) + "Steps" +
                                  (std::get<1>(info.param) ? "" : "WithATornFile");
                         });

TEST(InterruptedStagingTest, IsClearedAway) {
  StagedInstallation install;
  auto directory = install.Open();
  // After BeginStaging and a half-written c.upg, recovery rolls back and removes every staged
  // file, leaving only the old release and the downloaded manifest.
  ASSERT_TRUE(BeginStaging(*directory, "1.2", {"a", "sub\\b", "c"}));
  install.dir.Write("c.upg", "half of c");
  EXPECT_EQ(RecoverInterruptedUpdate(*directory, CSignatureVerifier({install.publicKey}), {}),
            RecoveryOutcome::kRolledBack);
  auto files = install.Files();
  files.erase("update.ini");
  EXPECT_EQ(files, kOldRelease);
}

TEST(InterruptedSwapTest, WaitsWhileAnotherProcessUpdates) {
  StagedInstallation install;
  SwapSteps(install, 2);
  auto updating = install.Open();
  // While one handle holds the update lock, recovery through another returns kBusy and leaves the
  // swap record in place.
  ASSERT_TRUE(LockForUpdate(*updating));
  auto starting = install.Open();
  EXPECT_EQ(RecoverInterruptedUpdate(*starting, CSignatureVerifier({install.publicKey}), {}), RecoveryOutcome::kBusy);
  EXPECT_TRUE(install.dir.Exists(kSwapRecordName));
}

TEST(SwapRecordTest, RoundTripsAndRefusesWhatIsNotOne) {
  // A value with a space and one with a backslash must survive the round trip unchanged.
  const SwapRecord record{SwapRecord::State::kSwapping, "1.2", {{"a b", true}, {"Skin\\kvrWin.smf", false}}};
  const auto parsed = ParseSwapRecord(FormatSwapRecord(record));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(FormatSwapRecord(*parsed), FormatSwapRecord(record));
  const std::string text = FormatSwapRecord(record);
  // Rejected: empty text, the text missing its last character, a bare header line, an added entry
  // whose value is "..\x", a trailing unknown line, and a leading extra byte.
  for (const std::string& bad : std::vector<std::string>{std::string(), text.substr(0, text.size() - 1), "zorbit update swap\n",
                                 text + "file 1 ..\\x\n", text + "other\n", "x" + text})
    EXPECT_FALSE(ParseSwapRecord(bad)) << bad;
}

}  // namespace
