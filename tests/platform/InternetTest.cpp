/*
 * Checks the libcurl transfers in two ways. First, the shared TransferFixture checks run through
 * DownloadToFile into one fixed file, and a body the server drops or stalls must fail without
 * leaving that file behind. Second, a table of URLs shows that CanonicalizeUrl escapes spaces,
 * quotes, angle brackets and non-ASCII bytes in the path. It also removes dot segments, leaves the
 * query and fragment untouched, and refuses a URL longer than 1023 bytes or text that is not a
 * URL.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TransferFixture.h"
#include "platform/posix/Internet.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using namespace zorbit::platform;
using test::PatternBody;

// The libcurl transfers' own: downloads to a path, and curl's canonical URLs.
// What every platform's transfers do is in tests/update/TransferTest.cpp.
class InternetTest : public test::TransferFixture {
 protected:
  // Each fixture fetch lands here, so every shared transfer check runs against a download to
  // dir/"file" with the progress sink passed through.
  bool Store(CUrlRequest& request, ProgressSink* progress) override {
    return DownloadToFile(request, dir / "file", {}, progress);
  }
};

TEST_F(InternetTest, BrokenTransfersFail) {
  // The stub promises 10000 bytes but closes after 3000, so the transfer ends short and must count
  // as failed.
  server.Serve("/dropped", {.body = PatternBody(10000), .dropAfter = 3000});
  EXPECT_FALSE(Fetch("dropped").stored);
  EXPECT_FALSE(dir.Exists("file"));  // a failed download never leaves its partial file
  // Here the stub stops sending after 3000 bytes and keeps the connection open, so only the
  // handle's own stall limit can end the transfer.
  server.Serve("/stalled", {.body = PatternBody(10000), .stallAfter = 3000});
  EXPECT_FALSE(Fetch("stalled").stored);  // the 1 s stall limit of this handle
}

// One row of the URL table; the expected form is compared byte for byte.
struct CanonicalCase {
  const char* in;
  const char* out;  // nullptr: refused
};

class CanonicalUrlTest : public testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalUrlTest, EscapesAndRemovesDotSegments) {
  const auto canonical = CanonicalizeUrl(GetParam().in);
  // A row with an expected form must canonicalize to exactly it; a row without one must be
  // refused.
  if (GetParam().out) {
    ASSERT_TRUE(canonical) << GetParam().in;
    EXPECT_EQ(*canonical, GetParam().out);
  } else {
    EXPECT_FALSE(canonical) << GetParam().in;
  }
}

const std::string kLongUrl = "http://h/" + std::string(1014, 'a');  // 1023 bytes
// One byte past kLongUrl, 1024 in all, which is the first length refused.
const std::string kTooLongUrl = kLongUrl + "b";

// Query and fragment keep their spaces and dot segments, while the path's are rewritten. Each
// UTF-8 byte of the non-ASCII character becomes its own %XX escape, three escapes in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalUrlTest,
    testing::Values(CanonicalCase{"http://h/zorbit/update.ini", "http://h/zorbit/update.ini"},
                    CanonicalCase{"http://h/a b/c", "http://h/a%20b/c"},
                    CanonicalCase{"http://h/a/./b/../c", "http://h/a/c"},
                    CanonicalCase{"http://h/x?q=a b/../c#f g", "http://h/x?q=a b/../c#f g"},
                    CanonicalCase{"http://h/中", "http://h/%E4%B8%AD"},
                    CanonicalCase{"http://h/a\"<>", "http://h/a%22%3C%3E"},
                    CanonicalCase{kLongUrl.c_str(), kLongUrl.c_str()},
                    CanonicalCase{kTooLongUrl.c_str(), nullptr},
                    CanonicalCase{"not a url", nullptr}));

}  // namespace
