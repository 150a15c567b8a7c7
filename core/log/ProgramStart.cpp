/*
 * Builds the texts both programs print or log at start from the constants in BuildSettings: the
 * version line, the check for --version, and the log's first line, which lists the built-in
 * settings.
 */
#include "ProgramStart.h"

#include <cstring>
#include <sstream>

#include "BuildSettings.h"

namespace zorbit::log {

namespace {

// How many comma-separated keys a public-key setting holds.
int CountPublicKeys(const std::string& setting) {
  // Splits at commas and counts the pieces holding anything besides spaces and tabs: "k1, ,k2"
  // counts 2, and an empty setting counts 0.
  int count = 0;
  std::istringstream keys(setting);
  for (std::string key; std::getline(keys, key, ',');)
    if (key.find_first_not_of(" \t") != std::string::npos) ++count;
  return count;
}

}  // namespace

std::string VersionLine(const std::string& programName) {
  return programName + " " + settings::kReleaseVersion;
}

bool AsksForVersion(int argc, const char* const* argv) {
  // argv[0] is skipped, and only an exact match counts, so "--version=1" does not.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return true;
  return false;
}

std::string StartLine(const std::string& programName, long long processId) {
  std::ostringstream started;
  // The key setting itself is never written, only how many keys it holds.
  started << VersionLine(programName) << " started, pid " << processId
          << "; update server " << settings::kUpdateBaseUrl << ", portal " << settings::kPortalUrl
          << ", company site " << settings::kCompanyUrl << ", statistics service " << settings::kStatsHost
          << ":" << settings::kStatsPort << " namespace " << settings::kStatsNamespace << ", "
          << CountPublicKeys(settings::kUpdatePublicKeys) << " public key(s) built in";
  return started.str();
}

}  // namespace zorbit::log
