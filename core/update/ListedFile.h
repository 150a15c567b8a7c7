#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ProductNames.h"

namespace zorbit::update {

inline constexpr const char* kStagedSuffix = ".upg";
inline constexpr const char* kSignatureSuffix = ".sig";
// The updater as a release lists it; its signature binds this name.
inline constexpr const char* kUpdaterListedValue = kUpdaterProgram;
// An installed file kept aside while a swap is under way.
inline constexpr const char* kKeptAsideSuffix = ".old";

// One FILEn value of a manifest and where it lives locally and on the server.
// Values use '\' as separator (Skin\kvrWin.smf); it maps to '/' here.
struct ListedFile {
  std::string value;         // as listed, the name its signature binds
  std::string relativePath;  // below the program directory, '/'-separated
  std::string targetPath;  // program directory + value
  std::string stagedPath;  // targetPath + ".upg"
  std::string url;         // base URL + value
};

// A value must name a file inside the program directory: a drive letter, a
// leading, doubled or trailing separator, a "." or ".." segment, a control
// character, '?' or '#' refuses it.
bool IsAcceptedListedValue(std::string_view value);

// The value with '/' for every separator.
std::string LocalRelativePath(std::string_view value);

// None when the value is refused.
std::optional<ListedFile> ResolveListedFile(std::string_view programDirectory,
                                            std::string_view baseUrl,
                                            std::string_view value);

inline std::string StagedPathOf(const std::string& targetPath) { return targetPath + kStagedSuffix; }
inline std::string SignaturePathOf(const std::string& stagedPath) { return stagedPath + kSignatureSuffix; }

}  // namespace zorbit::update
