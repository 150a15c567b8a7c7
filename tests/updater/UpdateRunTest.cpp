/*
 * Runs one full update per table row against a loopback HTTP server and a temporary installation,
 * then checks the final status, the one visible button and its text, and the installed version.
 * RunFixture builds an installation of release 1.0 and a signed release 1.2 that the server
 * offers. Each RunCase's arrange hook changes the server, release, view or fixture flags before
 * Run. Its verify hook then checks files, requests and the recording view. The snapshot in
 * `before` is taken before arrange, so cases that change the installation themselves take it
 * again. Run calls the run's thread procedure directly on the test thread.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <memory>

#include "RecordingView.h"
#include "TestRelease.h"
#include "support/HttpTestServer.h"
#include "support/StandInProcess.h"
#include "support/TempDir.h"
#include "core/update/Manifest.h"
#include "core/platform/Processes.h"
#include "core/log/Log.h"
#include "core/updater/UpdateRun.h"


namespace zorbit::test {
using namespace zorbit::updater;
using namespace zorbit::update;
namespace {

// The installed and the offered release; most cases expect Installed() to end as one of the two.
constexpr char kOld[] = "1.0";
constexpr char kNew[] = "1.2";

// An installation of release 1.0 and a server offering release 1.2.
struct RunFixture {
  RunFixture() {
    // The run's log goes with the test's output.
    log::SetSink([](log::Level, std::string_view category, std::string_view message) {
      std::fprintf(stderr, "[%.*s] %.*s\n", int(category.size()), category.data(), int(message.size()), message.data());
    });
    // The installed version is read from updatecfg.ini, written here with an empty file list.
    install.Write("ZORBIT", "old client");
    install.Write("data.bin", "old data");
    install.Write("updatecfg.ini", TestRelease::ManifestText(kOld, {}));
    // Both files are signed for 1.2. At 5000 bytes, data.bin needs several reads of at most 2048
    // bytes, so its download reports progress more than once.
    release.AddFile("ZORBIT", "new client", kNew);
    release.AddFile("data.bin", std::string(5000, 'n'), kNew);
    release.WriteManifest(kNew, {"ZORBIT", "data.bin"});
    // Every /zorbit/ request is answered from the release directory unless a case overrides that
    // path with Serve or ServeText.
    server.ServeDirectory("/zorbit/", release.Directory().Path());
  }
  // The stopper thread captures the fixture by reference, so it is joined before any member is
  // destroyed. A client still set is killed and reaped; ClientRunningClosed reaps its own and sets
  // client to 0 so it is skipped here.
  ~RunFixture() {
    if (stopper.joinable()) stopper.join();
    if (client > 0) {
      kill(client, SIGKILL);
      waitpid(client, nullptr, 0);
    }
  }

  void Run() {
    // The handle is a member so that StopDuringDownload's position hook can Abort it while a read
    // is blocked.
    internet = InternetOpen(kInternetAgent, {std::chrono::seconds(5), std::chrono::seconds(2)});
    // A non-empty baseUrl (ServerUnreachable) replaces the test server's address. The connectivity
    // lambda reads `connected` when the run calls it, which is how NoConnection works. The failure
    // record goes into its own folder, outside the installation snapshot.
    const UpdaterEnvironment environment{baseUrl.empty() ? server.BaseUrl() + "zorbit/" : baseUrl,
                                         install.Path(),
                                         &release.Verifier(),
                                         [this] { return connected; },
                                         failedRecord.Path() + "failed-update",
                                         [](pid_t pid) { zorbit::platform::TerminateProcess(pid); }};
    // With withInternet cleared, the run gets a null handle (NoInternetHandle).
    data.Fill(environment, withInternet ? internet.get() : nullptr);
    // Read from data.updateCfgPath once Fill has set up the data from the environment.
    data.installedVersion = ReadManifestVersion(data.updateCfgPath);
    // Runs to completion on the test thread, so every view callback runs here too; only the
    // stopper thread acts from elsewhere.
    CUpdateRun(data, view).UpdateThreadProc();
  }

  // A process of this installation named like the client.
  void StartClient() {
    client = zorbit::test::StartStandInProcess(install / "ZORBIT");
    ASSERT_GT(client, 0);
  }

  // Empty for InstalledVersionEmpty, whose updatecfg.ini has a blank VERSION.
  std::string Installed() const { return ReadManifestVersion(install / "updatecfg.ini"); }
  // Any leftover name ending in .upg, .sig, .old or .swap, or containing .tmp, counts as staged.
  // The case that deliberately plants data.bin.old compares snapshots instead.
  bool NoStagedFiles() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.Path())) {
      const std::string name = entry.path().string();
      if (name.ends_with(".upg") || name.ends_with(".sig") || name.ends_with(".old") || name.ends_with(".swap") ||
          name.find(".tmp") != std::string::npos)
        return false;
    }
    return true;
  }
  // Every file below the installation but the downloaded manifest, with its content.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.Path())) {
      // Cuts the installation's own path off the front, so the name can be compared with
      // update.ini and passed to install.Read.
      const std::string name = entry.path().string().substr(install.Path().size());
      // Folders and other non-files are recorded as "<not a file>", so a folder created or removed
      // also changes the snapshot.
      if (name != "update.ini") files[name] = entry.is_regular_file() ? install.Read(name) : "<not a file>";
    }
    return files;
  }
  // The failure record is the failed-update file whose path Run passes in the environment.
  bool FailureRecorded() const { return failedRecord.Exists("failed-update"); }

  TempDir install;
  TempDir failedRecord;
  TestRelease release;
  HttpTestServer server;
  RecordingView view;
  UpdateData data;
  std::unique_ptr<CInternetHandle> internet;
  std::string baseUrl;
  bool connected = true;
  bool withInternet = true;
  pid_t client = 0;
  // `before` is the snapshot compared by ExpectUnchanged. verifyOutside is a check an arrange hook
  // leaves for its verify hook. stopper is a thread a hook may start.
  std::map<std::string, std::string> before;
  std::function<void()> verifyOutside;
  std::thread stopper;
};

// arrange and verify may be null. status is the last status text shown. visibleButton is the id of
// the one button expected to be visible, and buttonText is its label. installedAfter is the
// version updatecfg.ini should hold afterwards.
struct RunCase {
  const char* name;
  std::function<void(RunFixture&)> arrange;
  std::string status;
  int visibleButton;
  std::string buttonText;
  std::string installedAfter;
  std::function<void(RunFixture&)> verify;
};

// Texts the run shows for a failed file, a completed run, and the OK and Cancel labels; they are
// compared byte for byte with what the view recorded.
const std::string kFailed = "读取更新文件失败！";
const std::string kComplete = "完成更新！";
const std::string kOk = "确定(&O)";
const std::string kCancel = "取消";

// Checks only the contents of the two installed files, not staging or the failure record.
void ExpectOldFiles(RunFixture& f) {
  EXPECT_EQ(f.install.Read("ZORBIT"), "old client");
  EXPECT_EQ(f.install.Read("data.bin"), "old data");
}

// A failed run leaves every installed file byte-identical, nothing staged,
// and the release recorded as failed.
void ExpectUnchanged(RunFixture& f) {
  // Compares against the snapshot taken before arrange, or the one a case took again inside
  // arrange.
  EXPECT_EQ(f.Snapshot(), f.before);
  EXPECT_TRUE(f.NoStagedFiles());
}
// StopDuringDownload instead expects no record, because a requested stop is not a failed release.
void ExpectUnchangedAndRecorded(RunFixture& f) {
  ExpectUnchanged(f);
  EXPECT_TRUE(f.FailureRecorded());
}
// The requests of a run that ends right after the manifest, fetched before its signature, with no
// listed file downloaded.
const std::vector<std::string> kManifestOnly{"/zorbit/update.ini", "/zorbit/update.ini.sig"};

// The body is the genuine signed data.bin, so only the transport fault set in `response` can make
// the download fail.
void ServeBroken(RunFixture& f, HttpTestResponse response) {
  response.body = f.release.Directory().Read("data.bin");
  f.server.Serve("/zorbit/data.bin", response);
}

const RunCase kRunCases[] = {
    {"AlreadyCurrent", [](RunFixture& f) { f.install.Write("updatecfg.ini", TestRelease::ManifestText(kNew, {})); },
     "您现在用的版本已是最新的！", UpdateView::kCancelButton, kOk, kNew,
     [](RunFixture& f) {
       // An installation already at 1.2 fetches only the manifest and its signature and leaves
       // both files untouched.
       EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly);
       ExpectOldFiles(f);
     }},
    {"NewerWithEmptyList", [](RunFixture& f) { f.release.WriteManifest(kNew, {}); }, kComplete,
     UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) {
       // An empty list still completes; the downloaded manifest is not left in the installation.
       EXPECT_FALSE(f.install.Exists("update.ini"));
       // statuses[2] is the third status, after connecting and reading the version.
       EXPECT_EQ(f.view.version, "zorbit 1.2");
       EXPECT_EQ(f.view.statuses[2], "发现新的版本:zorbit 1.2");
     }},
    {"Complete", nullptr, kComplete, UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) {
       // Expects both files replaced, in list order, with nothing staged left behind.
       EXPECT_EQ(f.install.Read("ZORBIT"), "new client");
       EXPECT_EQ(f.install.Read("data.bin"), std::string(5000, 'n'));
       EXPECT_TRUE(f.NoStagedFiles());
       EXPECT_EQ(f.view.statuses,
                 (std::vector<std::string>{"正在连接到服务器...", "读取版本信息...", "发现新的版本:zorbit 1.2",
                                           "正在下载文件：ZORBIT", "ZORBIT完成更新!", "正在下载文件：data.bin",
                                           "data.bin完成更新!", kComplete}));
       // 5000 bytes: range 0..2, one position per read of at most 2048 bytes.
       EXPECT_EQ(f.view.ranges.back(), std::make_pair(0, 2));
       // For data.bin, 5000 bytes take three reads (2048, 2048, 904). So the last position is 3,
       // one above the range maximum of 5000/2048 = 2. ZORBIT's earlier positions make the count
       // at least 3.
       EXPECT_GE(f.view.positions.size(), 3u);
       EXPECT_EQ(f.view.positions.back(), 3);
     }},
    {"SkinFolderCreated",
     [](RunFixture& f) {
       // A backslash-separated name. The run has to create the Skin folder, and the file is read
       // back with '/'.
       f.release.AddFile("Skin\\kvrWin.smf", "skin", kNew);
       f.release.WriteManifest(kNew, {"Skin\\kvrWin.smf"});
     },
     kComplete, UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) { EXPECT_EQ(f.install.Read("Skin/kvrWin.smf"), "skin"); }},
    {"SecondFileMissing", [](RunFixture& f) { f.server.Serve("/zorbit/data.bin", HttpTestResponse{.status = 404}); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"TamperedFile", [](RunFixture& f) { f.server.ServeText("/zorbit/data.bin", std::string(5000, 'x')); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // Content that differs from the signed bytes is rejected: data.bin keeps its old bytes and
       // nothing staged is left.
       EXPECT_EQ(f.install.Read("data.bin"), "old data");
       EXPECT_TRUE(f.NoStagedFiles());
     }},
    {"UnsignedFile", [](RunFixture& f) { f.server.Serve("/zorbit/data.bin.sig", HttpTestResponse{.status = 404}); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // Without data.bin.sig the file is not accepted.
       EXPECT_EQ(f.install.Read("data.bin"), "old data");
       EXPECT_TRUE(f.NoStagedFiles());
     }},
    {"SignedByAnotherKey",
     [](RunFixture& f) {
       // The signature is made for the right name and release but with a key the verifier does not
       // hold.
       const SecretKey stranger = NewSecretKey();
       f.release.AddFile("data.bin", "evil", kNew, "", "", &stranger);
     },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) {
       // The foreign-key signature is rejected, so data.bin keeps its old bytes.
       EXPECT_EQ(f.install.Read("data.bin"), "old data");
     }},
    {"SignedForOlderRelease", [](RunFixture& f) { f.release.AddFile("data.bin", "old signed", kNew, "", "1.1"); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) {
       // Right key and right name, but signed for release 1.1, so replaying an older release's
       // file is refused.
       EXPECT_EQ(f.install.Read("data.bin"), "old data");
     }},
    {"SignedForAnotherName", [](RunFixture& f) { f.release.AddFile("data.bin", "planted", kNew, "ZORBIT"); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) {
       // Signed with the right key for ZORBIT, so the signature cannot be reused for another
       // listed name.
       EXPECT_EQ(f.install.Read("data.bin"), "old data");
     }},
    {"ServerGoneAfterManifest",
     [](RunFixture& f) {
       // Stops the server once the new-version status appears: the manifest has been accepted, but
       // no listed file has been fetched yet.
       f.view.onStatus = [&f](const std::string& text) {
         if (text.starts_with("发现新的版本")) f.server.Stop();
       };
     },
     "连接服务器失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectOldFiles},
    {"NoConnection", [](RunFixture& f) { f.connected = false; }, "连接服务器失败，请检查网络！",
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_TRUE(f.server.RequestedPaths().empty()); }},
    {"NoInternetHandle", [](RunFixture& f) { f.withInternet = false; }, "连接服务器失败，请检查网络！",
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_TRUE(f.server.RequestedPaths().empty()); }},
    {"ServerUnreachable",
     [](RunFixture& f) {
       // Only this server's address outlives arrange; the object is destroyed before Run, so the
       // run targets an address with no test server behind it.
       HttpTestServer closed;
       f.baseUrl = closed.BaseUrl() + "zorbit/";
     },
     "连接服务器失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectOldFiles},
    {"ManifestMissing", [](RunFixture& f) { f.server.Serve("/zorbit/update.ini", HttpTestResponse{.status = 404}); },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_FALSE(f.install.Exists("update.ini")); }},
    {"InstalledVersionEmpty", [](RunFixture& f) { f.install.Write("updatecfg.ini", "[zorbit]\nVERSION=\n"); },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, "", ExpectOldFiles},
    {"ClientRunningDeclined", [](RunFixture& f) { f.StartClient(); }, "发现新的版本:zorbit 1.2",
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // The run asks once about the running client. The answer stays as the view holds it, so
       // only the manifest is fetched and the client keeps running; kill with signal 0 only checks
       // that the process exists.
       EXPECT_EQ(f.view.questions,
                 std::vector<std::string>{"zorbit已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！"});
       EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly);
       EXPECT_EQ(kill(f.client, 0), 0);
     }},
    {"ClientRunningClosed",
     [](RunFixture& f) {
       f.StartClient();
       f.view.answer = true;
     },
     kComplete, UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) {
       // With the answer true, the termination callback ends the client. It is reaped here, and
       // client is reset so the destructor does not wait on it again.
       ASSERT_EQ(f.view.questions.size(), 1u);
       int status = 0;
       ASSERT_EQ(waitpid(f.client, &status, 0), f.client);
       f.client = 0;
       EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
       EXPECT_EQ(f.install.Read("ZORBIT"), "new client");
     }},
    // Bad input: every refusal or failure keeps the installation whole.
    {"ValueWithParentSegment", [](RunFixture& f) { f.release.WriteManifest(kNew, {"..\\x"}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly); }},
    {"ValueWithLeadingSeparator", [](RunFixture& f) { f.release.WriteManifest(kNew, {"/etc/passwd"}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly); }},
    {"ValueWithDriveLetter", [](RunFixture& f) { f.release.WriteManifest(kNew, {"C:\\x"}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) { EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly); }},
    {"ValueOf300Bytes", [](RunFixture& f) { f.release.WriteManifest(kNew, {std::string(300, 'a')}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) { EXPECT_TRUE(f.NoStagedFiles()); }},
    {"SameFileTwice", [](RunFixture& f) { f.release.WriteManifest(kNew, {"data.bin", "data.bin"}); }, kComplete,
     UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) { EXPECT_EQ(f.install.Read("data.bin"), std::string(5000, 'n')); }},
    {"ServerStalls", [](RunFixture& f) { ServeBroken(f, {.stallAfter = 3000}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) { EXPECT_EQ(f.install.Read("data.bin"), "old data"); }},
    {"ConnectionDropped", [](RunFixture& f) { ServeBroken(f, {.dropAfter = 3000}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, [](RunFixture& f) { EXPECT_EQ(f.install.Read("data.bin"), "old data"); }},
    {"ChunkedWithoutLength", [](RunFixture& f) { ServeBroken(f, {.chunked = true}); }, kComplete,
     UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) {
       // The whole file arrives even though the response uses chunked transfer without
       // Content-Length.
       EXPECT_EQ(f.install.Read("data.bin"), std::string(5000, 'n'));
       // The signed length gives the range even without Content-Length.
       EXPECT_EQ(f.view.ranges.back(), std::make_pair(0, 2));
     }},
    {"StopDuringDownload",
     [](RunFixture& f) {
       // The server stalls after 3000 of the 5000 bytes. On a position report during data.bin, the
       // hook sets the stop flag and aborts the handle so the blocked read returns.
       ServeBroken(f, {.stallAfter = 3000});
       f.view.onPosition = [&f](int) {
         if (f.view.status != "正在下载文件：data.bin") return;
         f.data.stopRequested = true;
         f.internet->Abort();
       };
     },
     "正在下载文件：data.bin", UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // A stop leaves the installation as it was and records no failure.
       ExpectUnchanged(f);
       EXPECT_FALSE(f.FailureRecorded());
     }},
    {"StopWhileTheSignatureArrives",
     [](RunFixture& f) {
       // The signature takes a while; the window asks to stop meanwhile.
       f.server.Serve("/zorbit/data.bin.sig",
                      {.body = f.release.Directory().Read("data.bin.sig"), .trickle = std::chrono::milliseconds(10)});
       // Once ZORBIT is done, a thread sets the stop flag 200 ms later, while data.bin.sig is
       // still trickling in 10 ms steps. The thread is joined in the fixture's destructor.
       f.view.onStatus = [&f](const std::string& text) {
         if (text != "ZORBIT完成更新!") return;
         f.stopper = std::thread([&f] {
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
           f.data.stopRequested = true;
         });
       };
     },
     "ZORBIT完成更新!", UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // data.bin itself is never requested, so the stop takes effect between the signature and
       // the file.
       const auto paths = f.server.RequestedPaths();
       EXPECT_EQ(std::count(paths.begin(), paths.end(), "/zorbit/data.bin"), 0);
       ExpectUnchanged(f);
     }},
    // A hostile server, without the key, can neither damage nor freeze the installation.
    {"NulInListedName",
     [](RunFixture& f) { f.release.WriteManifestText(std::string("[zorbit]\nVERSION=1.2\nFILE1=ZORBIT\0x\n", 38), kNew); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // A NUL inside a listed name is refused before any listed file is fetched.
       ExpectUnchanged(f);
       EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly);
     }},
    {"QueryInListedName", [](RunFixture& f) { f.release.WriteManifest(kNew, {"..?x"}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // A name containing '?' is refused before it can reach a request URL.
       ExpectUnchanged(f);
       EXPECT_EQ(f.server.RequestedPaths(), kManifestOnly);
     }},
    {"ManifestEditedAfterSigning",
     [](RunFixture& f) {
       // The body is replaced with one that lists only ZORBIT, while update.ini.sig still signs
       // the original text.
       f.server.ServeText("/zorbit/update.ini", TestRelease::ManifestText(kNew, {"ZORBIT"}));
     },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectUnchanged},
    {"ManifestUnsigned", [](RunFixture& f) { f.server.Serve("/zorbit/update.ini.sig", {.status = 404}); },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // Without a manifest signature the downloaded manifest is not kept.
       ExpectUnchanged(f);
       EXPECT_FALSE(f.install.Exists("update.ini"));
     }},
    {"ManifestSignatureServerError", [](RunFixture& f) { f.server.Serve("/zorbit/update.ini.sig", {.status = 500}); },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectUnchanged},
    {"ManifestVersionNotTheSignedOne",
     [](RunFixture& f) { f.release.WriteManifestText("[zorbit]\nVERSION=999\n", kNew); }, "读取版本失败！",
     UpdateView::kCancelButton, kCancel, kOld, ExpectUnchanged},
    {"ManifestSignedByStranger",
     [](RunFixture& f) {
       // A manifest and signature that agree on 999 but come from a foreign key.
       const SecretKey stranger = NewSecretKey();
       f.release.WriteManifestText("[zorbit]\nVERSION=999\n", "999", &stranger);
     },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectUnchanged},
    {"ManifestEndless", [](RunFixture& f) { f.server.Serve("/zorbit/update.ini", {.body = "[zorbit]\n", .endless = true}); },
     "读取版本失败！", UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // An endless manifest body ends in a version failure instead of a hang, and is not kept.
       ExpectUnchanged(f);
       EXPECT_FALSE(f.install.Exists("update.ini"));
     }},
    {"FileLongerThanSigned",
     [](RunFixture& f) { f.server.ServeText("/zorbit/data.bin", std::string(5001, 'n')); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"FileShorterThanSignedWithoutLength",
     [](RunFixture& f) { f.server.Serve("/zorbit/data.bin", {.body = std::string(4999, 'n'), .sendContentLength = false}); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"FileEndless", [](RunFixture& f) { f.server.Serve("/zorbit/data.bin", {.body = "nnnn", .endless = true}); },
     kFailed, UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"SignatureEndless",
     [](RunFixture& f) { f.server.Serve("/zorbit/data.bin.sig", {.body = "1.2\n", .endless = true}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"SignatureServerError", [](RunFixture& f) { f.server.Serve("/zorbit/data.bin.sig", {.status = 500}); }, kFailed,
     UpdateView::kCancelButton, kCancel, kOld, ExpectUnchangedAndRecorded},
    {"BogusChunking",
     [](RunFixture& f) {
       // The raw response has a chunk size that is not hexadecimal. This ends as a connection
       // failure, not a file failure.
       f.server.Serve("/zorbit/data.bin",
                      {.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nnnnn\r\n0\r\n\r\n"});
     },
     "连接服务器失败！", UpdateView::kCancelButton, kCancel, kOld, ExpectUnchanged},
    {"RedirectedFile",
     [](RunFixture& f) {
       // The redirect leads to genuine bytes elsewhere; the run completes because the check covers
       // the content, not where it came from.
       f.server.Serve("/zorbit/data.bin", {.status = 302, .location = "/mirror/data.bin"});
       f.server.ServeText("/mirror/data.bin", f.release.Directory().Read("data.bin"));
     },
     kComplete, UpdateView::kOkButton, kOk, kNew,
     [](RunFixture& f) { EXPECT_EQ(f.install.Read("data.bin"), std::string(5000, 'n')); }},
    {"SymlinkedFolder",
     [](RunFixture& f) {
       // Static so the folder outlives arrange and verifyOutside can reach it without a capture.
       static TempDir outside;
       outside.Write("kvrWin.smf", "outside");
       // Skin in the installation is a symlink to a folder outside it, and the listed file would
       // land inside it.
       std::filesystem::create_directory_symlink(outside.Path(), f.install / "Skin");
       // Taken again so that the symlink is part of the expected state.
       f.before = f.Snapshot();
       f.release.AddFile("Skin\\kvrWin.smf", "skin", kNew);
       f.release.WriteManifest(kNew, {"Skin\\kvrWin.smf"});
       f.verifyOutside = [] {
         EXPECT_EQ(outside.Read("kvrWin.smf"), "outside");
         // The outside folder still holds only its one original file.
         EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.Path()), {}), 1);
       };
     },
     kFailed, UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       f.verifyOutside();
       // The symlink itself is kept rather than replaced by a real folder.
       EXPECT_TRUE(std::filesystem::is_symlink(f.install / "Skin"));
     }},
    {"SwapHitsATargetThatCannotBeReplaced",
     [](RunFixture& f) {
       // A folder where the old data file would be kept aside: its rename fails mid-swap.
       f.install.Write("data.bin.old/keep", "x");
       // Taken again with the blocking folder in place, so that folder's survival is part of what
       // is checked.
       f.before = f.Snapshot();
     },
     kFailed, UpdateView::kCancelButton, kCancel, kOld,
     [](RunFixture& f) {
       // Whatever had been swapped in is undone: no staged ZORBIT.upg or update.swap is left, and
       // the failure is recorded.
       EXPECT_EQ(f.Snapshot(), f.before);
       EXPECT_FALSE(f.install.Exists("ZORBIT.upg"));
       EXPECT_FALSE(f.install.Exists("update.swap"));
       EXPECT_TRUE(f.FailureRecorded());
     }},
};

// GoogleTest uses this to print a parameter in failure messages by its case name.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class UpdateRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(UpdateRunTest, EndsWithItsStatusAndButton) {
  const RunCase& c = GetParam();
  RunFixture f;
  // Taken before arrange, so changes a case makes to the installation would show as differences
  // unless it takes the snapshot again.
  f.before = f.Snapshot();
  if (c.arrange) c.arrange(f);
  f.Run();
  EXPECT_EQ(f.view.status, c.status);
  // The visible button's id also indexes the view's button texts.
  EXPECT_EQ(f.view.VisibleButton(), c.visibleButton);
  EXPECT_EQ(f.view.texts[c.visibleButton], c.buttonText);
  EXPECT_EQ(f.Installed(), c.installedAfter);
  if (c.verify) c.verify(f);
}

// Test names come from the case names, which must be unique and valid GoogleTest identifiers.
INSTANTIATE_TEST_SUITE_P(Outcomes, UpdateRunTest, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zorbit::test
