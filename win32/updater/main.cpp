/*
 * Entry point: either answers a version query and exits, or starts the program log and runs the
 * updater with its built-in settings.
 */
#include <windows.h>

#include "core/ProductNames.h"
#include "core/platform/ProgramLog.h"
#include "win32/common/VersionAnswer.h"
#include "win32/updater/ZORBITUpdateApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // A version query ends the program here, before the program log is started.
  if (zorbit::win32::AnswerVersion(zorbit::kUpdaterName)) return 0;
  zorbit::platform::StartProgramLog(zorbit::kUpdaterName);
  zorbit::updater::CZORBITUpdateApp app(instance, zorbit::updater::BuiltInUpdaterEnvironment());
  return app.Run();
}
