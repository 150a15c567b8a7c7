#pragma once

#include <chrono>
#include <string>

#include "SoapTypes.h"

namespace zorbit::stats {

struct SoapHttpResponse {
  unsigned status = 0;
  std::string body;
};

// Sends one prepared HTTP request over a fresh TCP connection and reads the
// response. The connection goes to the first address the name resolves to,
// never through a proxy. The connect, the send and each wait for the
// response (for its whole header, then for each piece of its body) are
// bounded by the time-out, and reading the response by three time-outs.
class SoapSocketClient {
 public:
  SoapSocketClient(std::string host, unsigned short port, std::chrono::milliseconds timeout);

  // SoapClientError::None with the final response, or the step that failed.
  SoapClientError SendRequest(const std::string& request, SoapHttpResponse& response) const;

 private:
  // Logs the step with its cause and returns it.
  SoapClientError Failed(SoapClientError step, const std::string& why) const;

  std::string m_host;
  unsigned short m_port;
  std::chrono::milliseconds m_timeout;
};

}  // namespace zorbit::stats
