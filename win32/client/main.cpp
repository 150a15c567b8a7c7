/*
 * Answers --version and exits before the log or the app starts; otherwise starts the program log
 * and returns the app's Run result.
 */
#include <windows.h>

#include "core/ProductNames.h"
#include "core/platform/ProgramLog.h"
#include "win32/common/VersionAnswer.h"
#include "win32/client/ZORBITApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (zorbit::win32::AnswerVersion(zorbit::kClientName)) return 0;
  zorbit::platform::StartProgramLog(zorbit::kClientName);
  zorbit::client::CZORBITApp app(instance);
  return app.Run();
}
