/*
 * Runs one update on the worker thread. It checks the network, opens the program directory,
 * fetches and verifies the manifest, and compares versions. If the server's release is newer, it
 * offers to close a running client, takes the update lock, stages every listed file and swaps the
 * release in. Failures that concern the release itself are recorded through CFailedUpdateRecord,
 * and a completed swap clears that record. Stopped() is checked between steps, and once a stop is
 * requested nothing more is shown.
 */
#include "UpdateRun.h"

#include "UpdateTexts.h"

#include "core/platform/Processes.h"
#include "core/update/FailedUpdate.h"
#include "core/update/ListedFile.h"
#include "core/log/Log.h"
#include "core/update/ReleaseSwap.h"
#include "core/update/SignedManifest.h"
#include "core/update/StagedFile.h"
#include "core/update/VersionRule.h"

namespace zorbit::updater {

namespace {
constexpr char kLog[] = "update";
}  // namespace

using namespace texts;

void CUpdateRun::EndWithFailure(const char* status) {
  // Once the window asked the worker to stop, it is closing: the failure of
  // a cut-short transfer is nobody's news.
  if (Stopped()) return;
  zorbit::log::Error(kLog, std::string("update run ended: ") + status);
  m_view.ShowStatus(status);
  m_view.ShowButton(UpdateView::kOkButton, false);
  m_view.ShowButton(UpdateView::kCancelButton, true);
}

// The release is recorded as failed only when the failure concerns it and the run was not stopped,
// so a cut-short run leaves no record.
void CUpdateRun::EndWithFailedRelease(const char* status) {
  if (Stopped()) return;
  zorbit::update::CFailedUpdateRecord(m_data.failedUpdatePath).Record(m_data.remoteVersion);
  EndWithFailure(status);
}

int CUpdateRun::UpdateThreadProc() {
  m_view.ShowStatus(kConnecting);
  m_view.ShowButton(UpdateView::kCancelButton, true);
  m_view.ShowButton(UpdateView::kOkButton, false);

  // isConnected is tested for emptiness before it is called.
  if (!m_data.internet || !m_data.isConnected || !m_data.isConnected()) {
    EndWithFailure(kNoNetwork);
    return 0;
  }
  if (Stopped()) return 0;

  m_view.ShowStatus(kReadingVersion);
  m_directory = zorbit::update::CInstallDirectory::Open(m_data.programDirectory);
  if (!m_directory) {
    EndWithFailure(kVersionFailed);
    return 0;
  }
  const zorbit::update::ManifestFetch fetch =
      zorbit::update::FetchSignedManifest(*m_data.internet, m_data.manifestUrl, *m_data.verifier, *m_directory,
                                  zorbit::update::kUpdateManifestName, &m_view);
  m_data.lastDownloadResult = fetch.result == zorbit::update::ManifestFetch::Result::kVerified;
  if (fetch.result == zorbit::update::ManifestFetch::Result::kUnreachable) {
    EndWithFailure(kConnectFailed);
    return 0;
  }
  // An empty installed version ends the run here, since IsNewerVersion would call nothing newer
  // than it.
  if (!m_data.lastDownloadResult || m_data.installedVersion.empty()) {
    EndWithFailure(kVersionFailed);
    return 0;
  }
  m_manifest = fetch.manifest;
  m_data.remoteVersion = m_manifest.version;
  // Example: a remote "1.10" against an installed "1.9" reads as 1.1 against 1.9, so the installed
  // release is reported current.
  if (!zorbit::update::IsNewerVersion(m_data.remoteVersion, m_data.installedVersion)) {
    zorbit::log::Info(kLog, "release " + m_data.installedVersion + " is current (the server offers " +
                                m_data.remoteVersion + ")");
    m_view.ShowStatus(kAlreadyCurrent);
    m_view.ShowButton(UpdateView::kOkButton, false);
    m_view.ShowButton(UpdateView::kCancelButton, true);
    m_view.SetButtonText(UpdateView::kCancelButton, kOkText);
    return 0;
  }
  m_view.ShowStatus(NewVersion(m_data.section, m_data.remoteVersion));
  if (Stopped()) return 0;
  RunUpdate();
  return 0;
}

void CUpdateRun::RunUpdate() {
  if (const auto client = FindRunningClient()) {
    // Any answer but OK ends the run with the new-version text still shown.
    if (!m_view.AskOkCancel(ClientRunning(m_data.section)) || Stopped()) {
      zorbit::log::Info(kLog, "the running client stays; release " + m_data.remoteVersion + " is not installed");
      return;
    }
    zorbit::log::Info(kLog, "closing the running client, pid " + std::to_string(*client));
    // With no closeClient set, the run goes on without closing the client.
    if (m_data.closeClient) m_data.closeClient(*client);
  }
  // One update at a time per installation, and none while a client's
  // start-up is mending an interrupted one.
  if (!zorbit::update::LockForUpdate(*m_directory)) {
    zorbit::log::Error(kLog, "another process is updating " + m_data.programDirectory);
    EndWithFailure(kFileFailed);
    return;
  }
  // StageAll shows its own failures and abandons its staging, so false here simply ends the run.
  if (!StageAll()) return;

  // The updater's own listed value stays staged instead of being swapped in.
  const zorbit::update::SwapOptions options{zorbit::update::kUpdaterListedValue};
  if (!zorbit::update::SwapInRelease(*m_directory, m_data.remoteVersion, m_manifest.files, options)) {
    EndWithFailedRelease(kFileFailed);
    return;
  }
  // completed is set before the view changes; the window reads it only once the worker has ended.
  m_data.completed = true;
  zorbit::update::CFailedUpdateRecord(m_data.failedUpdatePath).Clear();
  m_view.ShowVersion(m_data.section + " " + m_data.remoteVersion);
  m_view.ShowStatus(kRunComplete);
  // OK has its text before it shows: the window never shows it half set.
  m_view.SetButtonText(UpdateView::kOkButton, kOkText);
  m_view.ShowButton(UpdateView::kOkButton, true);
  m_view.ShowButton(UpdateView::kCancelButton, false);
}

bool CUpdateRun::StageAll() {
  // The staging record is written before any file is fetched, so an interrupted run can be cleared
  // at the next start.
  if (!zorbit::update::BeginStaging(*m_directory, m_data.remoteVersion, m_manifest.files)) {
    EndWithFailedRelease(kFileFailed);
    return false;
  }
  zorbit::update::CEarlyFlush flush(*m_directory);
  for (const std::string& value : m_manifest.files) {
    if (Stopped() || !UpdateListedFile(value, flush)) {
      // Flushes already started are waited for before the staged files are removed.
      flush.Wait();
      zorbit::update::AbandonStaging(*m_directory, m_manifest.files);
      return false;
    }
  }
  flush.Wait();
  // A stop that arrives during the final wait still abandons the whole staging.
  if (!Stopped()) return true;
  zorbit::update::AbandonStaging(*m_directory, m_manifest.files);
  return false;
}

bool CUpdateRun::UpdateListedFile(const std::string& value, zorbit::update::CEarlyFlush& flush) {
  const auto file = zorbit::update::ResolveListedFile(m_data.programDirectory, m_data.baseUrl, value);
  if (!file) {
    zorbit::log::Error(kLog, "the listed value \"" + value + "\" is refused");
    EndWithFailedRelease(kFileFailed);
    return false;
  }
  // The signature first: it says how long the file is, so the download has
  // a bound before its first byte.
  std::string signatureUrl = file->url + zorbit::update::kSignatureSuffix;
  zorbit::update::RequestHandle request = zorbit::update::OpenUrl(*m_data.internet, signatureUrl);
  if (!request) {
    EndWithFailure(kConnectFailed);
    return false;
  }
  const auto signature = zorbit::update::ReceiveSignature(*request, signatureUrl);
  if (Stopped()) return false;
  // The signature must name the release the manifest announced; a file signed for any other
  // release fails the release.
  if (!signature || signature->release != m_data.remoteVersion) {
    zorbit::log::Error(kLog, value + ": " + (signature ? "signed for release " + signature->release : "no usable signature"));
    EndWithFailedRelease(kFileFailed);
    return false;
  }
  // A fresh copy, since OpenUrl may rewrite its argument to the canonical form.
  std::string url = file->url;
  request = zorbit::update::OpenUrl(*m_data.internet, url);
  if (!request) {
    EndWithFailure(kConnectFailed);
    return false;
  }
  m_view.ShowStatus(Downloading(value));
  m_data.lastDownloadResult =
      zorbit::update::StageListedFile(*request, *m_directory, *file, *signature, *m_data.verifier, &m_view);
  // The request is released before the stop check, so it is closed on every path.
  request.reset();
  if (Stopped()) return false;
  if (!m_data.lastDownloadResult) {
    EndWithFailedRelease(kFileFailed);
    return false;
  }
  const std::string staged = zorbit::update::StagedPathOf(file->relativePath);
  // Syncing of this file and its signature starts now, while the next file downloads; StageAll
  // waits for it.
  flush.Start({staged, zorbit::update::SignaturePathOf(staged)});
  m_view.ShowStatus(FileDone(value));
  return true;
}

std::optional<zorbit::platform::ProcessId> CUpdateRun::FindRunningClient() const {
  // The running client is looked up by the section name within the program directory.
  return zorbit::platform::FindProcessByName(m_data.section, m_data.programDirectory);
}

}  // namespace zorbit::updater
