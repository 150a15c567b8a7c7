#pragma once

#include <windows.h>

#include <chrono>
#include <string>

// How a second copy of the client brings the first one forward. The first
// copy's main window carries the window property named by the instance name
// (value 1); the second copy finds it, lets its process take the foreground
// (the second copy was just started by the user, so it may grant that) and
// sends it the activation message; the window then restores, raises and
// activates itself and its open dialog, and acknowledges.
namespace zorbit::client {

// The registered window message the main window answers with
// kActivationAcknowledged after bringing itself forward.
UINT ActivationMessage();
inline constexpr LRESULT kActivationAcknowledged = 0x5A0B;

// The first top-level window carrying the instance property, or none.
HWND FindInstanceWindow(const std::wstring& instanceName);

// What the first copy does on the message: restore (this also shows a
// window hidden in the tray), bring to the front, and then its last active
// pop-up (an About box or a message box) to the front.
void BringForward(HWND mainWindow);

// The second copy's side: true when the running copy acknowledged. Retries
// until the deadline, because the first copy may be about to create its
// window; a copy still in its start-up past the deadline is left alone.
bool RequestInstanceActivation(const std::wstring& instanceName, std::chrono::milliseconds deadline);

}  // namespace zorbit::client
