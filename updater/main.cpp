#include <QApplication>

#include "ZORBITUpdateApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The program title, also the caption of its message box.
  QApplication::setApplicationName("ZORBITUpdate");
  CZORBITUpdateApp app;
  return app.Run();
}
