/*
 * Builds an application desktop entry and writes it into the user's desktop folder as found by Qt.
 * Every value goes through DesktopStringValue, and the file replaces an older one of the same name
 * through WriteFileAtomically.
 */
#include "platform/qt/DesktopEntry.h"

#include "core/platform/DesktopShortcut.h"

#include "platform/posix/AtomicFile.h"
#include "platform/posix/DesktopFile.h"

#include <QDir>
#include <QStandardPaths>

#include "core/log/Log.h"

namespace zorbit::platform {


std::string DesktopDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string FormatDesktopEntry(const std::string& displayName, const std::string& programPath,
                               const std::string& iconPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + DesktopStringValue(displayName) + "\n"
         "Exec=" + DesktopStringValue(QuoteExecArgument(programPath)) + "\n"
         "Icon=" + DesktopStringValue(iconPath) + "\n"
         "Terminal=false\n"
         "StartupWMClass=" + DesktopStringValue(WindowClassOf(programPath)) + "\n";
}

bool WriteDesktopShortcut(const std::string& displayName, const std::string& programPath,
                          const std::string& iconPath) {
  const std::string directory = DesktopDirectory();
  // mkpath also succeeds when the folder is already there.
  if (directory.empty() || !QDir().mkpath(QString::fromStdString(directory))) {
    log::Error("desktop", "no desktop folder to write to: '" + directory + "'");
    return false;
  }
  const std::string path = directory + "/" + displayName + ".desktop";
  // Mode 0755 makes the entry executable, which file managers ask for before starting it.
  return WriteFileAtomically(path, FormatDesktopEntry(displayName, programPath, iconPath), 0755);
}

}  // namespace zorbit::platform
