#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "client/ZORBITApp.h"
#include "support/HttpTestServer.h"
#include "support/StandInProcess.h"
#include "support/TempDir.h"
#include "update/Manifest.h"
#include "update/ReleaseSignature.h"


namespace zorbit::test {
namespace {

std::string Manifest(const std::string& version) { return "[zorbit]\nVERSION=" + version + "\n"; }

// A client whose check talks to a loopback server and counts its questions
// and waits instead of sleeping.
struct CheckFixture {
  CheckFixture() {
    server.ServeText("/zorbit/update.ini", Manifest("1.2"));
    app.m_strProgramDir = dir.Path();
    app.m_strUpdateIniPath = dir / kUpdateManifestName;
    app.m_strUpdateCfgPath = dir / kInstalledManifestName;
    app.m_strSection = kProductSection;
    app.m_strBaseUrl = server.BaseUrl() + "zorbit/";
    app.m_strUpdateIniUrl = app.m_strBaseUrl + kUpdateManifestName;
    app.m_updateCheckEnvironment = {[this] { return ++questions > offlineQuestions; },
                                    [this](std::chrono::milliseconds wait) { waits.push_back(wait); }};
  }
  int Check() {
    app.m_strInstalledVersion = ReadManifestVersion(app.m_strUpdateCfgPath);
    return app.CheckForUpdate();
  }

  TempDir dir;
  HttpTestServer server;
  CZORBITApp app;
  int offlineQuestions = 0;
  int questions = 0;
  std::vector<std::chrono::milliseconds> waits;
};

struct CheckCase {
  const char* name;
  std::function<void(CheckFixture&)> arrange;
  int result;
  int questions;
  int waits;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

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
       f.dir.Write("updatecfg.ini", Manifest("1.9"));
       f.server.ServeText("/zorbit/update.ini", Manifest("1.10"));
     },
     1, 1, 0},
    {"InstalledVersionEmpty", [](CheckFixture& f) { f.dir.Write("updatecfg.ini", Manifest("")); }, 1, 1, 0},
    {"ServerManifestWithoutVersion",
     [](CheckFixture& f) {
       f.dir.Write("updatecfg.ini", Manifest("0.9"));
       f.server.ServeText("/zorbit/update.ini", "[other]\nVERSION=5\n");
     },
     0, 1, 0},
    {"ProgramDirectoryNotWritable",
     [](CheckFixture& f) { std::filesystem::create_directory(f.dir / "update.ini"); }, 1, 1, 0},
    {"ManifestMissingOnServer",
     [](CheckFixture& f) { f.server.Serve("/zorbit/update.ini", HttpTestResponse{.status = 404}); }, 1, 1, 0},
    {"ServerUnreachable", [](CheckFixture& f) { f.server.Stop(); }, 1, 1, 0},
};

class CheckForUpdateTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckForUpdateTest, GivesItsResult) {
  const CheckCase& c = GetParam();
  CheckFixture f;
  if (c.arrange) c.arrange(f);
  EXPECT_EQ(f.Check(), c.result);
  EXPECT_EQ(f.questions, c.questions);
  EXPECT_EQ(f.waits, std::vector<std::chrono::milliseconds>(c.waits, std::chrono::milliseconds(10000)));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CheckForUpdateTest, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(CheckForUpdate, KeepsWhatTheDownloadBrought) {
  CheckFixture f;
  ASSERT_EQ(f.Check(), 0);
  EXPECT_EQ(f.app.m_bManifestLoaded, 1);
  EXPECT_EQ(f.app.m_strServerVersion, "1.2");
  EXPECT_EQ(f.dir.Read("update.ini"), Manifest("1.2"));
  EXPECT_EQ(f.server.RequestedPaths(), std::vector<std::string>{"/zorbit/update.ini"});

  f.server.Serve("/zorbit/update.ini", HttpTestResponse{.status = 500});
  EXPECT_EQ(f.Check(), 1);
  EXPECT_EQ(f.app.m_bManifestLoaded, 0);
}

// --- The staged updater -------------------------------------------------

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

struct StagedCase {
  const char* name;
  bool updaterInstalled;
  bool updaterRunning;
  bool stagedGenuine;
  // What is left: the updater's content ("" when missing) and whether the
  // staged file is still there.
  std::string updaterAfter;
  bool stagedAfter;
};

void PrintTo(const StagedCase& c, std::ostream* os) { *os << c.name; }

const StagedCase kStagedCases[] = {
    {"Swapped", true, false, true, "new updater", false},
    {"RefusedAndDeleted", true, false, false, "old updater", false},
    {"KeptWhileUpdaterRuns", true, true, true, "running", true},
    {"KeptWhenUpdaterMissing", false, false, true, "", true},
    {"RefusedEvenWhenUpdaterMissing", false, false, false, "", false},
};

class InstallStagedUpdaterTest : public testing::TestWithParam<StagedCase> {};

TEST_P(InstallStagedUpdaterTest, SwapsOnlyASignedUpdaterThatIsNotRunning) {
  const StagedCase& c = GetParam();
  const auto key = TestSecretKey();
  if (!key) GTEST_SKIP() << "this build has no test signing key";
  TempDir dir;
  CZORBITApp app;

  pid_t running = 0;
  std::string runningContent;
  if (c.updaterRunning) {
    running = StartStandInProcess(dir / "ZORBITUpdate");
    ASSERT_GT(running, 0);
    runningContent = dir.Read("ZORBITUpdate");
  } else if (c.updaterInstalled) {
    dir.Write("ZORBITUpdate", "old updater");
  }
  dir.Write("ZORBITUpdate.upg", "new updater");
  const auto signature = SignReleaseFile(*key, dir / "ZORBITUpdate.upg", "1.2", "ZORBITUpdate");
  ASSERT_TRUE(signature);
  dir.Write("ZORBITUpdate.upg.sig", FormatSignatureFile({"1.2", *signature}));
  if (!c.stagedGenuine) dir.Write("ZORBITUpdate.upg", "new updater, altered");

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
  CZORBITApp app;
  EXPECT_TRUE(app.InstallStagedUpdater(dir / "ZORBITUpdate.upg"));
  EXPECT_EQ(dir.Read("ZORBITUpdate"), "old updater");
}

}  // namespace
}  // namespace zorbit::test
