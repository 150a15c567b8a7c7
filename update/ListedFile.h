#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorbit {

inline constexpr const char* kStagedSuffix = ".upg";
inline constexpr const char* kSignatureSuffix = ".sig";

// One FILEn value of a manifest and where it lives locally and on the server.
// Values use '\' as separator (Skin\kvrWin.smf); it maps to '/' here.
struct ListedFile {
  std::string value;       // as listed, the name its signature binds
  std::string targetPath;  // program directory + value
  std::string stagedPath;  // targetPath + ".upg"
  std::string url;         // base URL + value
};

// A value must stay inside the program directory: a drive letter, a leading
// separator or a ".." segment refuses it.
bool IsAcceptedListedValue(std::string_view value);

// None when the value is refused.
std::optional<ListedFile> ResolveListedFile(std::string_view programDirectory,
                                            std::string_view baseUrl,
                                            std::string_view value);

inline std::string StagedPathOf(const std::string& targetPath) { return targetPath + kStagedSuffix; }
inline std::string SignaturePathOf(const std::string& stagedPath) { return stagedPath + kSignatureSuffix; }

}  // namespace zorbit
