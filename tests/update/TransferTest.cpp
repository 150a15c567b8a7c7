/*
 * Tests the updater's HTTP layer against the local test server of TransferFixture. It covers
 * opening URLs with OpenUrl, streaming bodies into the install directory or into memory, and the
 * progress reports, body limits, deadlines and aborts that govern a transfer. DownloadToFile below
 * mirrors staging: it refuses a non-2xx reply, writes through CInstallDirectory and removes the
 * file when storing or closing fails. Tables check the progress counts for each body shape and how
 * BodyLimit treats announced, chunked, endless and short bodies. Other tests check request
 * headers, URL canonicalisation, and that a deadline or Abort leaves the handle refusing later
 * requests.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <thread>

#include "TransferFixture.h"
#include "core/update/InstallDirectory.h"
#include "core/update/Internet.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using test::HttpTestResponse;
using test::PatternBody;
using test::RecordingProgress;
using test::TempDir;

// Into a new file at dir/name through the program directory's own files;
// none is left when the download fails, as staging does it.
bool DownloadToFile(CUrlRequest& request, const TempDir& dir, BodyLimit limit = {}, ProgressSink* progress = nullptr) {
  if (request.Status() < 200 || request.Status() > 299) return false;  // an error page never touches the file
  auto directory = CInstallDirectory::Open(dir.Path());
  auto file = directory ? directory->CreateFile("file") : nullptr;
  if (!file) return false;
  bool stored = request.DownloadToFile(*file, limit, progress, nullptr);
  // Close runs even after a failed download, and a failed close fails the whole store.
  stored = file->Close() && stored;
  // Deletes the partial file so a failed store leaves nothing behind; directory is non-null here
  // because file was created from it.
  if (!stored) directory->Remove("file");
  return stored;
}

class TransferTest : public test::TransferFixture {
 protected:
  // Overrides the fixture's Store hook to download into dir/file with a default BodyLimit.
  bool Store(CUrlRequest& request, ProgressSink* progress) override {
    return DownloadToFile(request, dir, {}, progress);
  }
};

struct BodyCase {
  const char* name;
  HttpTestResponse response;
  // range is the single progress range the case expects; positions are the positions reported, one
  // per read.
  std::pair<int, int> range;
  std::vector<int> positions;
};

class DownloadBodyTest : public TransferTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(DownloadBodyTest, StoresWholeBodyAndCountsReads) {
  server.Serve("/f", GetParam().response);
  RecordingProgress progress;
  const Outcome outcome = Fetch("f", &progress);
  ASSERT_TRUE(outcome.opened);
  EXPECT_TRUE(outcome.stored);
  EXPECT_EQ(dir.Read("file"), GetParam().response.body);
  ASSERT_EQ(progress.ranges.size(), 1u);
  EXPECT_EQ(progress.ranges[0], GetParam().range);
  // Reads are at most 2048 bytes, so the count can only grow with the size.
  EXPECT_EQ(progress.positions, GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadBodyTest,
    testing::Values(
        BodyCase{"FiveThousandBytes", {.body = PatternBody(5000)}, {0, 2}, {1, 2, 3}},
        BodyCase{"ExactChunk", {.body = PatternBody(2048)}, {0, 1}, {1}},
        BodyCase{"Empty", {.body = ""}, {0, 0}, {}},
        BodyCase{"NoContentLength", {.body = PatternBody(3000), .sendContentLength = false}, {0, 0}, {1, 2}},
        BodyCase{"Chunked", {.body = PatternBody(4096), .chunked = true, .chunkSize = 1000}, {0, 0}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, LargeBodyStreamsIntactInChunksOfAtMost2048) {
  const std::string body = PatternBody(3 * 1024 * 1024 + 17);
  // Each 70000-byte chunk is larger than one read, so it is split across many reads.
  server.Serve("/big", {.body = body, .chunked = true, .chunkSize = 70000});
  RecordingProgress progress;
  ASSERT_TRUE(Fetch("big", &progress).stored);
  EXPECT_EQ(dir.Read("file"), body);
  // 3 MiB + 17 bytes = 3145745 bytes, which need at least 3145745 / 2048 + 1 = 1537 reads;
  // positions must then count up by one with no gaps.
  EXPECT_GE(progress.positions.size(), body.size() / 2048 + 1);
  for (std::size_t i = 0; i < progress.positions.size(); ++i) ASSERT_EQ(progress.positions[i], int(i) + 1);
}

TEST_F(TransferTest, ErrorStatusFailsWithoutTouchingTheFile) {
  dir.Write("file", "old content");
  // Every status reuses the same path. The old file must survive each one, because DownloadToFile
  // returns before it opens the file.
  for (int status : {404, 500, 403}) {
    server.Serve("/missing", {.status = status, .body = "<html>error page</html>"});
    const Outcome outcome = Fetch("missing");
    EXPECT_TRUE(outcome.opened) << status;
    EXPECT_FALSE(outcome.stored) << status;
    EXPECT_EQ(dir.Read("file"), "old content") << status;
  }
}

TEST_F(TransferTest, UnreachableServerOpensNothing) {
  const unsigned short port = server.Port();
  // Keeps the port but stops the server, so the URL names a port with nothing listening there.
  server.Stop();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/update.ini";
  EXPECT_FALSE(OpenUrl(*internet, url));
}

TEST_F(TransferTest, SendsAgentAndBypassesCaches) {
  server.ServeText("/update.ini", "x");
  ASSERT_TRUE(Fetch("update.ini").stored);
  ASSERT_EQ(server.RequestHeads().size(), 1u);
  // The added CRLF lets the last header line match the same CRLF-terminated search as the others.
  const std::string head = server.RequestHeads()[0] + "\r\n";
  EXPECT_NE(head.find("User-Agent: AutoUpdateAgent\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Pragma: no-cache\r\n"), std::string::npos) << head;
}

TEST_F(TransferTest, OpenReplacesUrlByCanonicalForm) {
  server.ServeText("/zorbit/Skin/a%20b.smf", "skin");
  std::string url = server.BaseUrl() + "zorbit/x/../Skin/./a b.smf";
  RequestHandle request = OpenUrl(*internet, url);
  ASSERT_TRUE(request);
  // OpenUrl rewrites url in place: it resolves the ".." and "." segments and percent-encodes the
  // space, so the request reaches the served path.
  EXPECT_EQ(url, server.BaseUrl() + "zorbit/Skin/a%20b.smf");
  EXPECT_TRUE(DownloadToFile(*request, dir));
  EXPECT_EQ(dir.Read("file"), "skin");
}

// Every body has a bound: announced or not, a body past it fails, and an
// exact length fails short bodies too.
struct LimitCase {
  const char* name;
  HttpTestResponse response;
  BodyLimit limit;
  bool stored;
};

class DownloadLimitTest : public TransferTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(DownloadLimitTest, HoldsTheBodyToItsLimit) {
  server.Serve("/f", GetParam().response);
  std::string url = server.BaseUrl() + "f";
  RequestHandle request = OpenUrl(*internet, url);
  ASSERT_TRUE(request);
  EXPECT_EQ(DownloadToFile(*request, dir, GetParam().limit), GetParam().stored);
  // A failed limit must also leave no file, through the removal in DownloadToFile.
  EXPECT_EQ(dir.Exists("file"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadLimitTest,
    testing::Values(LimitCase{"WithinLimit", {.body = PatternBody(100)}, BodyLimit::AtMost(100), true},
                    LimitCase{"AnnouncedTooLong", {.body = PatternBody(100)}, BodyLimit::AtMost(99), false},
                    LimitCase{"ChunkedTooLong", {.body = PatternBody(100), .chunked = true, .chunkSize = 10}, BodyLimit::AtMost(99), false},
                    LimitCase{"Endless", {.body = PatternBody(1000), .endless = true}, BodyLimit::AtMost(1 << 20), false},
                    LimitCase{"Exact", {.body = PatternBody(100), .chunked = true}, BodyLimit::Exactly(100), true},
                    LimitCase{"ShorterThanExact", {.body = PatternBody(99), .chunked = true}, BodyLimit::Exactly(100), false},
                    LimitCase{"AnnouncedShorterThanExact", {.body = PatternBody(99)}, BodyLimit::Exactly(100), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, SmallTextsComeInMemoryWithinTheirBound) {
  server.ServeText("/sig", "1.2\n");
  server.Serve("/endless", {.body = "xxxx", .endless = true});
  std::string url = server.BaseUrl() + "sig";
  RequestHandle request = OpenUrl(*internet, url);
  ASSERT_TRUE(request);
  // Returns the body when it fits within 4096 bytes; an endless body passes that bound and yields
  // no value.
  EXPECT_EQ(DownloadToMemory(*request, 4096), "1.2\n");
  url = server.BaseUrl() + "endless";
  request = OpenUrl(*internet, url);
  ASSERT_TRUE(request);
  EXPECT_FALSE(DownloadToMemory(*request, 4096));
}

TEST_F(TransferTest, DeadlineEndsATrickleThatTheStallLimitWouldNot) {
  // A byte every 100 ms never trips a stall limit of a minute.
  auto patient = InternetOpen(kInternetAgent, {std::chrono::seconds(60), std::chrono::seconds(60)});
  server.Serve("/trickle", {.body = PatternBody(100000), .trickle = std::chrono::milliseconds(100)});
  // The deadline is an absolute time set on the handle, one second from now, and not a limit on
  // each request.
  patient->SetDeadline(CInternetHandle::Clock::now() + std::chrono::seconds(1));
  std::string url = server.BaseUrl() + "trickle";
  RequestHandle request = OpenUrl(*patient, url);
  ASSERT_TRUE(request);
  // 100000 bytes at a byte every 100 ms would take far longer than the one-second deadline.
  EXPECT_FALSE(DownloadToMemory(*request, 1 << 20));
  // Later requests on the handle fail at once, until a new deadline is set.
  url = server.BaseUrl() + "trickle";
  EXPECT_FALSE(OpenUrl(*patient, url));
}

TEST_F(TransferTest, AbortFromAnotherThreadCutsAStalledDownloadShort) {
#ifdef _WIN32
  // Wine's WinINet keeps a read blocked on a silent server when its handle
  // closes; Windows ends it. Try this on Windows itself.
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine does not end a blocked WinINet read";
#endif
  // Both limits are 60 s, so only the Abort can end the stall within the 30 s bound checked below.
  auto patient = InternetOpen(kInternetAgent, {std::chrono::seconds(60), std::chrono::seconds(60)});
  server.Serve("/stalled", {.body = PatternBody(10000), .stallAfter = 100});
  std::string url = server.BaseUrl() + "stalled";
  RequestHandle request = OpenUrl(*patient, url);
  ASSERT_TRUE(request);
  std::thread aborter([&] {
    // The sleep gives the download time to start and block before the handle is aborted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    patient->Abort();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DownloadToFile(*request, dir));
  aborter.join();
  // Without the abort this would wait for the 60 s stall limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  std::string again = server.BaseUrl() + "stalled";
  // After Abort the handle refuses new requests as well.
  EXPECT_FALSE(OpenUrl(*patient, again));
}

}  // namespace
