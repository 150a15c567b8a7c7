// A .sig file and the key list as text from anywhere: the same bytes go to
// the signature file reader, the key list reader and the base64 decoder.
#include <algorithm>
#include <string>

#include "FuzzCheck.h"
#include "core/update/ReleaseSignature.h"

using namespace zorbit;
using namespace zorbit::update;

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void CheckSignatureFile(std::string_view text) {
  const auto file = ParseSignatureFile(text);
  if (!file) return;
  FUZZ_CHECK(text.size() <= kMaxSignatureFileSize);
  FUZZ_CHECK(!file->release.empty());
  FUZZ_CHECK(std::none_of(file->release.begin(), file->release.end(), fuzz::IsControl));
  // What the release tool writes for a value, the programs read back as it.
  const std::string formatted = FormatSignatureFile(*file);
  const auto again = ParseSignatureFile(formatted);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->release == file->release && again->length == file->length &&
             again->signature == file->signature);
}

void CheckPublicKeys(std::string_view text) {
  const auto keys = ParsePublicKeys(text);
  if (!keys) return;
  if (text.empty()) {
    FUZZ_CHECK(keys->empty());
    return;
  }
  // One key per entry, each entry its key's base64 (so never empty).
  FUZZ_CHECK(keys->size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
  std::size_t start = 0;
  for (const PublicKey& key : *keys) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    FUZZ_CHECK(TrimBlanks(text.substr(start, end - start)) == EncodeBase64(key.data(), key.size()));
    start = end + 1;
  }
}

void CheckBase64(std::string_view text) {
  const auto bytes = DecodeBase64(text);
  if (!bytes) return;
  FUZZ_CHECK(!text.empty() && !bytes->empty());
  // Only the canonical, padded text of the bytes decodes.
  FUZZ_CHECK(EncodeBase64(bytes->data(), bytes->size()) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  CheckSignatureFile(text);
  CheckPublicKeys(text);
  CheckBase64(text);
  return 0;
}
