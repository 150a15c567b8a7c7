#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "ZORBITApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The client lives in the tray: hiding or closing its window does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  // Every text of the program is Chinese, the message boxes' own buttons too,
  // whatever the locale.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral(":/client/translations/qtbase_zh_CN.qm")) ||
      qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  CZORBITApp app;
  return app.Run();
}
