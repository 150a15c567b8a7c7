// Any text as a URL: canonicalisation never overruns, never returns more
// than the 1023 bytes a request URL may take, and what it returns before
// the query or fragment is escaped and free of dot segments.
#include <string>

#include "FuzzCheck.h"
#include "platform/posix/Internet.h"

using namespace zorbit;
using namespace zorbit::update;
using namespace zorbit::platform;

namespace {
bool IsUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url = fuzz::AsText(data, size);
  const auto canonical = CanonicalizeUrl(url);
  if (!canonical) return 0;
  FUZZ_CHECK(canonical->size() <= kMaxCanonicalUrl);

  // What follows the first '?' or '#' is left alone.
  const std::size_t tail = url.find_first_of("?#");
  const std::string_view rest = tail == std::string_view::npos ? std::string_view() : url.substr(tail);
  FUZZ_CHECK(canonical->ends_with(rest));
  const std::string_view head = std::string_view(*canonical).substr(0, canonical->size() - rest.size());

  // The host is the build's (curl decodes escapes there); the path is what
  // a listed name reaches.
  const std::size_t authority = head.find("://");
  const std::size_t path = authority == std::string_view::npos ? 0 : head.find('/', authority + 3);
  if (path != std::string_view::npos) {
    for (const char c : head.substr(path)) FUZZ_CHECK(!IsUnsafe(static_cast<unsigned char>(c)));
    const std::string segments = std::string(head.substr(path)) + "/";
    FUZZ_CHECK(segments.find("/./") == std::string::npos && segments.find("/../") == std::string::npos);
  }
  return 0;
}
