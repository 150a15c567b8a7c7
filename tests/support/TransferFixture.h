#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HttpTestServer.h"
#include "TempDir.h"
#include "core/update/Internet.h"

// What the transfer tests of every platform share; header-only, so only a
// test that links the update module includes it.
namespace zorbit::test {

// Every range and position a transfer reports, in order.
class RecordingProgress : public update::ProgressSink {
 public:
  void SetRange(int minimum, int maximum) override { ranges.emplace_back(minimum, maximum); }
  void SetPosition(int position) override { positions.push_back(position); }
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
};

// `size` bytes of the alphabet over and over, so a shifted or dropped piece shows.
inline std::string PatternBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// A loopback server, a scratch folder and a handle that gives up after 5 s
// without a connection or 1 s without a byte. Fetch opens a path of the
// server and stores the body into dir/"file" the way the test's Store does.
class TransferFixture : public testing::Test {
 protected:
  struct Outcome {
    bool opened = false;
    bool stored = false;
  };

  virtual bool Store(update::CUrlRequest& request, update::ProgressSink* progress) = 0;

  Outcome Fetch(const std::string& path, RecordingProgress* progress = nullptr) {
    std::string url = server.BaseUrl() + path;
    update::RequestHandle request = update::OpenUrl(*internet, url);
    if (!request) return {};
    return {true, Store(*request, progress)};
  }

  HttpTestServer server;
  TempDir dir;
  std::unique_ptr<update::CInternetHandle> internet =
      update::InternetOpen(update::kInternetAgent, {std::chrono::seconds(5), std::chrono::seconds(1)});
};

}  // namespace zorbit::test
