// A stand-in ZORBIT.exe for the updater's end-to-end test under Wine: it
// appends one line to "started.txt" beside itself, then stays until killed
// while a file "stay" lies beside it, else ends at once.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  const HANDLE log = CreateFileW((folder + L"started.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, "started\r\n", 9, &written, nullptr);
    CloseHandle(log);
  }
  while (GetFileAttributesW((folder + L"stay").c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(100);
  return 0;
}
