#pragma once

#include <string>
#include <string_view>

namespace zorbit::platform {

// The system's own 8-bit texts (host name, engine version, product name) are
// in the locale's code page, which is UTF-8 here. Broken input is replaced,
// not dropped: each byte that is not UTF-8 becomes U+FFFD, a lone surrogate '?'.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zorbit::platform
