/*
 * Runs a one-thread loopback HTTP stub over POSIX sockets. The constructor binds and listens, then
 * starts the thread. Serve accepts connections one at a time and hands each to HandleConnection,
 * which reads one request up to its declared Content-Length and records it under m_mutex for
 * Requests. It then calls the OnRequest hook, sends the canned bytes, and closes, holds, trickles
 * or repeats. The destructor writes one byte to a pipe that every wait also polls, so the thread
 * leaves any wait and can be joined before the descriptors are closed.
 */
#include "SoapStubServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zorbit::test {
namespace {

// Nothing a test sends takes this long; a stuck client is not waited for.
constexpr int kReadTimeoutMs = 5000;
// The poll time-out in Trickle mode: after this long without client data, one more byte is sent.
constexpr int kTrickleIntervalMs = 300;

// Port 0 lets the system pick a free port, and getsockname reports the one actually bound through
// boundPort. SO_REUSEADDR lets a fixed port be bound again soon after an earlier test closed it.
// On bind failure the descriptor is closed before throwing.
int BindLoopback(unsigned short port, unsigned short& boundPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed on port " + std::to_string(port));
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  boundPort = ntohs(address.sin_port);
  return fd;
}

// The declared body length, or 0.
size_t ContentLength(const std::string& head) {
  // The lowercased copy makes the header name match regardless of case, and it has the same length
  // as head, so the offset found in it is read from head. 17 is the length of the searched text,
  // and strtoul skips the blank after the colon: "...\r\nContent-Length: 42" gives 42. No header,
  // or no digits, gives 0.
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

// Content-Length is taken from body.size(), so the header always matches the bytes that follow.
std::string HttpResponse(int status, const std::string& reason, const std::string& body,
                         const std::string& contentType) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The thread starts only after the listening socket and the stop pipe both exist. If either listen
// or pipe2 fails, the listening descriptor is closed before throwing.
SoapStubServer::SoapStubServer(std::string response, AfterResponse after, unsigned short port)
    : m_response(std::move(response)), m_after(after) {
  m_listenFd = BindLoopback(port, m_port);
  if (::listen(m_listenFd, 8) != 0 || ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("listen failed");
  }
  m_thread = std::thread([this] { Serve(); });
}

SoapStubServer::~SoapStubServer() {
  // The byte is never read back, so the pipe stays readable: every later poll on it returns at
  // once, and the thread cannot block again before join.
  const char stop = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(m_stopPipe[1], &stop, 1);
  m_thread.join();
  ::close(m_listenFd);
  ::close(m_stopPipe[0]);
  ::close(m_stopPipe[1]);
}

std::vector<std::string> SoapStubServer::Requests() const {
  // Returns a copy taken under the lock, because the server thread appends concurrently.
  std::lock_guard lock(m_mutex);
  return m_requests;
}

// Readable data on fd, false on time-out or when the server is stopping.
bool SoapStubServer::WaitReadable(int fd, int timeoutMs) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
  // A return of 0 is a time-out and a negative one an error. Stop wins even when data is also
  // ready. POLLHUP and POLLERR count as readable, so the following recv sees the close or the
  // error.
  if (::poll(fds, 2, timeoutMs) <= 0) return false;
  return !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

void SoapStubServer::Serve() {
  // With time-out -1 this ends only when stop is signalled or poll fails. A failed accept is
  // simply retried.
  while (WaitReadable(m_listenFd, -1)) {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    HandleConnection(fd);
    ::close(fd);
  }
}

void SoapStubServer::HandleConnection(int fd) {
  std::string request;
  // expected stays npos until the blank line is seen, then becomes head plus body. With "\r\n\r\n"
  // at index 50 and Content-Length 10, it is 50 + 4 + 10 = 64. The loop also ends after 5 s of
  // silence or on close, and the partial request is still recorded.
  size_t expected = std::string::npos;
  char chunk[4096];
  while (request.size() < expected && WaitReadable(fd, kReadTimeoutMs)) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    request.append(chunk, static_cast<size_t>(got));
    // The head passed on keeps the last header line's CRLF.
    if (const size_t headEnd = request.find("\r\n\r\n");
        expected == std::string::npos && headEnd != std::string::npos)
      expected = headEnd + 4 + ContentLength(request.substr(0, headEnd + 2));
  }
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
  }
  // The hook runs after the request is recorded and before any response byte.
  if (m_onRequest) m_onRequest();

  size_t sent = 0;
  while (sent < m_response.size()) {
    // send may take only part of the buffer, hence the loop. MSG_NOSIGNAL makes a send to a closed
    // peer return an error instead of raising SIGPIPE.
    const ssize_t put = ::send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) return;
    sent += static_cast<size_t>(put);
  }
  if (m_after == AfterResponse::Close) return;
  // The response again and again, as fast as the client takes it.
  while (m_after == AfterResponse::Repeat) {
    // A zero time-out poll checks for stop between sends without waiting.
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    if (::poll(&stop, 1, 0) != 0) return;
    if (::send(fd, m_response.data(), m_response.size(), MSG_NOSIGNAL) <= 0) return;
  }
  // Until the client gives up or the server stops; what it sends is dropped.
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    // Hold waits with no time-out. Trickle wakes after each quiet interval to send one "x". Client
    // data is read and dropped, and a zero or failed recv means the client closed, which ends the
    // connection.
    const int ready = ::poll(fds, 2, m_after == AfterResponse::Trickle ? kTrickleIntervalMs : -1);
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (ready == 0) {
      if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return;
    } else if (::recv(fd, chunk, sizeof chunk, 0) <= 0) {
      return;
    }
  }
}

// Bound but never listening, so connection attempts to m_port are refused.
RefusingPort::RefusingPort() { m_fd = BindLoopback(0, m_port); }

RefusingPort::~RefusingPort() { ::close(m_fd); }

}  // namespace zorbit::test
