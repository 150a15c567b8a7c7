#pragma once

#include <windows.h>

#include "core/updater/UpdateData.h"

namespace zorbit::updater {

// The updater as a Windows program: completes or rolls back an update cut
// short, then runs its window modally with the update run on a worker; the
// program ends with the window.
class CZORBITUpdateApp {
 public:
  CZORBITUpdateApp(HINSTANCE instance, UpdaterEnvironment environment)
      : m_hInstance(instance), m_environment(std::move(environment)) {}
  int Run();

 private:
  HINSTANCE m_hInstance;
  UpdaterEnvironment m_environment;
};

// The program's own settings: the built-in server and keys, this
// installation's directory, the failure record beside the log.
UpdaterEnvironment BuiltInUpdaterEnvironment();

}  // namespace zorbit::updater
