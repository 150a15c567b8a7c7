#include <QApplication>
#include <cstdio>

#include "ChineseQtTexts.h"
#include "ZORBITApp.h"
#include "core/log/ProgramStart.h"
#include "core/platform/ProgramLog.h"
#include "core/ProductNames.h"

int main(int argc, char* argv[]) {
  // Answered before anything else: no display, no instance check.
  if (zorbit::log::AsksForVersion(argc, argv)) {
    std::puts(zorbit::log::VersionLine(zorbit::kClientProgram).c_str());
    return 0;
  }
  zorbit::platform::StartProgramLog(zorbit::kClientProgram);
  QApplication application(argc, argv);
  // The client lives in the tray: hiding or closing its window does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  zorbit::client::InstallChineseQtTexts(application);
  zorbit::client::CZORBITApp app;
  return app.Run();
}
