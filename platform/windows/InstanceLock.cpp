#include "core/platform/InstanceLock.h"

#include <windows.h>

#include "core/log/Log.h"
#include "platform/windows/WideText.h"

namespace zorbit::platform {

// A named mutex in the session's namespace. Its handle stays open for the
// process's life and is never waited on: only its existence counts, and
// the system closes it when the process ends, however it ends.
bool AcquireInstanceLock(const std::string& instanceName) {
  const std::wstring name = L"Local\\" + Widen(instanceName);
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  // A copy started with other rights (elevated) holds a mutex this one may
  // not open: it runs all the same.
  if (!mutex && error == ERROR_ACCESS_DENIED) {
    log::Info("instance", "the instance mutex " + instanceName + " belongs to a copy with other rights");
    return false;
  }
  if (!mutex) {
    // Not knowing is no reason to refuse to run.
    log::Warning("instance", "cannot create the instance mutex " + instanceName + " (error " +
                                 std::to_string(error) + "); running as the first copy");
    return true;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    log::Info("instance", "the instance mutex " + instanceName + " exists: another copy runs");
    return false;
  }
  log::Info("instance", "holding the instance mutex " + instanceName);
  return true;
}

}  // namespace zorbit::platform
