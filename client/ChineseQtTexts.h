#pragma once

class QCoreApplication;

namespace zorbit::client {

// Installs Qt's own Chinese texts (a message box's 确定 and 取消, ...) in
// `application`, whatever the locale: every text of the program is Chinese.
// The texts travel inside the program; without them, the system's Qt
// translations are tried. False when neither could be loaded.
bool InstallChineseQtTexts(QCoreApplication& application);

}  // namespace zorbit::client
