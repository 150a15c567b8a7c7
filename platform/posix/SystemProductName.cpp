#include "platform/posix/SystemProductName.h"

#include <unistd.h>

#include <fstream>

#include "core/platform/SystemInfo.h"
#include <string_view>

namespace zorbit::platform {

namespace {

constexpr std::string_view kPrettyName = "PRETTY_NAME=";
// os-release is a few lines; a longer file is not read to its end.
constexpr size_t kMaxLines = 1000;

// Values follow shell quoting: double quotes take backslash escapes,
// single quotes none.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    return std::string(value.substr(1, value.size() - 2));
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

}  // namespace

std::optional<std::string> ReadOsReleasePrettyName(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::optional<std::string> prettyName;
  std::string line;
  for (size_t count = 0; count < kMaxLines && std::getline(file, line); ++count) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The last assignment wins, as when the file is sourced.
    if (line.starts_with(kPrettyName)) prettyName = Unquote(std::string_view(line).substr(kPrettyName.size()));
  }
  return prettyName;
}

std::optional<std::string> ReadSystemProductName() {
  std::ifstream primary("/etc/os-release");
  return ReadOsReleasePrettyName(primary ? "/etc/os-release" : "/usr/lib/os-release");
}

std::optional<std::string> ReadHostName() {
  constexpr std::size_t kHostNameBufferSize = 256;
  char buffer[kHostNameBufferSize] = {};
  if (::gethostname(buffer, kHostNameBufferSize - 1) != 0) return std::nullopt;
  return std::string(buffer);
}

}  // namespace zorbit::platform
