#pragma once

#include <string>
#include <string_view>

// The programs speak UTF-8; Windows speaks UTF-16. Bytes that are not UTF-8
// (or lone surrogates) become U+FFFD rather than being dropped.
namespace zorbit::platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace zorbit::platform
