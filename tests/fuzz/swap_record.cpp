// update.swap as a crash may leave it: a record that reads at all names only
// acceptable files and writes back as itself.
#include <string>

#include "FuzzCheck.h"
#include "core/update/ListedFile.h"
#include "core/update/ReleaseSwap.h"

using namespace zorbit;
using namespace zorbit::update;

namespace {
bool Same(const SwapRecord& a, const SwapRecord& b) {
  if (a.state != b.state || a.release != b.release || a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].value != b.files[i].value || a.files[i].existed != b.files[i].existed) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = ParseSwapRecord(fuzz::AsText(data, size));
  if (!record) return 0;
  FUZZ_CHECK(!record->release.empty());
  for (const auto& entry : record->files) FUZZ_CHECK(IsAcceptedListedValue(entry.value));
  const std::string formatted = FormatSwapRecord(*record);
  const auto again = ParseSwapRecord(formatted);
  FUZZ_CHECK(again && Same(*again, *record));
  FUZZ_CHECK(FormatSwapRecord(*again) == formatted);
  return 0;
}
