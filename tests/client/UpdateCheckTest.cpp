/*
 * Drives CClientUpdate's update check against a loopback HTTP server and temporary directories.
 * CheckFixture serves a manifest signed with the build's test key, points the client at it, and
 * replaces the connectivity question and sleeping with counters. Each table row then changes one
 * thing and checks the return code, the number of questions and the waits. Later tests check what
 * a successful check leaves behind, and how InstallStagedUpdater treats a staged updater by
 * signature, by release and by whether the current updater is running. Tests that need signatures
 * skip when the build has no test key.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/client/UpdateCheck.h"
#include "support/HttpTestServer.h"
#include "support/StandInProcess.h"
#include "support/TempDir.h"
#include "core/update/Manifest.h"
#include "core/update/FailedUpdate.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/SignatureVerifier.h"


using namespace zorbit::client;
namespace zorbit::test {
using namespace zorbit::update;
namespace {

// Builds the smallest manifest: a [zorbit] section with one VERSION line. An empty version gives a
// VERSION= line with no value.
std::string Manifest(const std::string& version) { return "[zorbit]\nVERSION=" + version + "\n"; }

// Reads the base64 key from the file's first whitespace-separated token. A failed read, bad base64
// or wrong length gives nullopt, which the tests treat as this build having no key.
std::optional<SecretKey> TestSecretKey() {
  std::ifstream file(ZORBIT_TEST_KEY_DIR "/secret.key");
  std::string text;
  if (!(file >> text)) return std::nullopt;
  const auto bytes = DecodeBase64(text);
  if (!bytes || bytes->size() != SecretKey().size()) return std::nullopt;
  SecretKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// The manifest and its signature made with the build's test key, as the
// release tool publishes them.
void ServeSignedManifest(HttpTestServer& server, const std::string& text, const std::string& release) {
  server.ServeText("/zorbit/update.ini", text);
  // Without a key only the manifest is served, so signature checks would fail; the tests that need
  // a key skip first.
  if (const auto key = TestSecretKey())
    server.ServeText("/zorbit/update.ini.sig", FormatSignatureFile(SignManifest(*key, text, release)));
}

// A client whose check talks to a loopback server and counts its questions
// and waits instead of sleeping.
struct CheckFixture {
  CheckFixture() {
    ServeSignedManifest(server, Manifest("1.2"), "1.2");
    app.m_strProgramDir = dir.Path();
    app.m_strUpdateIniPath = dir / kUpdateManifestName;
    app.m_strUpdateCfgPath = dir / kInstalledManifestName;
    app.m_strBaseUrl = server.BaseUrl() + "zorbit/";
    app.m_strUpdateIniUrl = app.m_strBaseUrl + kUpdateManifestName;
    // The first callback counts each connectivity question and answers online only once the count
    // passes offlineQuestions. For example, offlineQuestions = 3 gives three offline answers and
    // online on the fourth. The second callback records each wait instead of sleeping.
    app.m_updateCheckEnvironment = {[this] { return ++questions > offlineQuestions; },
                                    [this](std::chrono::milliseconds wait) { waits.push_back(wait); },
                                    &CSignatureVerifier::BuiltIn(), state / "failed-update"};
  }
  // Reads the installed version on every call, so files written by a row's arrange step are seen.
  int Check() {
    app.m_strInstalledVersion = ReadManifestVersion(app.m_strUpdateCfgPath);
    return app.CheckForUpdate();
  }

  TempDir dir;
  TempDir state;
  HttpTestServer server;
  CClientUpdate app{zorbit::update::InternetOpen()};
  int offlineQuestions = 0;
  int questions = 0;
  std::vector<std::chrono::milliseconds> waits;
};

// In these rows, -1 goes with no connection or no internet handle, and 1 with an equal or older
// server release or any download, signature or back-off refusal. 0 covers the rest.
struct CheckCase {
  const char* name;
  std::function<void(CheckFixture&)> arrange;
  int result;
  int questions;
  int waits;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// ConnectionNeverComesUp shows the limit: eleven questions and ten waits, then -1.
// LastQuestionFindsConnection is online at that eleventh question and goes on.
const CheckCase kCheckCases[] = {
    {"NoInstalledManifestReads10", nullptr, 0, 1, 0},
    {"ConnectionComesUpDuringWait", [](CheckFixture& f) { f.offlineQuestions = 3; }, 0, 4, 3},
    {"ConnectionNeverComesUp", [](CheckFixture& f) { f.offlineQuestions = 100; }, -1, 11, 10},
    {"LastQuestionFindsConnection", [](CheckFixture& f) { f.offlineQuestions = 10; }, 0, 11, 10},
    {"NoInternetHandle", [](CheckFixture& f) { f.app.m_hInternet.reset(); }, -1, 0, 0},
    {"EqualVersions", [](CheckFixture& f) { f.dir.Write("updatecfg.ini", Manifest("1.2")); }, 1, 1, 0},
    {"LowerServerVersion", [](CheckFixture& f) { f.dir.Write("updatecfg.ini", Manifest("1.3")); }, 1, 1, 0},
    {"TenIsNotNewerThanNine",
     [](CheckFixture& f) {
       // In this row, 1.10 counts as not newer than 1.9.
       f.dir.Write("updatecfg.ini", Manifest("1.9"));
       ServeSignedManifest(f.server, Manifest("1.10"), "1.10");
     },
     1, 1, 0},
    {"InstalledVersionEmpty", [](CheckFixture& f) { f.dir.Write("updatecfg.ini", Manifest("")); }, 1, 1, 0},
    {"ServerManifestWithoutVersion",
     [](CheckFixture& f) {
       f.dir.Write("updatecfg.ini", Manifest("0.9"));
       ServeSignedManifest(f.server, "[other]\nVERSION=5\n", "1.0");
     },
     0, 1, 0},
    {"ProgramDirectoryNotWritable",
     [](CheckFixture& f) { std::filesystem::create_directory(f.dir / "update.ini"); }, 1, 1, 0},
    {"ManifestMissingOnServer",
     [](CheckFixture& f) { f.server.Serve("/zorbit/update.ini", HttpTestResponse{.status = 404}); }, 1, 1, 0},
    {"ServerUnreachable", [](CheckFixture& f) { f.server.Stop(); }, 1, 1, 0},
    // Without the key a server cannot send the client into the updater.
    {"ManifestUnsigned", [](CheckFixture& f) { f.server.Remove("/zorbit/update.ini.sig"); }, 1, 1, 0},
    {"ManifestEditedAfterSigning",
     [](CheckFixture& f) { f.server.ServeText("/zorbit/update.ini", Manifest("999")); }, 1, 1, 0},
    {"ManifestSignedForAnotherRelease",
     [](CheckFixture& f) { ServeSignedManifest(f.server, Manifest("999"), "1.2"); }, 1, 1, 0},
    {"ManifestEndless",
     [](CheckFixture& f) { f.server.Serve("/zorbit/update.ini", {.body = Manifest("9"), .endless = true}); }, 1, 1,
     0},
    // A release the updater failed on is left alone for a while.
    {"ReleaseFailedLately", [](CheckFixture& f) { CFailedUpdateRecord(f.state / "failed-update").Record("1.2"); }, 1,
     1, 0},
    {"ReleaseFailedADayAgo",
     [](CheckFixture& f) {
       // Recorded just past the back-off period, so the failed release is offered again.
       CFailedUpdateRecord(f.state / "failed-update")
           .Record("1.2", CFailedUpdateRecord::Clock::now() - CFailedUpdateRecord::kBackOff - std::chrono::minutes(1));
     },
     0, 1, 0},
    {"AnotherReleaseFailedLately",
     [](CheckFixture& f) { CFailedUpdateRecord(f.state / "failed-update").Record("1.1"); }, 0, 1, 0},
};

class CheckForUpdateTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckForUpdateTest, GivesItsResult) {
  const CheckCase& c = GetParam();
  if (!TestSecretKey()) GTEST_SKIP() << "this build has no test signing key";
  CheckFixture f;
  if (c.arrange) c.arrange(f);
  EXPECT_EQ(f.Check(), c.result);
  EXPECT_EQ(f.questions, c.questions);
  // Every wait must be exactly 10 seconds, and there must be as many waits as the row gives.
  EXPECT_EQ(f.waits, std::vector<std::chrono::milliseconds>(c.waits, std::chrono::milliseconds(10000)));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CheckForUpdateTest, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(CheckForUpdate, KeepsWhatTheDownloadBrought) {
  if (!TestSecretKey()) GTEST_SKIP() << "this build has no test signing key";
  CheckFixture f;
  ASSERT_EQ(f.Check(), 0);
  // After a successful check, the manifest is marked loaded and its version kept. Its file is
  // written into the program directory unchanged, and the manifest is fetched before its
  // signature.
  EXPECT_EQ(f.app.m_bManifestLoaded, 1);
  EXPECT_EQ(f.app.m_strServerVersion, "1.2");
  EXPECT_EQ(f.dir.Read("update.ini"), Manifest("1.2"));
  EXPECT_EQ(f.server.RequestedPaths(), (std::vector<std::string>{"/zorbit/update.ini", "/zorbit/update.ini.sig"}));

  // A later failed download clears the loaded flag, so the earlier manifest no longer counts as
  // loaded.
  f.server.Serve("/zorbit/update.ini", HttpTestResponse{.status = 500});
  EXPECT_EQ(f.Check(), 1);
  EXPECT_EQ(f.app.m_bManifestLoaded, 0);
}

// --- The staged updater -------------------------------------------------

struct StagedCase {
  const char* name;
  bool updaterInstalled;
  bool updaterRunning;
  bool stagedGenuine;
  std::string stagedRelease;  // the installed release is 1.2
  // What is left: the updater's content ("" when missing) and whether the
  // staged file is still there.
  std::string updaterAfter;
  bool stagedAfter;
};

void PrintTo(const StagedCase& c, std::ostream* os) { *os << c.name; }

// The staged file is swapped in only when its signature matches and names release 1.2 and the
// current updater is not running. A bad signature or an older release deletes the staged pair. A
// running or missing updater keeps a genuine staged file.
const StagedCase kStagedCases[] = {
    {"Swapped", true, false, true, "1.2", "new updater", false},
    {"RefusedAndDeleted", true, false, false, "1.2", "old updater", false},
    {"OlderSignedReleaseRefused", true, false, true, "1.1", "old updater", false},
    {"KeptWhileUpdaterRuns", true, true, true, "1.2", "running", true},
    {"KeptWhenUpdaterMissing", false, false, true, "1.2", "", true},
    {"RefusedEvenWhenUpdaterMissing", false, false, false, "1.2", "", false},
};

class InstallStagedUpdaterTest : public testing::TestWithParam<StagedCase> {};

TEST_P(InstallStagedUpdaterTest, SwapsOnlyASignedUpdaterThatIsNotRunning) {
  const StagedCase& c = GetParam();
  const auto key = TestSecretKey();
  if (!key) GTEST_SKIP() << "this build has no test signing key";
  TempDir dir;
  CClientUpdate app{zorbit::update::InternetOpen()};
  app.m_strProgramDir = dir.Path();
  app.m_strInstalledVersion = "1.2";
  app.m_updateCheckEnvironment.verifier = &CSignatureVerifier::BuiltIn();

  pid_t running = 0;
  std::string runningContent;
  if (c.updaterRunning) {
    // A running process is started from the updater path, and its content becomes the expected
    // result, since a running updater must stay untouched.
    running = StartStandInProcess(dir / "ZORBITUpdate");
    ASSERT_GT(running, 0);
    runningContent = dir.Read("ZORBITUpdate");
  } else if (c.updaterInstalled) {
    dir.Write("ZORBITUpdate", "old updater");
  }
  dir.Write("ZORBITUpdate.upg", "new updater");
  // Signed for the row's release and the name ZORBITUpdate, then altered afterwards when the row
  // wants a file that is not genuine, so the signature no longer matches.
  const auto signature = SignReleaseFile(*key, dir / "ZORBITUpdate.upg", c.stagedRelease, "ZORBITUpdate");
  ASSERT_TRUE(signature);
  dir.Write("ZORBITUpdate.upg.sig", FormatSignatureFile(*signature));
  if (!c.stagedGenuine) dir.Write("ZORBITUpdate.upg", "new updater, altered");

  // The call returns true in every row, so the outcome is read from the files left behind.
  EXPECT_TRUE(app.InstallStagedUpdater(dir / "ZORBITUpdate.upg"));

  const std::string expected = c.updaterRunning ? runningContent : c.updaterAfter;
  EXPECT_EQ(dir.Exists("ZORBITUpdate"), !expected.empty());
  if (!expected.empty()) {
    EXPECT_EQ(dir.Read("ZORBITUpdate"), expected);
  }
  EXPECT_EQ(dir.Exists("ZORBITUpdate.upg"), c.stagedAfter);
  EXPECT_EQ(dir.Exists("ZORBITUpdate.upg.sig"), c.stagedAfter);
  if (running > 0) {
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallStagedUpdaterTest, testing::ValuesIn(kStagedCases),
                         [](const testing::TestParamInfo<StagedCase>& info) { return info.param.name; });

TEST(InstallStagedUpdater, NothingStagedChangesNothing) {
  TempDir dir;
  dir.Write("ZORBITUpdate", "old updater");
  CClientUpdate app{zorbit::update::InternetOpen()};
  app.m_strProgramDir = dir.Path();
  // With nothing staged, the call still succeeds and the current updater is left as it was.
  EXPECT_TRUE(app.InstallStagedUpdater(dir / "ZORBITUpdate.upg"));
  EXPECT_EQ(dir.Read("ZORBITUpdate"), "old updater");
}

}  // namespace
}  // namespace zorbit::test
