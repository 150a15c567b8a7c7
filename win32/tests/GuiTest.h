#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Helpers for tests that drive real windows under Wine (run_gui_test.sh
// gives them a display and a screenshot service).
namespace zorbit::win32::test {

std::wstring TextOf(HWND window);
// Polls `done` until it holds or `milliseconds` have passed; true when it held.
bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = 10000);
// A top-level window of this process with this class and caption, waited for.
HWND WaitForWindow(const wchar_t* className, const wchar_t* caption, DWORD milliseconds = 10000);
// Asks run_gui_test.sh for a picture of the screen named `name`.png and
// waits for it; does nothing when the test runs without that service.
void Screenshot(const std::string& name);

}  // namespace zorbit::win32::test
