#pragma once

#include <string>
#include <string_view>

namespace zorbit::platform {

// Values of desktop entry files: the autostart entry and the desktop shortcut.

// A value of type string: backslash, newline, tab and carriage return escaped;
// any other control character, which no escape can carry, replaced by U+FFFD.
std::string DesktopStringValue(const std::string& text);

// A program as one quoted Exec argument: inside the quotes '"', '`', '$'
// and '\' take a backslash, and '%' is doubled so it is no field code.
std::string QuoteExecArgument(const std::string& programPath);

// The window class the program's windows carry (its file name, as the
// toolkit names it), for StartupWMClass, so docks group its windows with
// the entry that started it.
std::string WindowClassOf(const std::string& programPath);

// The Exec value for a program: a plain path as it is, any other quoted and
// escaped as a string value.
std::string DesktopExecValue(const std::string& programPath);

}  // namespace zorbit::platform
