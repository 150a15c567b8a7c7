#pragma once

#include <chrono>
#include <string>

#include "SoapTypes.h"

namespace LoginService {

// Where the statistics service is and how long each socket wait may take.
struct ServiceEndpoint {
  std::string host;
  unsigned short port = 80;
  std::string namespaceUri;
  std::chrono::milliseconds timeout{10000};

  // The service the shipped client reports to: the built-in host and
  // namespace, the socket time-out of 10 s.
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
  const std::string& GetRequest() const { return m_request; }

 private:
  HRESULT Fail(SoapClientError error);

  ServiceEndpoint m_endpoint;
  std::string m_request;
  SoapClientError m_clientError = SoapClientError::None;
  SoapFault m_fault;
};

}  // namespace LoginService
