/*
 * Helpers for tests that drive real windows under Wine: reading a window's text, polling a
 * condition against a deadline, waiting for a visible window owned by this process, and asking an
 * outside service for a screenshot through files. WaitForWindow and Screenshot both poll through
 * WaitUntil, which checks every 20 ms; Screenshot deletes any old picture, writes a request file
 * and waits up to 20 seconds for the picture to appear.
 */
#include "GuiTest.h"

#include <cstdlib>
#include <fstream>

namespace zorbit::win32::test {

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One extra slot for the terminating NUL that GetWindowTextW writes; the string is then trimmed
  // back to the length.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
  return true;
}

HWND WaitForWindow(const wchar_t* className, const wchar_t* caption, DWORD milliseconds) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = FindWindowW(className, caption);
        DWORD process = 0;
        if (found) GetWindowThreadProcessId(found, &process);
        return found && process == GetCurrentProcessId() && IsWindowVisible(found);
      },
      milliseconds);
  return found;
}

void Screenshot(const std::string& name) {
  const char* directory = std::getenv("ZORBIT_SHOT_DIR");
  if (!directory || !*directory) return;
  // The service is a Unix script; Wine's drive Z: is the Unix root.
  std::string base = directory;
  if (base.front() == '/') base = "Z:" + base;
  const std::string picture = base + "/" + name + ".png";
  DeleteFileA(picture.c_str());
  // Let the window finish painting before the picture is taken.
  Sleep(300);
  std::ofstream(base + "/" + name + ".request") << name << '\n';
  WaitUntil([&] { return GetFileAttributesA(picture.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000);
}

}  // namespace zorbit::win32::test
