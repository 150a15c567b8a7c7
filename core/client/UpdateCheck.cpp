/*
 * Implements the client's start-up update steps. LocateInstallation must run first: it builds the
 * manifest URL and the local paths by plain concatenation, so both arguments need their trailing
 * separator. RecoverInterruptedUpdate and InstallStagedUpdater work on the program directory
 * through CInstallDirectory and do nothing without a verifier. CheckForUpdate waits for the
 * network, fetches the signed manifest under a deadline, compares versions and consults the
 * failed-update record. Whenever the directory cannot be opened or no verifier is set, the check
 * answers 1, running as installed.
 */
#include "UpdateCheck.h"

#include "core/platform/Processes.h"
#include "core/update/FailedUpdate.h"
#include "core/update/InstallDirectory.h"
#include "core/update/ListedFile.h"
#include "core/log/Log.h"
#include "core/update/Manifest.h"
#include "core/update/ReleaseSwap.h"
#include "core/update/SignedManifest.h"
#include "core/update/StagedFile.h"
#include "core/update/VersionRule.h"

namespace zorbit::client {

namespace {
constexpr char kLog[] = "update";
// Up to ten waits of ten seconds each, so the check gives up about 100 s after the first failed
// probe.
constexpr int kConnectivityWaits = 10;
constexpr std::chrono::milliseconds kConnectivityWait{10000};
}  // namespace

void CClientUpdate::LocateInstallation(const std::string& programDirectory, const std::string& baseUrl) {
  m_strBaseUrl = baseUrl;
  m_strUpdateIniUrl = m_strBaseUrl + zorbit::update::kUpdateManifestName;
  m_strProgramDir = programDirectory;
  m_strUpdateIniPath = m_strProgramDir + zorbit::update::kUpdateManifestName;
  m_strUpdateCfgPath = m_strProgramDir + zorbit::update::kInstalledManifestName;
}

void CClientUpdate::RecoverInterruptedUpdate() {
  auto directory = zorbit::update::CInstallDirectory::Open(m_strProgramDir);
  if (!directory || !m_updateCheckEnvironment.verifier) return;
  zorbit::update::RecoverInterruptedUpdate(*directory, *m_updateCheckEnvironment.verifier, {zorbit::update::kUpdaterListedValue});
}

bool CClientUpdate::InstallStagedUpdater(std::string stagedPath) {
  std::string_view staged = stagedPath;
  // Only a file directly named within the program directory and ending in kStagedSuffix is
  // handled; for the program directory plus "X" plus the suffix, stagedName is "X" plus the suffix
  // and updater is "X".
  if (!staged.starts_with(m_strProgramDir) || !staged.ends_with(zorbit::update::kStagedSuffix)) return true;
  // starts_with was checked above, so this removal stays in range.
  staged.remove_prefix(m_strProgramDir.size());
  const std::string stagedName(staged);
  const std::string updater(staged.substr(0, staged.size() - std::string_view(zorbit::update::kStagedSuffix).size()));
  auto directory = zorbit::update::CInstallDirectory::Open(m_strProgramDir);
  if (!directory || !directory->Exists(stagedName)) return true;
  // Only the updater of the installed release goes in: an older signed one
  // would roll the updater back.
  const std::string signature = zorbit::update::SignaturePathOf(stagedName);
  if (!m_updateCheckEnvironment.verifier ||
      !zorbit::update::StagedContentVerifies(*directory, stagedName, signature, zorbit::update::kUpdaterListedValue,
                                     m_strInstalledVersion, *m_updateCheckEnvironment.verifier)) {
    zorbit::log::Warning(kLog, "removing a staged updater that is not of the installed release " + m_strInstalledVersion);
    zorbit::update::RemoveStaged(*directory, updater);
    return true;
  }
  // Only an installed updater that is not running is replaced; otherwise the
  // staged file waits for a later start.
  if (!directory->Exists(updater) || zorbit::platform::FindProcessByExecutable(directory->PathOf(updater))) return true;
  // A failed rename leaves the staged file and its signature for a later start; the signature goes
  // only after the swap succeeded.
  if (directory->Rename(stagedName, updater)) {
    directory->Remove(signature);
    zorbit::log::Info(kLog, "swapped in the staged updater of release " + m_strInstalledVersion);
  }
  return true;
}

int CClientUpdate::CheckForUpdate() {
  // With no internet handle the check answers as if there were no network.
  if (!m_hInternet) return -1;

  // The first probe is made at once, before any wait.
  bool connected = m_updateCheckEnvironment.isConnected();
  for (int wait = 0; !connected && wait < kConnectivityWaits; ++wait) {
    m_updateCheckEnvironment.sleep(kConnectivityWait);
    connected = m_updateCheckEnvironment.isConnected();
  }
  if (!connected) {
    zorbit::log::Warning(kLog, "no network connection for the update check");
    return -1;
  }

  auto directory = zorbit::update::CInstallDirectory::Open(m_strProgramDir);
  // A missing directory or verifier is not a network failure, so the client runs as installed
  // instead.
  if (!directory || !m_updateCheckEnvironment.verifier) return 1;
  // The window must not wait on a slow or hostile server for longer than this.
  m_hInternet->SetDeadline(zorbit::update::CInternetHandle::Clock::now() + m_updateCheckEnvironment.transferBound);
  const zorbit::update::ManifestFetch fetch = zorbit::update::FetchSignedManifest(
      *m_hInternet, m_strUpdateIniUrl, *m_updateCheckEnvironment.verifier, *directory, zorbit::update::kUpdateManifestName);
  m_hInternet->SetDeadline(zorbit::update::CInternetHandle::Clock::time_point::max());
  // Any fetch result other than kVerified, such as one that failed its signature check, leaves no
  // manifest loaded.
  m_bManifestLoaded = fetch.result == zorbit::update::ManifestFetch::Result::kVerified ? 1 : 0;
  if (!m_bManifestLoaded) return 1;

  m_strServerVersion = fetch.manifest.version;
  // With no known installed version the client never hands over, whatever the server offers.
  if (m_strInstalledVersion.empty()) return 1;
  // An equal or older server version, as IsNewerVersion judges it, keeps the installed release.
  if (!zorbit::update::IsNewerVersion(m_strServerVersion, m_strInstalledVersion)) return 1;
  const zorbit::update::CFailedUpdateRecord failed(m_updateCheckEnvironment.failedUpdatePath);
  if (failed.HoldsBack(m_strServerVersion)) {
    zorbit::log::Info(kLog, "release " + m_strServerVersion + " failed to install lately; not handing over for it");
    return 1;
  }
  failed.Clear();  // another release: the one that failed is no longer offered
  return 0;
}

}  // namespace zorbit::client
