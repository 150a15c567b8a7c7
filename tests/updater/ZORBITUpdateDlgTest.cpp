/*
 * Drives the real update window modally inside an offscreen Qt application, against a loopback
 * server, a fresh installation and a HOME set to a temporary folder, so the desktop entry lands
 * there. While the window's modal loop runs, a QTimer calls a step function every 5 ms. Each step
 * finds labels, buttons and the progress bar by object name, and clicks once the expected state
 * appears, which ends the loop. The tests cover the first view before any traffic, a completed
 * run, an already-current installation, cancelling a stalled download, and the question about a
 * running client.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "TestRelease.h"
#include "support/HttpTestServer.h"
#include "support/StandInProcess.h"
#include "support/TempDir.h"
#include "core/update/Manifest.h"
#include "core/updater/UpdateTexts.h"
#include "updater/ZORBITUpdateDlg.h"


#include "support/OffscreenApplication.h"

namespace zorbit::test {
using namespace zorbit::updater;
using namespace zorbit::update;
namespace {

// Each script writes a marker file beside itself, so a test can tell whether the new client
// (client-started) or the old one (old-client-started) was launched.
constexpr char kClientScript[] = "#!/bin/sh\necho started > \"$(dirname \"$0\")/client-started\"\n";
constexpr char kOldClientScript[] = "#!/bin/sh\necho started > \"$(dirname \"$0\")/old-client-started\"\n";

// The window run modally in this process, against a loopback server and an
// installation of its own; the desktop folder lies in a home of its own.
class UpdateDlgTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { zorbit::test::EnsureOffscreenApplication(); }

  void SetUp() override {
    // Per test, so the desktop entry and any configuration go under the test's own home.
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    install.Write("ZORBIT", kOldClientScript);
    std::filesystem::permissions(install / "ZORBIT", std::filesystem::perms(0755));
    install.Write("data.bin", "old data");
    install.Write("updatecfg.ini", TestRelease::ManifestText("1.0", {}));
    release.AddFile("ZORBIT", kClientScript, "1.2");
    // At 300000 bytes, data.bin takes 147 reads of at most 2048 bytes.
    release.AddFile("data.bin", std::string(300000, 'n'), "1.2");
    release.WriteManifest("1.2", {"ZORBIT", "data.bin"});
    server.ServeDirectory("/zorbit/", release.Directory().Path());
  }

  UpdaterEnvironment Environment() {
    return {server.BaseUrl() + "zorbit/", install.Path(), &release.Verifier(), [this] { return connected; }};
  }

  // Runs the window modally; `step` is called every few milliseconds until
  // the window has ended.
  void RunModal(CZORBITUpdateDlg& dlg, std::function<void(CZORBITUpdateDlg&)> step, bool initialised = false) {
    // The timer is started before the modal loop, which blocks until the window ends. With
    // initialised set, exec() is called directly, for a window whose OnInitDialog the test has
    // already called.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { step(dlg); });
    timer.start(5);
    if (initialised) dlg.exec();
    else dlg.DoModal();
  }

  static QString Status(CZORBITUpdateDlg& dlg) { return dlg.findChild<QLabel*>("status")->text(); }
  static QPushButton* Button(CZORBITUpdateDlg& dlg, int id) {
    // Ids 1 and 2 map to the object names button1 and button2.
    return dlg.findChild<QPushButton*>(id == 1 ? "button1" : "button2");
  }

  TempDir home;
  TempDir install;
  TestRelease release;
  HttpTestServer server;
  bool connected = true;
};

TEST_F(UpdateDlgTest, ShowsTheTemplateAndTheInstalledVersionBeforeAnyTraffic) {
  install.Write("updatecfg.ini", TestRelease::ManifestText("2.5", {}));
  // With no connection, the run has to end on the no-network text without a single request.
  connected = false;
  CZORBITUpdateDlg dlg(Environment());
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("更新筑标讯"));
  EXPECT_EQ(Status(dlg), QString::fromUtf8("正在检查可用的更新..."));
  EXPECT_EQ(Button(dlg, 1)->text(), QString::fromUtf8("取消"));
  EXPECT_FALSE(Button(dlg, 2)->isVisibleTo(&dlg));
  EXPECT_TRUE(Button(dlg, 1)->isVisibleTo(&dlg));
  // After initialisation the version label shows the installed 2.5, and the two buttons swap
  // visibility.
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.findChild<QLabel*>("version")->text(), QString::fromUtf8("zorbit 2.5"));
  EXPECT_FALSE(Button(dlg, 1)->isVisibleTo(&dlg));
  EXPECT_TRUE(Button(dlg, 2)->isVisibleTo(&dlg));
  RunModal(dlg, [](CZORBITUpdateDlg& d) {
    if (Status(d) == QString::fromUtf8(texts::kNoNetwork)) Button(d, 2)->click();
  }, true);
  EXPECT_TRUE(server.RequestedPaths().empty());
}

TEST_F(UpdateDlgTest, OkAfterACompletedRunWritesTheShortcutAndStartsTheClient) {
  CZORBITUpdateDlg dlg(Environment());
  bool sawOk = false;
  RunModal(dlg, [&](CZORBITUpdateDlg& d) {
    // The end state: OK shown, Cancel hidden (never reached, sawOk stays false).
    if (Status(d) != QString::fromUtf8(texts::kRunComplete) || !Button(d, 1)->isVisible() || Button(d, 2)->isVisible()) return;
    sawOk = true;
    // The last file's 147 reads passed its maximum of 146: the bar is full.
    const auto* progress = d.findChild<QProgressBar*>("progress");
    // 300000/2048 = 146 as the maximum; the 147th read would pass it, and the value matches the
    // maximum.
    EXPECT_EQ(progress->maximum(), 300000 / 2048);
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(Button(d, 1)->text(), QString::fromUtf8(texts::kOkText));
    EXPECT_EQ(d.findChild<QLabel*>("version")->text(), QString::fromUtf8("zorbit 1.2"));
    Button(d, 1)->click();
  });
  ASSERT_TRUE(sawOk);
  EXPECT_EQ(ReadManifestVersion(install / "updatecfg.ini"), "1.2");
  const std::string entry = home.Read("Desktop/筑标讯.desktop");
  // The Exec line quotes the client's full path.
  EXPECT_NE(entry.find("Exec=\"" + install / "ZORBIT" + "\"\n"), std::string::npos) << entry;
  // Waits up to five seconds (500 × 10 ms) for the started client's marker.
  for (int i = 0; i < 500 && !install.Exists("client-started"); ++i) usleep(10000);
  EXPECT_TRUE(install.Exists("client-started"));
}

TEST_F(UpdateDlgTest, AlreadyCurrentClosesWithoutShortcutOrClient) {
  install.Write("updatecfg.ini", TestRelease::ManifestText("1.2", {}));
  CZORBITUpdateDlg dlg(Environment());
  RunModal(dlg, [](CZORBITUpdateDlg& d) {
    // Waits until button 2 reads OK, the end state for an already-current installation.
    if (Button(d, 2)->text() != QString::fromUtf8(texts::kOkText)) return;
    EXPECT_FALSE(Button(d, 1)->isVisible());
    EXPECT_EQ(Status(d), QString::fromUtf8(texts::kAlreadyCurrent));
    Button(d, 2)->click();
  });
  EXPECT_FALSE(home.Exists("Desktop/筑标讯.desktop"));
  // Gives a wrongly started client 200 ms to leave its marker before checking.
  usleep(200000);
  EXPECT_FALSE(install.Exists("client-started"));
}

// Cancel and the close box during a stalled download: the window ends
// within a second and the installation stays whole.
class UpdateDlgCancelTest : public UpdateDlgTest, public testing::WithParamInterface<bool> {};

TEST_P(UpdateDlgCancelTest, StopsTheDownloadAndKeepsTheInstallation) {
  const bool closeBox = GetParam();
  // The stall after 100000 bytes keeps the data.bin download open until the window stops it.
  server.Serve("/zorbit/data.bin", HttpTestResponse{.body = std::string(300000, 'n'), .stallAfter = 100000});
  CZORBITUpdateDlg dlg(Environment());
  QElapsedTimer sinceCancel;
  RunModal(dlg, [&](CZORBITUpdateDlg& d) {
    const auto* progress = d.findChild<QProgressBar*>("progress");
    // Acts once, at least 10 progress steps into data.bin; a started sinceCancel prevents a second
    // click or close.
    if (sinceCancel.isValid() || Status(d) != QString::fromStdString(texts::Downloading("data.bin")) || progress->value() < 10)
      return;
    sinceCancel.start();
    if (closeBox) d.close();
    else Button(d, 2)->click();
  });
  ASSERT_TRUE(sinceCancel.isValid());
  // The window has to end within a second of the click or close.
  EXPECT_LT(sinceCancel.elapsed(), 1000);
  // Nothing of the release went in: files are staged whole before any swap.
  EXPECT_EQ(install.Read("ZORBIT"), kOldClientScript);
  EXPECT_EQ(install.Read("data.bin"), "old data");
  EXPECT_EQ(ReadManifestVersion(install / "updatecfg.ini"), "1.0");
  EXPECT_FALSE(home.Exists("Desktop/筑标讯.desktop"));
  // The user is not left without the portal: the installed client comes back.
  for (int wait = 0; wait < 100 && !install.Exists("old-client-started"); ++wait) usleep(20000);
  EXPECT_TRUE(install.Exists("old-client-started"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, UpdateDlgCancelTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "CloseBox" : "Cancel"; });

TEST_F(UpdateDlgTest, AsksAboutARunningClientOnTopOfEverything) {
  const pid_t client = zorbit::test::StartStandInProcess(install / "ZORBIT");
  ASSERT_GT(client, 0);

  CZORBITUpdateDlg dlg(Environment());
  bool asked = false;
  RunModal(dlg, [&](CZORBITUpdateDlg& d) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      asked = true;
      // The question box must stay on top of other windows; clicking Cancel declines it.
      EXPECT_EQ(box->windowTitle(), "ZORBITUpdate");
      EXPECT_EQ(box->text(), QString::fromStdString(texts::ClientRunning("zorbit")));
      EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
      box->button(QMessageBox::Cancel)->click();
      return;
    }
    // After declining, the new-version status stays, with button 2 labelled Cancel.
    if (asked && Button(d, 2)->isVisible()) {
      EXPECT_EQ(Status(d), QString::fromStdString(texts::NewVersion("zorbit", "1.2")));
      EXPECT_EQ(Button(d, 2)->text(), QString::fromUtf8("取消"));
      Button(d, 2)->click();
    }
  });
  EXPECT_TRUE(asked);
  // The client survived the declined question, then is killed and reaped here.
  EXPECT_EQ(kill(client, 0), 0);
  kill(client, SIGKILL);
  waitpid(client, nullptr, 0);
  EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/zorbit/update.ini", "/zorbit/update.ini.sig"}));
}

}  // namespace
}  // namespace zorbit::test
