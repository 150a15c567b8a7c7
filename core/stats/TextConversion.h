#pragma once

#include <string>
#include <string_view>

namespace zorbit::stats {

// The programs' texts are UTF-8; the service's strings are UTF-16. Broken
// input is replaced, not dropped: each byte that is not part of a valid
// UTF-8 sequence becomes U+FFFD, a lone surrogate '?'.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zorbit::stats
