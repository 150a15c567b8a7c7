#pragma once

#include <string>

namespace zorbit::win32 {

// Answers --version on the command line before anything else (no window, no
// instance check), writing to the console the program was started from, if
// any. True when it answered and the program should end.
bool AnswerVersion(const std::string& programName);

}  // namespace zorbit::win32
