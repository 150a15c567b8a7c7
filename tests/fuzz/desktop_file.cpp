// A program path or a name written into a desktop entry: the value stays on
// its one line, holds no control character, and reads back as the text.
#include <algorithm>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "platform/posix/DesktopFile.h"

using namespace zorbit::platform;

namespace {

bool Clean(const std::string& value) { return std::none_of(value.begin(), value.end(), zorbit::update::fuzz::IsControl); }

// A desktop entry reader's unescaping of a string value.
std::optional<std::string> ReadStringValue(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: return std::nullopt;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(zorbit::update::fuzz::AsText(data, size));

  const std::string value = DesktopStringValue(text);
  FUZZ_CHECK(Clean(value));
  // Newline, tab and carriage return have escapes; no other control character has one.
  const bool representable = std::all_of(text.begin(), text.end(), [](char c) {
    return !zorbit::update::fuzz::IsControl(c) || c == '\n' || c == '\t' || c == '\r';
  });
  if (representable) FUZZ_CHECK(ReadStringValue(value) == text);

  const std::string exec = DesktopExecValue(text);
  FUZZ_CHECK(Clean(exec));
  FUZZ_CHECK(Clean(DesktopStringValue(QuoteExecArgument(text))));
  if (representable && exec != text) FUZZ_CHECK(ReadStringValue(exec) == QuoteExecArgument(text));
  return 0;
}
