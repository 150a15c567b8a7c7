#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorbit::test {

// What the server answers for one path.
struct HttpTestResponse {
  int status = 200;
  std::string body;
  bool chunked = false;             // Transfer-Encoding: chunked, chunks of chunkSize
  bool sendContentLength = true;    // ignored when chunked
  std::size_t chunkSize = 1000;
  std::optional<std::size_t> stallAfter;  // send this many body bytes, then hold the connection
  std::optional<std::size_t> dropAfter;   // send this many body bytes, then close
  bool endless = false;                   // after the body, repeat it until the client gives up
  std::chrono::milliseconds trickle{0};   // one byte of the body per interval
  std::string location;                   // a Location header, for redirects
  std::optional<std::string> raw;         // these bytes instead of any response
};

// An HTTP/1.1 file server on 127.0.0.1 for tests, one thread per connection,
// every connection closed after its response. Unknown paths answer 404.
class HttpTestServer {
 public:
  explicit HttpTestServer(unsigned short port = 0);  // 0: any free port
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  unsigned short Port() const { return m_port; }
  std::string BaseUrl() const;  // http://127.0.0.1:PORT/

  void Serve(const std::string& path, HttpTestResponse response);
  void ServeText(const std::string& path, std::string body) { Serve(path, HttpTestResponse{.body = std::move(body)}); }
  // GET urlPrefix + name answers with directory + name when that file exists.
  void ServeDirectory(const std::string& urlPrefix, const std::string& directory);
  void Remove(const std::string& path);

  std::vector<std::string> RequestedPaths() const;
  // The raw request heads (request line and headers), in arrival order.
  std::vector<std::string> RequestHeads() const;

  // Ends every connection and stops listening; the destructor does it too.
  void Stop();

 private:
  void AcceptLoop();
  void HandleConnection(boost::asio::ip::tcp::socket& socket);
  std::optional<HttpTestResponse> Lookup(const std::string& path) const;

  boost::asio::io_context m_io;
  boost::asio::ip::tcp::acceptor m_listener;
  unsigned short m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  std::map<std::string, HttpTestResponse> m_responses;
  std::vector<std::pair<std::string, std::string>> m_directories;
  std::vector<std::string> m_heads;
  std::vector<std::string> m_paths;
  std::vector<boost::asio::ip::tcp::socket*> m_connections;
  std::vector<std::thread> m_workers;
  std::thread m_acceptor;
};

}  // namespace zorbit::test
