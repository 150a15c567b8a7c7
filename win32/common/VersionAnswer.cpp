/*
 * Converts the wide command line to UTF-8 arguments, asks the log code whether they request the
 * version, and if so prints the version line to the parent console.
 */
#include "win32/common/VersionAnswer.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "core/log/ProgramStart.h"
#include "platform/windows/WideText.h"

namespace zorbit::win32 {

bool AnswerVersion(const std::string& programName) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(zorbit::platform::Narrow(wide[i]));
  LocalFree(wide);
  std::vector<const char*> argv;
  // The pointers stay valid because arguments is not changed after this loop.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  if (!zorbit::log::AsksForVersion(static_cast<int>(argv.size()), argv.data())) return false;
  // A program without a console writes to the one it was started from.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const std::string line = zorbit::log::VersionLine(programName) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  return true;
}

}  // namespace zorbit::win32
