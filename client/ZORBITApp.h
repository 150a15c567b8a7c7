#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/client/UpdateCheck.h"

namespace zorbit::client {

class CZORBITDlg;

// The client's application object: start-up with its three outcomes (run,
// hand over to the updater, give up for want of a network), the one-copy
// rule and the shutdown.
class CZORBITApp : public CClientUpdate {
 public:
  CZORBITApp();
  ~CZORBITApp();
  CZORBITApp(const CZORBITApp&) = delete;
  CZORBITApp& operator=(const CZORBITApp&) = delete;

  // Start-up, the message loop when start-up says so, and the shutdown; the
  // process exit code.
  int Run();

  bool InitInstance();
  int ExitInstance();
  bool IsFirstInstance();

  // The executable's base name without its last extension.
  std::string m_strInstanceName;

 private:
  void DestroyMainWindow();

  QPointer<CZORBITDlg> m_pMainWnd;
};

// The shipped client's: the system's connectivity, a real sleep, the
// built-in keys and the user's state directory.
UpdateCheckEnvironment SystemUpdateCheckEnvironment();

// The executable's file name without its folder and its last extension.
std::string InstanceNameOf(const std::string& executablePath);

}  // namespace zorbit::client
