#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorbit::test {

// A loopback stand-in for the statistics service. It accepts connections
// one after another, records each request's raw bytes (headers and the
// Content-Length body), then sends its canned bytes. After that it closes
// the connection; with Hold it keeps it open without a further byte, with
// Trickle sends one more byte every few hundred milliseconds, with Repeat
// sends the canned bytes again and again, until the client gives up or the
// server is destroyed.
class SoapStubServer {
 public:
  enum class AfterResponse { Close, Hold, Trickle, Repeat };

  explicit SoapStubServer(std::string response, AfterResponse after = AfterResponse::Close,
                          unsigned short port = 0);
  ~SoapStubServer();
  SoapStubServer(const SoapStubServer&) = delete;
  SoapStubServer& operator=(const SoapStubServer&) = delete;

  unsigned short Port() const { return m_port; }
  std::vector<std::string> Requests() const;

  // Runs on the server's thread once a request is in, before the response.
  void OnRequest(std::function<void()> hook) { m_onRequest = std::move(hook); }

 private:
  void Serve();
  void HandleConnection(int fd);
  bool WaitReadable(int fd, int timeoutMs) const;

  std::string m_response;
  AfterResponse m_after;
  int m_listenFd = -1;
  int m_stopPipe[2] = {-1, -1};
  unsigned short m_port = 0;
  std::function<void()> m_onRequest;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

// A loopback port that refuses connections for as long as this lives: bound,
// never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  unsigned short Port() const { return m_port; }

 private:
  int m_fd = -1;
  unsigned short m_port = 0;
};

// An HTTP response with a Content-Length header.
std::string HttpResponse(int status, const std::string& reason, const std::string& body,
                         const std::string& contentType = "text/xml; charset=utf-8");

}  // namespace zorbit::test
