#include "ZORBITUpdateApp.h"

#include "ZORBITUpdateDlg.h"
#include "core/update/InstallDirectory.h"
#include "core/update/ListedFile.h"
#include "core/update/ReleaseSwap.h"

namespace zorbit::updater {

int CZORBITUpdateApp::Run() {
  // No main window stays behind start-up, so no message loop follows it.
  InitInstance();
  return ExitInstance();
}

bool CZORBITUpdateApp::InitInstance() {
  const UpdaterEnvironment environment = BuiltInUpdaterEnvironment();
  // An update cut short is completed or rolled back before this run reads
  // the installed version.
  if (auto directory = zorbit::update::CInstallDirectory::Open(environment.programDirectory))
    zorbit::update::RecoverInterruptedUpdate(*directory, *environment.verifier, {zorbit::update::kUpdaterListedValue});
  CZORBITUpdateDlg dlg(environment);
  dlg.DoModal();
  dlg.StopWorkerAndCloseTransfer();
  return true;
}

int CZORBITUpdateApp::ExitInstance() { return 0; }

}  // namespace zorbit::updater
