/*
 * Gathers the install report's values from the platform readers and sends them in one
 * CLoginServiceT call, logging whether the service took them.
 */
#include "InstallReport.h"

#include "core/stats/TextConversion.h"
#include "core/log/Log.h"

namespace zorbit::stats {

namespace {

constexpr size_t kValueBufferSize = 80;

}  // namespace

std::optional<std::u16string> ReadRegistryText(const SystemTextReader& read) {
  std::optional<std::string> value = read ? read() : std::nullopt;
  // The value is stored with its terminating NUL, and the read fails when
  // that does not fit the buffer.
  if (!value || value->size() + 1 > kValueBufferSize) return std::nullopt;
  // find gives npos when there is no NUL, and min then keeps the full text; "10.0\0x" becomes
  // "10.0".
  value->resize(std::min(value->size(), value->find('\0')));
  return Utf8ToUtf16(*value);
}

bool SendInstallReport(const ServiceEndpoint& endpoint, const InstallReportSources& sources) {
  CLoginServiceT service(endpoint);

  const SoapString IP = u"0";
  // An unreadable host name is sent as an empty element. The two other values, when missing, are
  // sent as nil.
  SoapString computerName = u"";
  if (const auto hostName = sources.hostName ? sources.hostName() : std::nullopt)
    computerName = Utf8ToUtf16(*hostName);
  const SoapString IEedition = ReadRegistryText(sources.engineVersion);
  const SoapString SysetmInfo = ReadRegistryText(sources.productName);

  SoapString AddClientInstallResult;
  const HRESULT status =
      service.AddClientInstall(IP, computerName, IEedition, SysetmInfo, &AddClientInstallResult);
  if (FAILED(status)) {
    zorbit::log::Error("stats", std::string("install report not delivered: failed at ") +
                                    SoapClientErrorStep(service.GetClientError()));
  } else {
    zorbit::log::Info("stats", "install report delivered; the service answered '" +
                                   Utf16ToUtf8(AddClientInstallResult.value_or(u"")) + "'");
  }
  return !FAILED(status);
}

}  // namespace zorbit::stats
