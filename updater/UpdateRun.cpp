/*
 * Runs one update on the worker thread. It checks connectivity, downloads the remote manifest to
 * the local update.ini and compares its version with the installed one. When the remote version is
 * newer, it closes a running client and updates each listed file in manifest order. Each file is
 * downloaded to its staged name, its signature is fetched beside it, and InstallStagedFile checks
 * and swaps it in; the first failing file ends the run. Stopped is polled between steps so that a
 * closing window cuts the run short.
 */
#include "UpdateRun.h"

#include <cstdio>

#include "platform/RunningProcess.h"
#include "update/ListedFile.h"
#include "update/Manifest.h"
#include "update/StagedFile.h"
#include "update/VersionRule.h"

namespace {
// These are status and button texts. kNewVersion and kDownloading are followed by a version or
// value, kFileDone follows a value, and kClientRunning follows the section name.
constexpr char kConnecting[] = "正在连接到服务器...";
constexpr char kNoNetwork[] = "连接服务器失败，请检查网络！";
constexpr char kReadingVersion[] = "读取版本信息...";
constexpr char kConnectFailed[] = "连接服务器失败！";
constexpr char kVersionFailed[] = "读取版本失败！";
constexpr char kAlreadyCurrent[] = "您现在用的版本已是最新的！";
constexpr char kNewVersion[] = "发现新的版本:";
constexpr char kDownloading[] = "正在下载文件：";
constexpr char kFileFailed[] = "读取更新文件失败！";
constexpr char kFileDone[] = "完成更新!";
constexpr char kRunComplete[] = "完成更新！";
constexpr char kOkText[] = "确定(&O)";
constexpr char kClientRunning[] = "已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！";
}  // namespace

void CUpdateRun::EndWithFailure(const char* status) {
  // Once the window asked the worker to stop, it is closing: the failure of
  // a cut-short transfer is nobody's news.
  if (Stopped()) return;
  m_view.ShowStatus(status);
  // After a failure, Cancel is the only visible button.
  m_view.ShowButton(UpdateView::kOkButton, false);
  m_view.ShowButton(UpdateView::kCancelButton, true);
}

int CUpdateRun::UpdateThreadProc() {
  m_view.ShowStatus(kConnecting);
  m_view.ShowButton(UpdateView::kCancelButton, true);
  m_view.ShowButton(UpdateView::kOkButton, false);

  // A missing handle or connectivity check counts as no network, so later steps never dereference
  // a null handle.
  if (!m_data.internet || !m_data.isConnected || !m_data.isConnected()) {
    EndWithFailure(kNoNetwork);
    return 0;
  }
  if (Stopped()) return 0;

  m_view.ShowStatus(kReadingVersion);
  zorbit::RequestHandle request = zorbit::OpenUrl(*m_data.internet, m_data.manifestUrl);
  if (!request) {
    EndWithFailure(kConnectFailed);
    return 0;
  }
  // The manifest is written straight to update.ini. It becomes the installed manifest only through
  // the rename at the end of a full run.
  m_data.lastDownloadResult = zorbit::DownloadToFile(*request, m_data.updateIniPath, &m_view);
  // The manifest request is released before any later step opens another.
  request.reset();
  if (!m_data.lastDownloadResult) {
    EndWithFailure(kVersionFailed);
    return 0;
  }

  m_data.remoteVersion = zorbit::ReadManifestVersion(m_data.updateIniPath);
  if (m_data.installedVersion.empty()) {
    EndWithFailure(kVersionFailed);
    return 0;
  }
  // A remote version that is not newer ends the run here. Cancel stays as the only button,
  // relabelled with the OK text.
  if (!zorbit::IsNewerVersion(m_data.remoteVersion, m_data.installedVersion)) {
    m_view.ShowStatus(kAlreadyCurrent);
    m_view.ShowButton(UpdateView::kOkButton, false);
    m_view.ShowButton(UpdateView::kCancelButton, true);
    m_view.SetButtonText(UpdateView::kCancelButton, kOkText);
    return 0;
  }
  // With section zorbit and remote VERSION 1.2, the new-version text is followed by "zorbit 1.2".
  m_view.ShowStatus(kNewVersion + m_data.section + " " + m_data.remoteVersion);
  if (Stopped()) return 0;
  RunUpdate();
  return 0;
}

void CUpdateRun::RunUpdate() {
  if (const auto client = FindRunningClient()) {
    // Any answer but OK ends the run with the new-version text still shown.
    if (!m_view.AskOkCancel(m_data.section + kClientRunning) || Stopped()) return;
    // The run does not wait for the client to end.
    zorbit::platform::TerminateProcess(*client);
  }

  // The list comes from the freshly downloaded manifest. An empty list goes straight on to the
  // rename.
  for (const std::string& value : zorbit::ReadManifestFileList(m_data.updateIniPath)) {
    if (Stopped() || !UpdateListedFile(value)) return;
  }
  if (Stopped()) return;

  // One rename replaces the installed manifest, so it always names either
  // the old release or, once every file went through, the new one.
  std::rename(m_data.updateIniPath.c_str(), m_data.updateCfgPath.c_str());

  // The run ends with the new version shown and a visible OK button, while Cancel is hidden.
  m_view.ShowVersion(m_data.section + " " + m_data.remoteVersion);
  m_view.ShowStatus(kRunComplete);
  m_view.ShowButton(UpdateView::kOkButton, true);
  m_view.ShowButton(UpdateView::kCancelButton, false);
  m_view.SetButtonText(UpdateView::kOkButton, kOkText);
}

bool CUpdateRun::UpdateListedFile(const std::string& value) {
  // A value that is drive-lettered, starts with a separator or contains a ".." segment fails the
  // whole run before anything is downloaded for it.
  const auto file = zorbit::ResolveListedFile(m_data.programDirectory, m_data.baseUrl, value);
  if (!file) {
    EndWithFailure(kFileFailed);
    return false;
  }
  // The request gets a local copy of the URL. The signature URL is built separately from
  // file->url.
  std::string url = file->url;
  zorbit::RequestHandle request = zorbit::OpenUrl(*m_data.internet, url);
  if (!request) {
    EndWithFailure(kConnectFailed);
    return false;
  }
  m_view.ShowStatus(kDownloading + value);
  // The body goes to the staged .upg path and never directly onto the target.
  m_data.lastDownloadResult = zorbit::DownloadToFile(*request, file->stagedPath, &m_view);
  request.reset();
  if (!m_data.lastDownloadResult) {
    EndWithFailure(kFileFailed);
    return false;
  }
  if (Stopped()) return false;

  // Without its signature the staged file fails the check below and is removed.
  DownloadSignature(*file);
  if (Stopped()) return false;
  // The check binds the value exactly as listed and the remote VERSION, so a signature made for
  // another file or another release fails.
  const zorbit::StagedFileCheck check{m_data.verifier, value, m_data.remoteVersion};
  if (!zorbit::InstallStagedFile(file->targetPath, check)) {
    EndWithFailure(kFileFailed);
    return false;
  }
  m_view.ShowStatus(value + kFileDone);
  return true;
}

bool CUpdateRun::DownloadSignature(const zorbit::ListedFile& file) {
  const std::string signaturePath = zorbit::SignaturePathOf(file.stagedPath);
  // For a listed Skin\kvrWin.smf, the signature URL is the base URL followed by
  // Skin/kvrWin.smf.sig, and the local path is the target followed by .upg.sig.
  std::string url = file.url + zorbit::kSignatureSuffix;
  zorbit::RequestHandle request = zorbit::OpenUrl(*m_data.internet, url);
  const bool stored = request && zorbit::DownloadToFile(*request, signaturePath);
  // A failed or partly written signature download is deleted, so no .sig file from this attempt
  // stays beside the staged file.
  if (!stored) std::remove(signaturePath.c_str());
  return stored;
}

std::optional<pid_t> CUpdateRun::FindRunningClient() const {
  // The search uses the product section, the same word that names the client's process, together
  // with the program directory.
  return zorbit::platform::FindProcessByName(m_data.section, m_data.programDirectory);
}
