// Stands in for ZORBIT.exe and ZORBITUpdate.exe in the installer test: a
// hidden main window of the client's class that ends on WM_CLOSE, as the
// client's does. Given a file name, it creates that file once its window
// exists and deletes it when it ends, so the test can tell. A second
// argument "stubborn" makes it ignore WM_CLOSE.
bool g_stubborn = false;
#include <windows.h>

#include <string>

namespace {
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (!g_stubborn) DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZORBITMainWindow";
  RegisterClassW(&windowClass);
  if (!CreateWindowExW(0, windowClass.lpszClassName, L"筑标讯 ", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                       windowClass.hInstance, nullptr))
    return 1;
  const std::wstring running = argc > 1 ? argv[1] : L"";
  g_stubborn = argc > 2 && std::wstring(argv[2]) == L"stubborn";
  if (!running.empty())
    CloseHandle(CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  if (!running.empty()) DeleteFileW(running.c_str());
  return 0;
}
