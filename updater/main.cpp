#include <QApplication>
#include <cstdio>

#include "ZORBITUpdateApp.h"
#include "core/log/ProgramStart.h"
#include "core/platform/ProgramLog.h"
#include "core/ProductNames.h"

int main(int argc, char* argv[]) {
  // Answered before anything else: no display, no window.
  if (zorbit::log::AsksForVersion(argc, argv)) {
    std::puts(zorbit::log::VersionLine(zorbit::kUpdaterProgram).c_str());
    return 0;
  }
  zorbit::platform::StartProgramLog(zorbit::kUpdaterProgram);
  QApplication application(argc, argv);
  // The program title, also the caption of its message box.
  QApplication::setApplicationName(zorbit::kUpdaterProgram);
  zorbit::updater::CZORBITUpdateApp app;
  return app.Run();
}
