#include "ListedFile.h"

#include <algorithm>

namespace zorbit::update {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Control characters (NUL above all) would cut or bend the path the system
// sees; '?' and '#' would end the path part of the file's URL.
bool IsRefusedCharacter(unsigned char c) { return c < 0x20 || c == 0x7F || c == '?' || c == '#'; }
}  // namespace

bool IsAcceptedListedValue(std::string_view value) {
  if (value.empty() || std::ranges::any_of(value, [](char c) { return IsRefusedCharacter(c); })) return false;
  if (value.size() >= 2 && ((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z') && value[1] == ':')
    return false;
  // Every segment must name something: no leading, doubled or trailing
  // separator, no "." or "..".
  for (std::size_t start = 0; start <= value.size();) {
    const auto end = std::find_if(value.begin() + start, value.end(), IsSeparator) - value.begin();
    const std::string_view segment = value.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string LocalRelativePath(std::string_view value) {
  std::string relative(value);
  std::ranges::replace(relative, '\\', '/');
  return relative;
}

std::optional<ListedFile> ResolveListedFile(std::string_view programDirectory, std::string_view baseUrl,
                                            std::string_view value) {
  if (!IsAcceptedListedValue(value)) return std::nullopt;
  ListedFile file;
  file.value = std::string(value);
  file.relativePath = LocalRelativePath(value);
  file.targetPath = std::string(programDirectory) + file.relativePath;
  file.stagedPath = StagedPathOf(file.targetPath);
  file.url = std::string(baseUrl) + file.relativePath;
  return file;
}

}  // namespace zorbit::update
