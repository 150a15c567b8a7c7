#pragma once

#include <string>
#include <string_view>

// UTF-8 inside the programs, UTF-16 at the W APIs. Invalid input turns
// into replacement characters rather than failing, so a bad byte in a file
// or a server text never loses the rest of it.
namespace zorbit::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace zorbit::win32
