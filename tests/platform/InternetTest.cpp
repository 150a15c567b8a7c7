#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "HttpTestServer.h"
#include "TempDir.h"
#include "platform/posix/Internet.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using namespace zorbit::platform;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::TempDir;

class RecordingProgress : public ProgressSink {
 public:
  void SetRange(int minimum, int maximum) override { ranges.emplace_back(minimum, maximum); }
  void SetPosition(int position) override { positions.push_back(position); }
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
};

std::string Body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// The libcurl transfers' own: downloads to a path, and curl's canonical URLs.
// What every platform's transfers do is in tests/update/TransferTest.cpp.
class InternetTest : public testing::Test {
 protected:
  // Download url into dir/"file"; the outcome of OpenUrl and DownloadToFile.
  struct Outcome {
    bool opened = false;
    bool stored = false;
  };
  Outcome Fetch(const std::string& path, RecordingProgress* progress = nullptr) {
    std::string url = server.BaseUrl() + path;
    RequestHandle request = OpenUrl(*internet, url);
    if (!request) return {};
    return {true, DownloadToFile(*request, dir / "file", {}, progress)};
  }

  HttpTestServer server;
  TempDir dir;
  std::unique_ptr<CInternetHandle> internet = InternetOpen(kInternetAgent, {std::chrono::seconds(5), std::chrono::seconds(1)});
};

TEST_F(InternetTest, BrokenTransfersFail) {
  server.Serve("/dropped", {.body = Body(10000), .dropAfter = 3000});
  EXPECT_FALSE(Fetch("dropped").stored);
  EXPECT_FALSE(dir.Exists("file"));  // a failed download never leaves its partial file
  server.Serve("/stalled", {.body = Body(10000), .stallAfter = 3000});
  EXPECT_FALSE(Fetch("stalled").stored);  // the 1 s stall limit of this handle
}

struct CanonicalCase {
  const char* in;
  const char* out;  // nullptr: refused
};

class CanonicalUrlTest : public testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalUrlTest, EscapesAndRemovesDotSegments) {
  const auto canonical = CanonicalizeUrl(GetParam().in);
  if (GetParam().out) {
    ASSERT_TRUE(canonical) << GetParam().in;
    EXPECT_EQ(*canonical, GetParam().out);
  } else {
    EXPECT_FALSE(canonical) << GetParam().in;
  }
}

const std::string kLongUrl = "http://h/" + std::string(1014, 'a');  // 1023 bytes
const std::string kTooLongUrl = kLongUrl + "b";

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
