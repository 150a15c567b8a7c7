/*
 * Makes the AddClientInstall call. The four values are written into a SOAP envelope and an HTTP
 * request and sent over a socket. The reply is then classed by HTTP status and read with a
 * SoapResponseReader built on the kept XML reader. Each failure path after the pointer check
 * records a SoapClientError and returns a failure HRESULT; the result pointer is written only on
 * S_OK.
 */
#include "LoginServiceT.h"

#include <new>

#include "BuildSettings.h"
#include "SoapRequest.h"
#include "SoapResponseReader.h"
#include "SoapSocketClient.h"
#include "core/stats/TextConversion.h"
#include "core/log/Log.h"

namespace zorbit::stats {
namespace {

constexpr char kServicePath[] = "/LoginService.asmx";
constexpr char kOperation[] = "AddClientInstall";
constexpr char kResultElement[] = "AddClientInstallResult";

}  // namespace

ServiceEndpoint ServiceEndpoint::BuiltIn() {
  return {zorbit::settings::kStatsHost, zorbit::settings::kStatsPort, zorbit::settings::kStatsNamespace,
          kSocketTimeout};
}

CLoginServiceT::CLoginServiceT() : CLoginServiceT(ServiceEndpoint::BuiltIn()) {}

CLoginServiceT::CLoginServiceT(ServiceEndpoint endpoint) : m_endpoint(std::move(endpoint)) {}

HRESULT CLoginServiceT::Fail(SoapClientError error) {
  m_clientError = error;
  return E_FAIL;
}

HRESULT CLoginServiceT::AddClientInstall(const SoapString& IP, const SoapString& computerName,
                                         const SoapString& IEedition, const SoapString& SysetmInfo,
                                         SoapString* AddClientInstallResult) {
  // This check comes before the reset, so a null pointer leaves the previous call's error and
  // fault in place.
  if (!AddClientInstallResult) return E_POINTER;
  // Other calls start from no error and an empty fault, so GetClientError and GetFault describe
  // this call alone.
  m_clientError = SoapClientError::None;
  m_fault = {};

  try {
    // When no reader can be made, m_xml stays empty and the next call tries again.
    if (!m_xml) m_xml = CreateXmlEventReader();
    if (!m_xml) {
      zorbit::log::Error("stats", "SOAP call failed at XML reader: none could be made; nothing sent");
      return Fail(SoapClientError::CreateReader);
    }
    const auto body = WriteRequestBody(m_endpoint.namespaceUri, kOperation,
                                       {{"IP", IP},
                                        {"computerName", computerName},
                                        {"IEedition", IEedition},
                                        {"SysetmInfo", SysetmInfo}});
    // The SOAPAction is the namespace followed directly by the operation name. No request is built
    // when the body was refused.
    const auto request =
        body ? WriteHttpRequest(kServicePath, m_endpoint.host, m_endpoint.namespaceUri + kOperation, *body)
             : std::nullopt;
    if (!request) {
      zorbit::log::Error("stats", "SOAP request could not be written (a value cannot be sent); nothing sent");
      return Fail(SoapClientError::GenerateRequest);
    }

    SoapHttpResponse response;
    const SoapSocketClient socket(m_endpoint.host, m_endpoint.port, m_endpoint.timeout);
    if (const SoapClientError error = socket.SendRequest(*request, response); error != SoapClientError::None)
      return Fail(error);

    SoapResponseReader reader(*m_xml, kResultElement);
    const std::string service = m_endpoint.host + ":" + std::to_string(m_endpoint.port) + kServicePath;
    // Status 500 is read as a fault before the general status check. A body with no readable fault
    // still fails as Fault, and the log then shows an empty code and string.
    if (response.status == 500) {
      if (reader.ReadFault(response.body)) m_fault = reader.Fault();
      zorbit::log::Error("stats", "SOAP call to " + service + " failed at fault: HTTP 500, faultcode '" +
                                      m_fault.code + "', faultstring '" + m_fault.string + "'");
      return Fail(SoapClientError::Fault);
    }
    if (response.status != 200) {
      zorbit::log::Error("stats", "SOAP call to " + service + " failed at status: HTTP " +
                                      std::to_string(response.status));
      return Fail(SoapClientError::HttpStatus);
    }
    if (response.body.empty()) {
      zorbit::log::Error("stats", "SOAP call to " + service + " failed at empty response: HTTP 200 without a body");
      return Fail(SoapClientError::EmptyResponse);
    }
    if (!reader.ReadResponse(response.body)) {
      zorbit::log::Error("stats", "SOAP call to " + service + " failed at parse: the " +
                                      std::to_string(response.body.size()) +
                                      "-byte response breaks the message rules");
      return Fail(SoapClientError::ParseResponse);
    }

    *AddClientInstallResult =
        reader.Result() ? SoapString(Utf8ToUtf16(*reader.Result())) : std::nullopt;
    return S_OK;
  } catch (const std::bad_alloc&) {
    m_clientError = SoapClientError::OutOfMemory;
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    // The transport could not even be set up (out of descriptors, say).
    zorbit::log::Error("stats", std::string("SOAP call failed at connect: ") + error.what());
    return Fail(SoapClientError::Connect);
  } catch (...) {
    zorbit::log::Error("stats", "SOAP call failed at connect: the transport could not be set up");
    return Fail(SoapClientError::Connect);
  }
}

}  // namespace zorbit::stats
