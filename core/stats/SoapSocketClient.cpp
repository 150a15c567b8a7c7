#include "SoapSocketClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>

#include "core/log/Log.h"

namespace zorbit::stats {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A response is a few hundred bytes; anything far beyond is refused rather
// than held in memory.
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// Each wait is bounded by the socket time-out; this also bounds a server
// that trickles bytes just often enough to keep every single wait short.
constexpr int kResponseWaitsBound = 3;

// Runs one asynchronous operation to its end on the calling thread: Beast's
// stream time-outs apply to asynchronous operations only.
template <typename Start>
beast::error_code Await(asio::io_context& context, Start start) {
  beast::error_code result = asio::error::would_block;
  start([&result](beast::error_code error, auto&&...) { result = error; });
  context.restart();
  context.run();
  return result;
}

}  // namespace

SoapClientError SoapSocketClient::Failed(SoapClientError step, const std::string& why) const {
  zorbit::log::Error("stats", std::string("SOAP call to ") + m_host + ":" + std::to_string(m_port) +
                                  " failed at " + SoapClientErrorStep(step) + ": " + why);
  return step;
}

SoapSocketClient::SoapSocketClient(std::string host, unsigned short port, std::chrono::milliseconds timeout)
    : m_host(std::move(host)), m_port(port), m_timeout(timeout) {}

SoapClientError SoapSocketClient::SendRequest(const std::string& request, SoapHttpResponse& response) const {
  asio::io_context context;

  // The system's resolver takes as long as it takes; no address-configured
  // filter, so a loopback-only machine still resolves its own addresses.
  tcp::resolver resolver(context);
  beast::error_code error;
  const auto addresses = resolver.resolve(m_host, std::to_string(m_port), tcp::resolver::numeric_service, error);
  if (error || addresses.empty())
    return Failed(SoapClientError::Resolve, error ? error.message() : "no address");

  beast::tcp_stream stream(context);
  stream.expires_after(m_timeout);
  if (const auto failure =
          Await(context, [&](auto handler) { stream.async_connect(addresses.begin()->endpoint(), handler); }))
    return Failed(SoapClientError::Connect, failure.message());

  stream.expires_after(m_timeout);
  if (const auto failure =
          Await(context, [&](auto handler) { asio::async_write(stream, asio::buffer(request), handler); }))
    return Failed(SoapClientError::Send, failure.message());

  beast::flat_buffer buffer;
  const auto responseDeadline = std::chrono::steady_clock::now() + kResponseWaitsBound * m_timeout;
  std::optional<http::response_parser<http::string_body>> parser;
  for (;;) {
    parser.emplace();
    parser->header_limit(kHeaderLimit);
    parser->body_limit(kBodyLimit);
    // One wait lasts until the parser moves on: the whole header, or the
    // next piece of the body.
    while (!parser->is_done()) {
      // By the wall clock: interim responses that keep coming, or bytes
      // already buffered, never wait on the socket's timer.
      if (std::chrono::steady_clock::now() >= responseDeadline)
        return Failed(SoapClientError::Receive, "no final response within " +
                                                    std::to_string(kResponseWaitsBound * m_timeout.count()) + " ms");
      stream.expires_at(std::min(std::chrono::steady_clock::now() + m_timeout, responseDeadline));
      if (const auto failure =
              Await(context, [&](auto handler) { http::async_read_some(stream, buffer, *parser, handler); }))
        return Failed(SoapClientError::Receive, failure.message());
    }
    // Interim responses come before the final one.
    const unsigned status = parser->get().result_int();
    if (status < 100 || status >= 200 || status == 101) break;
  }

  response.status = parser->get().result_int();
  response.body = std::move(parser->get().body());
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  return SoapClientError::None;
}

}  // namespace zorbit::stats
