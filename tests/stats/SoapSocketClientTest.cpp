// The SOAP transport against a loopback peer that replays canned bytes. The
// peer is plain Asio, so the same test runs on every platform.
#include <gtest/gtest.h>

// Ahead of Asio, which brings in the Windows headers: those define S_OK,
// E_FAIL and FAILED as macros over the names this header declares.
#include "core/stats/SoapSocketClient.h"

#include "LoopbackPeer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using zorbit::stats::SoapClientError;
using zorbit::stats::SoapHttpResponse;
using zorbit::stats::SoapSocketClient;
using zorbit::test::LoopbackPeer;
using namespace std::chrono_literals;

std::string Post(const std::string& body) {
  return "POST /LoginService.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

struct ReplyCase {
  const char* name;
  std::string reply;
  bool hold;
  SoapClientError error;
  unsigned status;
  std::string body;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class SoapSocketClientTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(SoapSocketClientTest, SendsTheRequestAndReadsTheReply) {
  const ReplyCase& c = GetParam();
  LoopbackPeer peer(c.reply, c.hold);
  const std::string request = Post("<soap:Envelope/>");
  SoapHttpResponse response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SoapSocketClient("127.0.0.1", peer.Port(), 300ms).SendRequest(request, response), c.error);
  // Three waits of the time-out at most, with room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(peer.Request(), request);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SoapSocketClientTest,
    testing::Values(
        ReplyCase{"Ok", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, SoapClientError::None, 200,
                  "hello"},
        ReplyCase{"ServerErrorIsStillAResponse", "HTTP/1.1 500 Internal\r\nContent-Length: 5\r\n\r\nfault", false,
                  SoapClientError::None, 500, "fault"},
        ReplyCase{"InterimResponsesComeFirst",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                  false, SoapClientError::None, 200, "ok"},
        ReplyCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
                  false, SoapClientError::None, 200, "abcde"},
        ReplyCase{"ClosedWithoutReply", "", false, SoapClientError::Receive, 0, ""},
        ReplyCase{"BodyCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false,
                  SoapClientError::Receive, 0, ""},
        ReplyCase{"BodyOverTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n", false,
                  SoapClientError::Receive, 0, ""},
        ReplyCase{"SilentPeer", "", true, SoapClientError::Receive, 0, ""},
        ReplyCase{"HeaderOnlyThenSilence", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", true,
                  SoapClientError::Receive, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A request far larger than one socket buffer arrives whole and in order.
TEST(SoapSocketClientBytesTest, LargeRequestArrivesInOrder) {
  std::string body;
  for (int i = 0; body.size() < 512 * 1024; ++i) body += "<v" + std::to_string(i) + "/>";
  LoopbackPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false);
  const std::string request = Post(body);
  SoapHttpResponse response;
  EXPECT_EQ(SoapSocketClient("127.0.0.1", peer.Port(), 2s).SendRequest(request, response), SoapClientError::None);
  EXPECT_EQ(peer.Request(), request);
  EXPECT_EQ(response.status, 200u);
}

TEST(SoapSocketClientBytesTest, RefusedConnectionFailsAtConnect) {
  // Bound but never listening: connections to it are refused.
  asio::io_context context;
  tcp::socket bound(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
  SoapHttpResponse response;
  EXPECT_EQ(SoapSocketClient("127.0.0.1", bound.local_endpoint().port(), 2s).SendRequest(Post("x"), response),
            SoapClientError::Connect);
}

}  // namespace
