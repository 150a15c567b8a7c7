/*
 * Loads Qt's Chinese translation, first from the program's resources and then from Qt's
 * translations directory, and installs it in the application.
 */
#include "ChineseQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zorbit::client {

bool InstallChineseQtTexts(QCoreApplication& application) {
  auto* texts = new QTranslator(&application);
  if (texts->load(QStringLiteral(":/client/translations/qtbase_zh_CN.qm")) ||
      texts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return QCoreApplication::installTranslator(texts);
  }
  // Neither source loaded, so the translator is deleted rather than left parented to the
  // application.
  delete texts;
  return false;
}

}  // namespace zorbit::client
