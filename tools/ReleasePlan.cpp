/*
 * Checks a proposed release before anything is written, and turns a checked release into its
 * update.ini text. PlanRelease runs the checks in a fixed order and stops at the first failure,
 * putting its message in error: the folder exists, at least one value is given, the version is
 * plain and newer than the folder's current update.ini, and then, for each value, it resolves
 * inside the folder, its text reads back unchanged, it names a regular file, and it is not listed
 * twice. CheckNewVersion and CurrentRelease are also called on their own by the tool.
 */
#include "ReleasePlan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "core/update/ListedFile.h"
#include "core/update/Manifest.h"
#include "core/update/VersionRule.h"

namespace zorbit::release {
using namespace zorbit::update;

namespace {

std::string WithSlash(const std::string& directory) {
  // "rel" and "rel/" both become "rel/", so names appended to the result need no separator of
  // their own.
  return directory.ends_with('/') ? directory : directory + "/";
}

// How the clients' rule (atof) reads a version, for messages.
std::string AsClientsRead(const std::string& version) {
  std::ostringstream text;
  // atof reads only the leading number and the stream prints it at default precision, so "1.10"
  // prints as 1.1 and "2.0" as 2.
  text << std::atof(version.c_str());
  return text.str();
}

}  // namespace

std::optional<std::string> CheckNewVersion(const std::string& directory, const std::string& version) {
  // This is checked before update.ini is read, so a malformed version is refused even in a folder
  // with no release yet.
  if (!IsPlainDecimalVersion(version))
    return "version \"" + version + "\" is not a plain decimal number (digits, optionally one '.' and digits, e.g. 1.3)";
  const auto current = CurrentRelease(directory);
  // An empty VERSION is no release the clients could compare with.
  if (!current || current->empty() || IsNewerVersion(version, *current)) return std::nullopt;
  // Example: 1.10 against a current 1.9 reads as 1.1 and 1.9, and the message spells both out.
  return "version " + version + " is not newer than " + *current + ", the release in " + directory +
         ": clients compare versions as decimal numbers, so " + version + " reads as " + AsClientsRead(version) +
         " and " + *current + " as " + AsClientsRead(*current) +
         "; choose a higher number (count 1.9, 2.0, 2.1, not 1.9, 1.10)";
}

namespace {

// What the clients' manifest reader would read back differently, or cut.
std::optional<std::string> CheckValueText(const std::string& value) {
  // The limit includes the terminating byte, so a buffer of N bytes holds at most N-1 bytes of
  // value.
  if (value.size() >= kFileValueBufferSize)
    return value + " is too long: clients read at most " + std::to_string(kFileValueBufferSize - 1) + " bytes";
  // Reading bytes as unsigned keeps those above 0x7f positive, so they pass. Only C0 controls and
  // DEL are refused.
  for (const unsigned char c : value)
    if (c < 0x20 || c == 0x7f) return "\"" + value + "\" holds a control character";
  if (value.front() == ' ' || value.back() == ' ' || value.front() == '"' || value.front() == '\'')
    return "\"" + value + "\" starts or ends with a blank or a quote, which clients strip";
  // publish writes update.ini itself, so it may not also appear as a listed file.
  if (value == kUpdateManifestName || value == kInstalledManifestName)
    return value + " is a manifest, not a release file";
  return std::nullopt;
}

std::optional<std::string> CheckFile(const std::string& value, const std::string& path) {
  struct stat info {};
  // errno is read straight after the failed stat. ENOENT gets its own message, and any other cause
  // is quoted.
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? value + ": no such file in the release folder (" + path + ")"
                           : value + ": cannot read " + path + ": " + std::strerror(errno);
  // This is tested before S_ISREG so that a folder gets a message of its own.
  if (S_ISDIR(info.st_mode)) return value + " is a folder, not a file (" + path + ")";
  if (!S_ISREG(info.st_mode)) return value + " is not a regular file (" + path + ")";
  return std::nullopt;
}

}  // namespace

bool IsPlainDecimalVersion(const std::string& version) {
  // The pattern is built once. regex_match must cover the whole string: "1.3" and "12" pass, while
  // ".5", "1.", "1.2.3" and "v1" fail.
  static const std::regex plain("[0-9]+(\\.[0-9]+)?");
  return version.size() < kVersionBufferSize && std::regex_match(version, plain);
}

std::optional<std::string> CurrentRelease(const std::string& directory) {
  const std::string manifest = WithSlash(directory) + kUpdateManifestName;
  struct stat info {};
  // A missing update.ini gives none. An update.ini that is present gives whatever
  // ReadManifestVersion returns, which may be empty.
  if (::stat(manifest.c_str(), &info) != 0) return std::nullopt;
  return ReadManifestVersion(manifest);
}

std::optional<ReleasePlan> PlanRelease(const std::string& directory, const std::string& version,
                                       const std::vector<std::string>& values, std::string& error) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "release folder " + directory + " does not exist";
    return std::nullopt;
  }
  if (values.empty()) {
    error = "no files listed: a release lists at least one file";
    return std::nullopt;
  }
  if (auto problem = CheckNewVersion(directory, version)) {
    error = *problem;
    return std::nullopt;
  }
  ReleasePlan plan{WithSlash(directory), version, {}};
  std::set<std::string> seen;
  for (const std::string& value : values) {
    // A null result means the value does not name a path inside plan.directory.
    const auto file = ResolveListedFile(plan.directory, "", value);
    if (!file) {
      error = value + " is not a path inside the release folder";
      return std::nullopt;
    }
    std::optional<std::string> problem = CheckValueText(value);
    // The file is examined only once its text has passed.
    if (!problem) problem = CheckFile(value, file->targetPath);
    // Compared as paths: Skin\a and Skin/./a are one file.
    const std::string normal = std::filesystem::path(file->targetPath).lexically_normal().string();
    // A false insert means the path was seen already. The first listing stands and the second is
    // reported.
    if (!problem && !seen.insert(normal).second) problem = value + " is listed twice";
    if (problem) {
      error = *problem;
      return std::nullopt;
    }
    // The value is kept exactly as listed, for the manifest, beside the resolved path used to sign
    // and copy.
    plan.files.push_back({value, file->targetPath});
  }
  return plan;
}

std::string FormatManifest(const ReleasePlan& plan) {
  std::string manifest = std::string("[") + kProductSection + "]\nVERSION=" + plan.version + "\n";
  int n = 0;
  // Example: version 2.0 with the values a and Skin\b gives the section line, then VERSION=2.0,
  // FILE1=a and FILE2=Skin\b, numbered in plan order.
  for (const ReleaseFile& file : plan.files) manifest += "FILE" + std::to_string(++n) + "=" + file.value + "\n";
  return manifest;
}

}  // namespace zorbit::release
