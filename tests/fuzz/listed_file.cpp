// A FILEn value as a server may send it: what the updater accepts must stay
// a plain relative path in the program directory and in the release folder.
#include <algorithm>
#include <cctype>
#include <string>

#include "FuzzCheck.h"
#include "platform/posix/Internet.h"
#include "core/update/ListedFile.h"

using namespace zorbit;
using namespace zorbit::update;
using namespace zorbit::platform;

namespace {
constexpr std::string_view kProgramDirectory = "/opt/zorbit/";
constexpr std::string_view kBaseUrl = "http://127.0.0.1:18480/zorbit/";

bool HasDotSegment(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = fuzz::AsText(data, size);
  const bool accepted = IsAcceptedListedValue(value);
  const auto file = ResolveListedFile(kProgramDirectory, kBaseUrl, value);
  FUZZ_CHECK(accepted == file.has_value());
  if (!accepted) return 0;

  // No NUL or other control character to cut or bend the path the system
  // sees, no '?' or '#' to end the path part of the URL.
  FUZZ_CHECK(std::none_of(value.begin(), value.end(), fuzz::IsControl));
  FUZZ_CHECK(value.find_first_of("?#") == std::string_view::npos);

  FUZZ_CHECK(file->value == value);
  const std::string& relative = file->relativePath;
  FUZZ_CHECK(!relative.empty() && relative.front() != '/' && relative.back() != '/');
  FUZZ_CHECK(relative.find('\\') == std::string::npos && relative.find("//") == std::string::npos);
  FUZZ_CHECK(!HasDotSegment(relative));
  FUZZ_CHECK(!(relative.size() >= 2 && relative[1] == ':' && std::isalpha(static_cast<unsigned char>(relative[0]))));
  FUZZ_CHECK(file->targetPath == std::string(kProgramDirectory) + relative);
  FUZZ_CHECK(file->stagedPath == file->targetPath + kStagedSuffix);
  FUZZ_CHECK(file->url == std::string(kBaseUrl) + relative);

  // Canonicalising the URL (escapes, dot segments) keeps it in the release
  // folder on the server.
  const auto canonical = CanonicalizeUrl(file->url);
  if (canonical) FUZZ_CHECK(canonical->starts_with(kBaseUrl) && canonical->size() > kBaseUrl.size());
  return 0;
}
