#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log/ProgramStart.h"
#include "core/platform/ProgramLog.h"
#include "core/ProductNames.h"
#include "platform/windows/WideText.h"
#include "win32/updater/ZORBITUpdateApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The arguments as UTF-8, for --version.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(zorbit::platform::Narrow(wide[i]));
  LocalFree(wide);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // Answered before anything else: no window. A program without a console
  // writes to the one it was started from, if any.
  if (zorbit::log::AsksForVersion(static_cast<int>(argv.size()), argv.data())) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      const std::string line = zorbit::log::VersionLine(zorbit::kUpdaterName) + "\n";
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    return 0;
  }
  zorbit::platform::StartProgramLog(zorbit::kUpdaterName);
  zorbit::updater::CZORBITUpdateApp app(instance, zorbit::updater::BuiltInUpdaterEnvironment());
  return app.Run();
}
