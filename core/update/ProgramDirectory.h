#pragma once

#include <string>
#include <string_view>

namespace zorbit::update {

// The part of a path up to and including its last '/', or empty without one.
std::string ProgramDirectoryOf(std::string_view executablePath);

}  // namespace zorbit::update
