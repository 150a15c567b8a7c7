#include "ZORBITApp.h"

// Stand-in until the update check lands: no staged updater is swapped in and
// the client always runs as installed.
bool CZORBITApp::InstallStagedUpdater(std::string) { return true; }

int CZORBITApp::CheckForUpdate() { return m_hInternet ? 1 : -1; }
