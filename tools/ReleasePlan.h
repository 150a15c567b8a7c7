#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorbit::release {

struct ReleaseFile {
  std::string value;  // as listed in update.ini
  std::string path;   // where it lives in the release folder
};

// A release that passed every check and may be written.
struct ReleasePlan {
  std::string directory;  // with its trailing '/'
  std::string version;
  std::vector<ReleaseFile> files;
};

// Digits, optionally one '.' and digits: what every client reads alike.
bool IsPlainDecimalVersion(const std::string& version);

// The VERSION of the release in directory, none when it holds no update.ini.
std::optional<std::string> CurrentRelease(const std::string& directory);

// None when version may follow the release in directory (plain, and newer
// by the clients' rule), else why not.
std::optional<std::string> CheckNewVersion(const std::string& directory, const std::string& version);

// Every check publish makes before it writes anything: the folder, the
// version (plain, and newer than the release already there by the clients'
// rule), and each listed value (a regular file inside the folder, listed
// once, at least one). None with the first failure in error.
std::optional<ReleasePlan> PlanRelease(const std::string& directory, const std::string& version,
                                       const std::vector<std::string>& values, std::string& error);

// The update.ini that lists the plan's files.
std::string FormatManifest(const ReleasePlan& plan);

}  // namespace zorbit::release
