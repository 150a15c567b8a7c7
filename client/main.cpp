#include <QApplication>

#include "ChineseQtTexts.h"
#include "ZORBITApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The client lives in the tray: hiding or closing its window does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallChineseQtTexts(application);
  CZORBITApp app;
  return app.Run();
}
