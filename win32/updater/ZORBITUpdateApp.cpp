#include "win32/updater/ZORBITUpdateApp.h"

#include "BuildSettings.h"
#include "core/platform/Connectivity.h"
#include "core/platform/DesktopShortcut.h"
#include "core/platform/ProgramDirectory.h"
#include "core/update/InstallDirectory.h"
#include "core/update/ListedFile.h"
#include "core/update/Manifest.h"
#include "core/ProductNames.h"
#include "core/update/ReleaseSwap.h"
#include "core/updater/UpdateRun.h"
#include "core/platform/ProgramLog.h"
#include "win32/updater/UpdateDialog.h"

namespace zorbit::updater {

int CZORBITUpdateApp::Run() {
  // An update cut short is completed or rolled back before this run reads
  // the installed version.
  if (auto directory = zorbit::update::CInstallDirectory::Open(m_environment.programDirectory))
    zorbit::update::RecoverInterruptedUpdate(*directory, *m_environment.verifier, {zorbit::update::kUpdaterListedValue});

  const std::unique_ptr<zorbit::update::CInternetHandle> internet = zorbit::update::InternetOpen();
  UpdateData data;
  data.Fill(m_environment, internet.get());
  data.installedVersion = zorbit::update::ReadManifestVersion(data.updateCfgPath);
  const std::string clientPath = data.programDirectory + zorbit::kClientProgram;

  CUpdateDialog dialog(m_hInstance);
  dialog.DoModal(data.section + " " + data.installedVersion,
                 {.run =
                      [&data](UpdateView& view) {
                        CUpdateRun run(data, view);
                        run.UpdateThreadProc();
                      },
                  .requestStop =
                      [&data, &internet] {
                        data.stopRequested.store(true);
                        // Cuts a blocking transfer short; every later one fails.
                        if (internet) internet->Abort();
                      },
                  .onOk =
                      [&clientPath] {
                        zorbit::platform::WriteDesktopShortcut(zorbit::kProductDisplayName, clientPath, {});
                        zorbit::platform::StartProgramDetached(clientPath);
                      }});
  // Whatever ended the run, the user is never left without the portal: the
  // installed client comes back unless one is running. After a completed
  // run OK has started the new one.
  if (!data.completed && !zorbit::platform::FindProcessByName(data.section, data.programDirectory))
    zorbit::platform::StartProgramDetached(clientPath);
  return 0;
}

UpdaterEnvironment BuiltInUpdaterEnvironment() {
  const std::string stateDirectory = zorbit::platform::LogDirectory();
  return {zorbit::settings::kUpdateBaseUrl,
          zorbit::platform::GetProgramDirectory(),
          &zorbit::update::CSignatureVerifier::BuiltIn(),
          [] { return zorbit::platform::IsConnectedTo(zorbit::settings::kUpdateBaseUrl); },
          stateDirectory.empty() ? std::string() : stateDirectory + "failed-update",
          // The user agreed to close it; the client has no other way to be asked.
          [](zorbit::platform::ProcessId client) { zorbit::platform::TerminateProcess(client); }};
}

}  // namespace zorbit::updater
