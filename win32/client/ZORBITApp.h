#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/client/UpdateCheck.h"

class CZORBITDlg;
class CAutostartSwitch;

namespace zorbit::client {

// The client as a Windows program: start-up with its three outcomes (run,
// hand over to the updater, give up for want of a network), the one-copy
// rule, the message loop and the shutdown. The update rules are the core's
// (CClientUpdate); this object only calls them in the client's order.
class CZORBITApp : public CClientUpdate {
 public:
  explicit CZORBITApp(HINSTANCE instance);
  ~CZORBITApp();
  CZORBITApp(const CZORBITApp&) = delete;
  CZORBITApp& operator=(const CZORBITApp&) = delete;

  // Start-up, the message loop when start-up says so, and the shutdown; the
  // process exit code.
  int Run();

  bool InitInstance();
  int ExitInstance();
  bool IsFirstInstance();

  // The module's file name without its folder and its last extension.
  std::string m_strInstanceName;

 private:
  int RunMessageLoop();
  void CreateMainWindow();

  HINSTANCE m_hInstance;
  std::unique_ptr<CAutostartSwitch> m_autostart;
  std::unique_ptr<CZORBITDlg> m_pMainWnd;
};

// The shipped client's: the system's connectivity, a real sleep, the
// built-in keys, and the failure record the updater keeps beside the log.
UpdateCheckEnvironment SystemUpdateCheckEnvironment();

// A Windows path's file name without its folder and its last extension.
std::string InstanceNameOf(const std::string& modulePath);

}  // namespace zorbit::client
