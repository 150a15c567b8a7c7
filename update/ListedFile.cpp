/*
 * Checks that a manifest FILEn value stays inside the program directory and, when it does, derives
 * the local target path, the staged path beside it and the download URL from it.
 */
#include "ListedFile.h"

#include <algorithm>
#include <cctype>

namespace zorbit {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

bool IsAcceptedListedValue(std::string_view value) {
  if (value.empty() || IsSeparator(value.front())) return false;
  if (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':')
    return false;
  // Walks every segment between separators, and start <= size lets the final segment count too.
  // For "a\..\b" the segments are a, .. and b, so the value is refused at the second one.
  for (std::size_t start = 0; start <= value.size();) {
    const auto end = std::find_if(value.begin() + start, value.end(), IsSeparator) - value.begin();
    if (value.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<ListedFile> ResolveListedFile(std::string_view programDirectory, std::string_view baseUrl,
                                            std::string_view value) {
  if (!IsAcceptedListedValue(value)) return std::nullopt;
  std::string relative(value);
  // Only the path and URL copies get '/' separators. The value field keeps the listed form,
  // because that form is what the signature binds.
  std::ranges::replace(relative, '\\', '/');
  ListedFile file;
  file.value = std::string(value);
  file.targetPath = std::string(programDirectory) + relative;
  file.stagedPath = StagedPathOf(file.targetPath);
  file.url = std::string(baseUrl) + relative;
  return file;
}

}  // namespace zorbit
