#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorbit::test {

namespace {

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SendAll(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HttpTestServer::HttpTestServer(unsigned short port) {
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listenFd, 64) != 0) {
    close(m_listenFd);
    throw std::runtime_error("HttpTestServer: cannot listen on port " + std::to_string(port));
  }
  socklen_t length = sizeof address;
  getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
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
  if (m_stopping.exchange(true)) return;
  shutdown(m_listenFd, SHUT_RDWR);
  if (m_acceptor.joinable()) m_acceptor.join();
  close(m_listenFd);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(m_mutex);
    for (int fd : m_connections) shutdown(fd, SHUT_RDWR);
    workers.swap(m_workers);
  }
  for (std::thread& worker : workers) worker.join();
}

void HttpTestServer::AcceptLoop() {
  while (!m_stopping) {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_stopping) return;
      continue;
    }
    std::lock_guard lock(m_mutex);
    m_connections.push_back(fd);
    m_workers.emplace_back([this, fd] { HandleConnection(fd); });
  }
}

std::optional<HttpTestResponse> HttpTestServer::Lookup(const std::string& path) const {
  std::lock_guard lock(m_mutex);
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

void HttpTestServer::HandleConnection(int fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  const auto firstSpace = head.find(' ');
  const auto secondSpace = head.find(' ', firstSpace + 1);
  if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
    const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    {
      std::lock_guard lock(m_mutex);
      m_heads.push_back(head.substr(0, head.find("\r\n\r\n")));
      m_paths.push_back(path);
    }
    const HttpTestResponse response = Lookup(path).value_or(HttpTestResponse{.status = 404, .body = "not found"});
    const std::size_t limit = std::min(response.body.size(),
                                       response.stallAfter.value_or(response.dropAfter.value_or(response.body.size())));
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    reply += "Connection: close\r\n";
    if (!response.location.empty()) reply += "Location: " + response.location + "\r\n";
    if (response.chunked) {
      reply += "Transfer-Encoding: chunked\r\n";
    } else if (response.sendContentLength && !response.endless) {
      reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    reply += "\r\n";
    if (response.raw) reply = *response.raw;
    bool ok = SendAll(fd, reply);
    if (response.raw) ok = false;
    for (std::size_t offset = 0; ok && offset < limit;) {
      std::size_t size = std::min(response.chunked ? response.chunkSize : limit - offset, limit - offset);
      if (response.trickle.count() > 0) {
        if (m_stopping) break;
        std::this_thread::sleep_for(response.trickle);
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
    if (ok && response.chunked && limit == response.body.size()) SendAll(fd, "0\r\n\r\n");
    if (ok && response.stallAfter) {
      // Hold the connection open and silent until the test ends it.
      pollfd waiter{fd, POLLIN, 0};
      while (!m_stopping && poll(&waiter, 1, 100) >= 0) {
        if (waiter.revents & (POLLHUP | POLLERR)) break;
        if ((waiter.revents & POLLIN) && recv(fd, buffer, sizeof buffer, 0) <= 0) break;
      }
    }
  }
  shutdown(fd, SHUT_WR);
  {
    std::lock_guard lock(m_mutex);
    std::erase(m_connections, fd);
  }
  close(fd);
}

}  // namespace zorbit::test
