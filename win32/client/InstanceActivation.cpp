/*
 * Implements both sides of bringing a running client forward. The second copy polls for a
 * top-level window carrying the instance property, lets that window's process take the foreground
 * and sends it the activation message. When no acknowledgement comes back, it restores and raises
 * the window itself. The first copy's BringForward restores and raises its main window and then
 * the dialog it has open.
 */
#include "win32/client/InstanceActivation.h"

#include <utility>

#include "core/log/Log.h"
#include "platform/windows/WideText.h"

namespace zorbit::client {

namespace {
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr DWORD kRetryMs = 100;

// Passed to CheckWindow through EnumWindows' LPARAM; found stays null when no window carries the
// property.
struct Search {
  const std::wstring* name;
  HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  // Any non-null property value marks the window, and returning FALSE stops the enumeration at the
  // first match.
  if (GetPropW(window, search->name->c_str()) == nullptr) return TRUE;
  search->found = window;
  return FALSE;
}
BOOL CALLBACK CheckOwned(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<std::pair<HWND, HWND>*>(lParam);
  // first holds the owner to match and second the result; only a visible, enabled window owned by
  // the main window counts.
  if (GetWindow(window, GW_OWNER) != search->first || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  search->second = window;
  return FALSE;
}

HWND OpenDialogOf(HWND mainWindow) {
  std::pair<HWND, HWND> search{mainWindow, nullptr};
  // Only windows of the main window's own thread are searched.
  EnumThreadWindows(GetWindowThreadProcessId(mainWindow, nullptr), &CheckOwned, reinterpret_cast<LPARAM>(&search));
  return search.second;
}
}  // namespace

UINT ActivationMessage() {
  // The function-local static registers the name once per process, and every process registering
  // the same string gets the same id, so both copies agree on the message.
  static const UINT message = RegisterWindowMessageW(L"ZORBIT.BringInstanceForward");
  return message;
}

HWND FindInstanceWindow(const std::wstring& instanceName) {
  Search search{&instanceName, nullptr};
  EnumWindows(&CheckWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void BringForward(HWND mainWindow) {
  ShowWindow(mainWindow, SW_RESTORE);
  const BOOL front = SetForegroundWindow(mainWindow);
  HWND popup = GetLastActivePopup(mainWindow);
  // Wine keeps no last active pop-up; the open dialog is then the visible,
  // enabled window the main window owns.
  if (!popup || popup == mainWindow) popup = OpenDialogOf(mainWindow);
  if (popup && popup != mainWindow) SetForegroundWindow(popup);
  zorbit::log::Info("instance", std::string("another copy asked: the window is restored") +
                                    (front ? " and in front" : ", the system kept it from the front") +
                                    (popup && popup != mainWindow ? ", its open dialog raised" : ""));
}

bool RequestInstanceActivation(const std::wstring& instanceName, std::chrono::milliseconds deadline) {
  // The deadline counts from the call; a zero deadline gives one search and no sleep.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(deadline.count());
  HWND window = FindInstanceWindow(instanceName);
  while (!window && GetTickCount64() < end) {
    Sleep(kRetryMs);
    window = FindInstanceWindow(instanceName);
  }
  if (!window) {
    zorbit::log::Info("instance", "the running copy has no window yet (still starting or ending)");
    return false;
  }
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Windows lets only the foreground process hand the foreground on.
  if (!AllowSetForegroundWindow(processId))
    zorbit::log::Info("instance", "could not let process " + std::to_string(processId) + " take the foreground (error " +
                                      std::to_string(GetLastError()) + ")");
  DWORD_PTR answer = 0;
  // SMTO_ABORTIFHUNG returns at once for a hung window, the 5-second timeout bounds any other
  // wait, and SMTO_BLOCK keeps this thread from handling other messages meanwhile.
  const LRESULT sent = SendMessageTimeoutW(window, ActivationMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                           kAnswerTimeoutMs, &answer);
  // A timeout, a hung window or any reply other than kActivationAcknowledged counts as no answer.
  if (sent && answer == static_cast<DWORD_PTR>(kActivationAcknowledged)) {
    zorbit::log::Info("instance", "the running copy (process " + std::to_string(processId) + ") came forward");
    return true;
  }
  zorbit::log::Warning("instance", "the running copy (process " + std::to_string(processId) +
                                       ") did not answer (error " + std::to_string(sent ? 0 : GetLastError()) +
                                       "); restoring its window from here");
  // Without waiting on a window that cannot answer in time.
  ShowWindowAsync(window, SW_RESTORE);
  // The result is not checked, and this path returns false even when the window does come forward.
  SetForegroundWindow(window);
  return false;
}

}  // namespace zorbit::client
