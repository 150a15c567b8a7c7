#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorbit::stats {

// A value at the SOAP boundary: a UTF-16 string, possibly empty, or no
// string at all (sent as a nil element).
using SoapString = std::optional<std::u16string>;

// The proxy's status, COM-style as at the service's boundary: negative
// means failure. The only status type of the statistics client.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr bool FAILED(HRESULT status) { return status < 0; }

// The step at which the last call failed.
enum class SoapClientError {
  None,
  CreateReader,     // no XML reader for the response; nothing was sent
  GenerateRequest,  // the request could not be written; nothing was sent
  Resolve,
  Connect,
  Send,
  Receive,          // no complete response within the time-outs
  HttpStatus,       // neither 200 nor 500
  EmptyResponse,    // 200 without a body
  ParseResponse,    // the 200 body broke the message rules
  Fault,            // 500
  OutOfMemory,      // at any step; whether anything was sent is not known
};

// The failed step's name for the log.
inline constexpr const char* SoapClientErrorStep(SoapClientError error) {
  switch (error) {
    case SoapClientError::None: return "none";
    case SoapClientError::CreateReader: return "XML reader";
    case SoapClientError::GenerateRequest: return "request";
    case SoapClientError::Resolve: return "resolve";
    case SoapClientError::Connect: return "connect";
    case SoapClientError::Send: return "write";
    case SoapClientError::Receive: return "read";
    case SoapClientError::HttpStatus: return "status";
    case SoapClientError::EmptyResponse: return "empty response";
    case SoapClientError::ParseResponse: return "parse";
    case SoapClientError::Fault: return "fault";
    case SoapClientError::OutOfMemory: return "memory";
  }
  return "unknown";
}

// What a status-500 response said; kept, but nothing acts on it.
struct SoapFault {
  std::string code;
  std::string string;
  std::string actor;
  bool hasDetail = false;
};

}  // namespace zorbit::stats
