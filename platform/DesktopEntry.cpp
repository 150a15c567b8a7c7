/*
 * Builds a desktop launcher entry for a program and writes it into the user's desktop folder.
 * FormatDesktopEntry produces the text: each value is escaped as a string, and the program path is
 * first quoted as one Exec argument. WriteDesktopShortcut writes that text to "<name>.desktop.new"
 * and renames it over "<name>.desktop". On any failure it removes the temporary file.
 */
#include "DesktopEntry.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorbit::platform {

namespace {

// A value of type string: backslash, newline, tab and carriage return escaped.
std::string EscapeString(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The program as one quoted Exec argument: inside the quotes '"', '`', '$'
// and '\' take a backslash, and '%' is doubled so it is no field code.
std::string QuoteExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // A '%' in the path is doubled, so "50%" becomes "50%%" inside the quotes.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    // A write that moves no byte fails just like an error, so the loop cannot spin forever.
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string DesktopDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string FormatDesktopEntry(const std::string& displayName, const std::string& programPath,
                               const std::string& iconPath) {
  // Quoting comes before string escaping. For example, the path a\b is quoted as "a\\b" and then
  // written to the file as "a\\\\b".
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + EscapeString(displayName) + "\n"
         "Exec=" + EscapeString(QuoteExecArgument(programPath)) + "\n"
         "Icon=" + EscapeString(iconPath) + "\n"
         "Terminal=false\n";
}

bool WriteDesktopShortcut(const std::string& displayName, const std::string& programPath,
                          const std::string& iconPath) {
  const std::string directory = DesktopDirectory();
  // An empty desktop location, or one that cannot be created, returns false before any file is
  // touched.
  if (directory.empty() || !QDir().mkpath(QString::fromStdString(directory))) return false;
  const std::string path = directory + "/" + displayName + ".desktop";
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, FormatDesktopEntry(displayName, programPath, iconPath)) &&
                       fchmod(fd, 0755) == 0;
  // The descriptor is closed on every path. The rename only happens when writing, chmod and close
  // all succeeded, so otherwise an existing shortcut stays untouched.
  if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace zorbit::platform
