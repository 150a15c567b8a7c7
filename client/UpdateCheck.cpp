#include <sys/stat.h>

#include "ZORBITApp.h"
#include "platform/RunningProcess.h"
#include "update/Internet.h"
#include "update/ListedFile.h"
#include "update/Manifest.h"
#include "update/SignatureVerifier.h"
#include "update/StagedFile.h"
#include "update/VersionRule.h"

namespace {
// The name the updater is listed under in a release, which its signature binds.
constexpr char kUpdaterListedValue[] = "ZORBITUpdate";
constexpr int kConnectivityWaits = 10;
constexpr std::chrono::milliseconds kConnectivityWait{10000};

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}
}  // namespace

bool CZORBITApp::InstallStagedUpdater(std::string stagedPath) {
  if (!stagedPath.ends_with(zorbit::kStagedSuffix) || !FileExists(stagedPath)) return true;
  const std::string updaterPath = stagedPath.substr(0, stagedPath.size() - 4);
  const zorbit::StagedFileCheck check{&zorbit::CSignatureVerifier::BuiltIn(), kUpdaterListedValue, std::nullopt};
  // A staged file that fails is deleted, whatever else holds the swap back.
  if (!zorbit::CheckStagedFile(updaterPath, check)) return true;
  // Only an installed updater that is not running is replaced; otherwise the
  // staged file waits for a later start.
  if (!FileExists(updaterPath) || zorbit::platform::FindProcessByExecutable(updaterPath)) return true;
  zorbit::ReplaceWithStagedFile(updaterPath);
  return true;
}

int CZORBITApp::CheckForUpdate() {
  if (!m_hInternet) return -1;

  bool connected = m_updateCheckEnvironment.isConnected();
  for (int wait = 0; !connected && wait < kConnectivityWaits; ++wait) {
    m_updateCheckEnvironment.sleep(kConnectivityWait);
    connected = m_updateCheckEnvironment.isConnected();
  }
  if (!connected) return -1;

  zorbit::RequestHandle request = zorbit::OpenUrl(*m_hInternet, m_strUpdateIniUrl);
  if (!request) return 1;
  m_bManifestLoaded = zorbit::DownloadToFile(*request, m_strUpdateIniPath) ? 1 : 0;
  request.reset();
  if (!m_bManifestLoaded) return 1;

  m_strServerVersion = zorbit::ReadManifestVersion(m_strUpdateIniPath);
  if (m_strInstalledVersion.empty()) return 1;
  return zorbit::IsNewerVersion(m_strServerVersion, m_strInstalledVersion) ? 0 : 1;
}
