/*
 * Produces values for desktop entry files. DesktopExecValue leaves a plain path unchanged. Any
 * other path is quoted as one Exec argument and then escaped as a string; for example, /opt/my app
 * becomes "/opt/my app" with its quotes.
 */
#include "DesktopFile.h"

namespace zorbit::platform {

std::string DesktopStringValue(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default:
        // A string value may hold no other control character and has no
        // escape for one: it becomes U+FFFD, as broken text does elsewhere.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          escaped += "\xEF\xBF\xBD";
        else
          escaped += c;
    }
  }
  return escaped;
}

std::string QuoteExecArgument(const std::string& programPath) {
  std::string quoted = "\"";
  for (const char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string WindowClassOf(const std::string& programPath) {
  // With no '/', npos plus one wraps to zero, so "prog" stays "prog"; "/usr/bin/prog" gives
  // "prog".
  return programPath.substr(programPath.find_last_of('/') + 1);
}

std::string DesktopExecValue(const std::string& programPath) {
  // An empty path never counts as plain, so it becomes the empty quoted argument "".
  bool plain = !programPath.empty();
  for (const char c : programPath) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '-' || c == '+' ||
                      static_cast<unsigned char>(c) >= 0x80);
  }
  return plain ? programPath : DesktopStringValue(QuoteExecArgument(programPath));
}

}  // namespace zorbit::platform
