#include "ZORBITUpdateApp.h"

#include "ZORBITUpdateDlg.h"

int CZORBITUpdateApp::Run() {
  // No main window stays behind start-up, so no message loop follows it.
  InitInstance();
  return ExitInstance();
}

bool CZORBITUpdateApp::InitInstance() {
  CZORBITUpdateDlg dlg;
  dlg.DoModal();
  dlg.DestroyWindow();
  return true;
}

int CZORBITUpdateApp::ExitInstance() { return 0; }
