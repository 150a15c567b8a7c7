#pragma once

// A statistics service peer on loopback for tests, plain Asio, so the same
// tests run on every platform.
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace zorbit::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Takes one connection on 127.0.0.1, reads one request (headers and its
// Content-Length body), writes its reply and then closes, or with `hold`
// keeps the connection open without another byte.
class LoopbackPeer {
 public:
  LoopbackPeer(std::string reply, bool hold) : m_reply(std::move(reply)), m_hold(hold) {
    m_acceptor.open(tcp::v4());
    m_acceptor.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    m_acceptor.listen();
    m_acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      m_socket.emplace(std::move(socket));
      ReadHead();
    });
    m_thread = std::thread([this] { m_context.run(); });
  }
  ~LoopbackPeer() {
    m_context.stop();
    m_thread.join();
  }

  unsigned short Port() const { return m_acceptor.local_endpoint().port(); }
  // The request's bytes as they arrived; empty when none came in time.
  std::string Request(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto request = m_request.get_future();
    return request.wait_for(wait) == std::future_status::ready ? request.get() : std::string();
  }

 private:
  void ReadHead() {
    asio::async_read_until(*m_socket, asio::dynamic_buffer(m_received), "\r\n\r\n",
                           [this](boost::system::error_code error, std::size_t headEnd) {
                             if (error) return;
                             const std::string key = "Content-Length: ";
                             const auto at = m_received.find(key);
                             const std::size_t length =
                                 at < headEnd ? std::stoul(m_received.substr(at + key.size())) : 0;
                             ReadBody(headEnd + length);
                           });
  }
  void ReadBody(std::size_t total) {
    if (m_received.size() >= total) return Reply();
    asio::async_read(*m_socket, asio::dynamic_buffer(m_received), asio::transfer_exactly(total - m_received.size()),
                     [this](boost::system::error_code error, std::size_t) {
                       if (!error) Reply();
                     });
  }
  void Reply() {
    m_request.set_value(m_received);
    asio::async_write(*m_socket, asio::buffer(m_reply), [this](boost::system::error_code, std::size_t) {
      if (!m_hold) m_socket->close();
    });
  }

  std::string m_reply;
  bool m_hold;
  asio::io_context m_context;
  tcp::acceptor m_acceptor{m_context};
  std::optional<tcp::socket> m_socket;
  std::string m_received;
  std::promise<std::string> m_request;
  std::thread m_thread;
};

}  // namespace zorbit::test
