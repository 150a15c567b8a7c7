// A skin file from the program directory: it applies whole, with every value
// in its range, or not at all.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/skin/SkinFile.h"

using namespace zorbit::skin;

namespace {
// Both bounds are inclusive, so for example a caption height of exactly 16 or exactly 96 still
// passes.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool Valid(const CSkinObject& object) {
  return InRange(object.captionHeight, 16, 96) && InRange(object.borderWidth, 1, 16) &&
         InRange(object.titlePointSize, 6, 32);
}

// Strips ASCII whitespace at both ends. A line that is all blanks gives an empty view, which the
// size check below then skips.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  CSkinFile skin;
  const bool loaded = skin.Parse(content);
  FUZZ_CHECK(loaded == skin.IsLoaded());
  if (size > CSkinFile::kMaxFileSize) FUZZ_CHECK(!loaded);
  if (!loaded) {
    FUZZ_CHECK(!skin.Object("window"));
    return 0;
  }
  FUZZ_CHECK(content.find("ZORBIT-SKIN 1") != std::string_view::npos);
  FUZZ_CHECK(content.find('\0') == std::string_view::npos);
  // Every object the file names, read as the text it is.
  for (std::size_t start = 0; start <= content.size();) {
    auto end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = Trimmed(content.substr(start, end - start));
    start = end + 1;
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
    // The object name is trimmed inside the brackets as well, so a header written as "[ window ]"
    // looks up "window".
    const auto object = skin.Object(std::string(Trimmed(line.substr(1, line.size() - 2))));
    FUZZ_CHECK(object && Valid(*object));
  }
  return 0;
}
