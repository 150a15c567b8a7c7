#pragma once

namespace zorbit::updater {

// The updater's application object: its start-up runs the one window
// modally, and the program ends when that window has ended.
class CZORBITUpdateApp {
 public:
  // Start-up and shutdown; the process exit code.
  int Run();
  bool InitInstance();
  int ExitInstance();
};

}  // namespace zorbit::updater
