/*
 * Serves canned HTTP replies on loopback for tests. The constructor binds the listener and starts
 * an accept thread, which hands each connection to a worker thread of its own running
 * HandleConnection. The worker reads the request head, records it and its path, and looks the path
 * up among exact responses and then directory prefixes. It then writes a reply shaped by that
 * response's options. One mutex guards the responses, directories, logs and connection list shared
 * with the public methods; Stop sets m_stopping, wakes the accept, shuts live sockets down and
 * joins every thread.
 */
#include "HttpTestServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorbit::test {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// asio::write sends every byte or fails, so a false result means the client is gone and the caller
// stops sending.
bool SendAll(tcp::socket& socket, const char* data, std::size_t size) {
  boost::system::error_code error;
  asio::write(socket, asio::buffer(data, size), error);
  return !error;
}

bool SendAll(tcp::socket& socket, const std::string& text) { return SendAll(socket, text.data(), text.size()); }

// Codes other than the three listed get the placeholder phrase "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HttpTestServer::HttpTestServer(unsigned short port) : m_listener(m_io) {
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  m_listener.open(endpoint.protocol(), error);
  // Each step runs only if the previous one succeeded, so the single check below covers all four.
  if (!error) m_listener.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) m_listener.bind(endpoint, error);
  if (!error) m_listener.listen(64, error);
  if (error) throw std::runtime_error("HttpTestServer: cannot listen on port " + std::to_string(port));
  // With port 0 the system picks a free port. Reading it back here, before the accept thread
  // starts, gives Port() and BaseUrl() the real number.
  m_port = m_listener.local_endpoint().port();
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() { Stop(); }

std::string HttpTestServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

void HttpTestServer::Serve(const std::string& path, HttpTestResponse response) {
  std::lock_guard lock(m_mutex);
  m_responses[path] = std::move(response);
}

void HttpTestServer::ServeDirectory(const std::string& urlPrefix, const std::string& directory) {
  std::lock_guard lock(m_mutex);
  m_directories.emplace_back(urlPrefix, directory);
}

void HttpTestServer::Remove(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_responses.erase(path);
}

std::vector<std::string> HttpTestServer::RequestedPaths() const {
  std::lock_guard lock(m_mutex);
  return m_paths;
}

std::vector<std::string> HttpTestServer::RequestHeads() const {
  std::lock_guard lock(m_mutex);
  return m_heads;
}

void HttpTestServer::Stop() {
  // exchange lets only the first call do the work, so an explicit Stop followed by the destructor
  // stops once.
  if (m_stopping.exchange(true)) return;
  // A connection to itself wakes the blocked accept.
  {
    boost::system::error_code error;
    tcp::socket waker(m_io);
    waker.connect(tcp::endpoint(asio::ip::address_v4::loopback(), m_port), error);
  }
  // The listener is closed only after the accept thread, which uses it, has ended.
  if (m_acceptor.joinable()) m_acceptor.join();
  boost::system::error_code ignored;
  m_listener.close(ignored);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(m_mutex);
    // Shutting each live socket down ends any worker blocked reading it, such as one holding a
    // stalled reply open.
    for (tcp::socket* socket : m_connections) socket->shutdown(tcp::socket::shutdown_both, ignored);
    // Workers are taken out under the lock but joined after it is released, because each worker
    // locks m_mutex as it finishes.
    workers.swap(m_workers);
  }
  for (std::thread& worker : workers) worker.join();
}

void HttpTestServer::AcceptLoop() {
  while (!m_stopping) {
    // The worker's lambda holds a shared_ptr copy, so the socket lives as long as that thread.
    // m_connections keeps only the raw pointer.
    auto socket = std::make_shared<tcp::socket>(m_io);
    boost::system::error_code error;
    m_listener.accept(*socket, error);
    // A failed accept, or the waking connection from Stop, is dropped and the loop checks
    // m_stopping again.
    if (error || m_stopping) continue;
    std::lock_guard lock(m_mutex);
    m_connections.push_back(socket.get());
    m_workers.emplace_back([this, socket] { HandleConnection(*socket); });
  }
}

std::optional<HttpTestResponse> HttpTestServer::Lookup(const std::string& path) const {
  std::lock_guard lock(m_mutex);
  // Exact paths win over directories. Directories are tried in the order they were added, and a
  // prefix whose file is missing falls through to the next one.
  if (auto found = m_responses.find(path); found != m_responses.end()) return found->second;
  for (const auto& [prefix, directory] : m_directories) {
    if (path.rfind(prefix, 0) != 0) continue;
    std::ifstream file(directory + "/" + path.substr(prefix.size()), std::ios::binary);
    if (!file) continue;
    std::ostringstream body;
    body << file.rdbuf();
    return HttpTestResponse{.body = body.str()};
  }
  return std::nullopt;
}

void HttpTestServer::HandleConnection(tcp::socket& fd) {
  std::string head;
  char buffer[4096];
  boost::system::error_code error;
  // Only the head is read, and any request body stays unread. A closed or failing socket ends the
  // loop with whatever has arrived.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const std::size_t n = fd.read_some(asio::buffer(buffer), error);
    if (error || n == 0) break;
    head.append(buffer, n);
  }
  // The path is the text between the first two spaces, so "GET /a.bin HTTP/1.1" yields "/a.bin". A
  // head without two spaces gets no reply at all.
  const auto firstSpace = head.find(' ');
  const auto secondSpace = head.find(' ', firstSpace + 1);
  if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
    const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    {
      std::lock_guard lock(m_mutex);
      m_heads.push_back(head.substr(0, head.find("\r\n\r\n")));
      m_paths.push_back(path);
    }
    // Lookup takes m_mutex itself, so the lock above must be released before this call.
    const HttpTestResponse response = Lookup(path).value_or(HttpTestResponse{.status = 404, .body = "not found"});
    // stallAfter wins over dropAfter, and neither can exceed the body. A 10-byte body with
    // dropAfter 4 sends 4 bytes.
    const std::size_t limit = std::min(response.body.size(),
                                       response.stallAfter.value_or(response.dropAfter.value_or(response.body.size())));
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    reply += "Connection: close\r\n";
    if (!response.location.empty()) reply += "Location: " + response.location + "\r\n";
    if (response.chunked) {
      reply += "Transfer-Encoding: chunked\r\n";
    } else if (response.sendContentLength && !response.endless) {
      // The header announces the full body size, so a dropped or stalled body reaches the client
      // short of it.
      reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    reply += "\r\n";
    // raw replaces the whole reply, headers included. Clearing ok afterwards keeps any body from
    // following.
    if (response.raw) reply = *response.raw;
    bool ok = SendAll(fd, reply);
    if (response.raw) ok = false;
    for (std::size_t offset = 0; ok && offset < limit;) {
      // Without chunking the rest goes out in one write. With chunking it goes in pieces of
      // chunkSize, so 2500 bytes at 1000 go as 1000, 1000 and 500.
      std::size_t size = std::min(response.chunked ? response.chunkSize : limit - offset, limit - offset);
      if (response.trickle.count() > 0) {
        if (m_stopping) break;
        std::this_thread::sleep_for(response.trickle);
        // Trickling sends one byte per interval, as one-byte chunks when chunked, and stops once
        // Stop has begun.
        size = 1;
      }
      if (response.chunked) {
        char header[32];
        std::snprintf(header, sizeof header, "%zx\r\n", size);
        ok = SendAll(fd, header) && SendAll(fd, response.body.data() + offset, size) && SendAll(fd, "\r\n");
      } else {
        ok = SendAll(fd, response.body.data() + offset, size);
      }
      offset += size;
    }
    while (ok && response.endless && !m_stopping && !response.body.empty()) ok = SendAll(fd, response.body);
    // The closing zero chunk goes out only when the whole body was sent, so a cut-short chunked
    // body stays unterminated.
    if (ok && response.chunked && limit == response.body.size()) SendAll(fd, "0\r\n\r\n");
    if (ok && response.stallAfter) {
      // Hold the connection open and silent until the client or the test
      // ends it (Stop shuts the socket down, which ends this read).
      while (!m_stopping && fd.read_some(asio::buffer(buffer), error) > 0 && !error) {
      }
    }
  }
  // Half-closing tells the client the reply is over. Removing the pointer keeps Stop from touching
  // a socket that is about to be freed.
  fd.shutdown(tcp::socket::shutdown_send, error);
  std::lock_guard lock(m_mutex);
  std::erase(m_connections, &fd);
}

}  // namespace zorbit::test
