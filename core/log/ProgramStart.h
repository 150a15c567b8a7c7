#pragma once

#include <string>

// What both programs do first: answer --version, and begin their log
// (zorbit::platform::StartProgramLog) with the line StartLine gives.
namespace zorbit::log {

// "ZORBIT 1.2": the program's name and the release version built in.
std::string VersionLine(const std::string& programName);

// True when one of the arguments after the program's name is "--version";
// every other argument is ignored.
bool AsksForVersion(int argc, const char* const* argv);

// The log's first line: the version, the process and the built-in settings
// (of the public keys only how many there are).
std::string StartLine(const std::string& programName, long long processId);

}  // namespace zorbit::log
