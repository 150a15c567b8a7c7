#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "SoapTypes.h"
#include "XmlEventReader.h"

namespace zorbit::stats {

// Each connect, send and receive wait of a service call.
inline constexpr std::chrono::milliseconds kSocketTimeout{10000};

// Where the statistics service is and how long each socket wait may take.
struct ServiceEndpoint {
  std::string host;
  unsigned short port = 80;
  std::string namespaceUri;
  std::chrono::milliseconds timeout = kSocketTimeout;

  // The service the shipped client reports to: the built-in host and
  // namespace, the socket time-out.
  static ServiceEndpoint BuiltIn();
};

// Client of the statistics service's SOAP 1.1 operation AddClientInstall,
// document/literal wrapped, at "/LoginService.asmx". Each object serves
// one call at a time; the call is synchronous on the caller's thread and
// never retried.
class CLoginServiceT {
 public:
  CLoginServiceT();
  explicit CLoginServiceT(ServiceEndpoint endpoint);

  // Sends the four values in this order. On success AddClientInstallResult
  // receives the result's text, or no string when the response had none or
  // a nil one; on failure it is left as it was.
  HRESULT AddClientInstall(const SoapString& IP, const SoapString& computerName,
                           const SoapString& IEedition, const SoapString& SysetmInfo,
                           SoapString* AddClientInstallResult);

  // What the last call left behind; nothing in the program acts on it.
  SoapClientError GetClientError() const { return m_clientError; }
  const SoapFault& GetFault() const { return m_fault; }

 private:
  HRESULT Fail(SoapClientError error);

  ServiceEndpoint m_endpoint;
  // The response parser, made on the first call and kept for the next.
  std::unique_ptr<XmlEventReader> m_xml;
  SoapClientError m_clientError = SoapClientError::None;
  SoapFault m_fault;
};

}  // namespace zorbit::stats
