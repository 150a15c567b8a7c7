// The profile reader and the manifest on top of it, fed a whole update.ini.
#include <string>

#include "FuzzCheck.h"
#include "core/update/Manifest.h"
#include "core/update/ProfileReader.h"
#include "core/update/VersionRule.h"

using namespace zorbit;
using namespace zorbit::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  // The section is built once; every lookup after that is a hash probe, so
  // walking a list of any length stays linear in the text (a reader that
  // rescans the text per key times out here on tens of thousands of keys).
  const CProfileSection section(text, kProductSection);
  std::size_t listed = 0;
  while (!section.Get("FILE" + std::to_string(listed + 1), "", kFileValueBufferSize).empty()) ++listed;
  const std::string version = section.Get("VERSION", kDefaultVersion, kVersionBufferSize);
  FUZZ_CHECK(version.size() < kVersionBufferSize);
  // Section and key names fold case.
  FUZZ_CHECK(CProfileSection(text, "ZORBIT").Get("version", kDefaultVersion, kVersionBufferSize) == version);

  const auto manifest = ParseManifest(text);
  if (size > kMaxManifestSize || listed > kMaxListedFiles) {
    FUZZ_CHECK(!manifest);
    return 0;
  }
  FUZZ_CHECK(manifest);
  FUZZ_CHECK(manifest->version == version);
  FUZZ_CHECK(manifest->files.size() == listed);
  for (std::size_t n = 0; n < listed; ++n) {
    const std::string& value = manifest->files[n];
    FUZZ_CHECK(!value.empty() && value.size() < kFileValueBufferSize);
    FUZZ_CHECK(value == section.Get("FILE" + std::to_string(n + 1), "", kFileValueBufferSize));
  }

  // Whatever VERSION says (inf, nan, 1e308, 9junk), the rule stays an order:
  // nothing is newer than itself, and an empty installed version is never
  // compared.
  FUZZ_CHECK(!IsNewerVersion(manifest->version, manifest->version));
  FUZZ_CHECK(!IsNewerVersion(manifest->version, ""));
  FUZZ_CHECK(!(IsNewerVersion(manifest->version, kDefaultVersion) && IsNewerVersion(kDefaultVersion, manifest->version)));
  return 0;
}
