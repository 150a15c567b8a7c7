#pragma once

#include <string>

// What both programs do first: answer --version, and begin their log.
namespace zorbit::platform {

// "ZORBIT 1.2": the program's name and the release version built in.
std::string VersionLine(const std::string& programName);

// True when one of the arguments after the program's name is "--version";
// every other argument is ignored.
bool AsksForVersion(int argc, const char* const* argv);

// Sends this process's log to the program's log file and logs the version
// and the built-in settings (of the public keys only how many there are).
void StartProgramLog(const std::string& programName);

// How many comma-separated keys a public-key setting holds.
int CountPublicKeys(const std::string& setting);

}  // namespace zorbit::platform
