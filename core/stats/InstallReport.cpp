#include "InstallReport.h"

#include "core/stats/TextConversion.h"
#include "core/log/Log.h"

namespace {

constexpr size_t kValueBufferSize = 80;

}  // namespace

std::optional<std::u16string> ReadRegistryText(const SystemTextReader& read) {
  std::optional<std::string> value = read ? read() : std::nullopt;
  // The value is stored with its terminating NUL, and the read fails when
  // that does not fit the buffer.
  if (!value || value->size() + 1 > kValueBufferSize) return std::nullopt;
  value->resize(std::min(value->size(), value->find('\0')));
  return zorbit::platform::Utf8ToUtf16(*value);
}

bool SendInstallReport(const LoginService::ServiceEndpoint& endpoint, const InstallReportSources& sources) {
  LoginService::CLoginServiceT service(endpoint);

  const LoginService::SoapString IP = u"0";
  LoginService::SoapString computerName = u"";
  if (const auto hostName = sources.hostName ? sources.hostName() : std::nullopt)
    computerName = zorbit::platform::Utf8ToUtf16(*hostName);
  const LoginService::SoapString IEedition = ReadRegistryText(sources.engineVersion);
  const LoginService::SoapString SysetmInfo = ReadRegistryText(sources.productName);

  LoginService::SoapString AddClientInstallResult;
  const LoginService::HRESULT status =
      service.AddClientInstall(IP, computerName, IEedition, SysetmInfo, &AddClientInstallResult);
  if (LoginService::FAILED(status)) {
    zorbit::log::Error("stats", std::string("install report not delivered: failed at ") +
                                    LoginService::SoapClientErrorStep(service.GetClientError()));
  } else {
    zorbit::log::Info("stats", "install report delivered; the service answered '" +
                                   zorbit::platform::Utf16ToUtf8(AddClientInstallResult.value_or(u"")) + "'");
  }
  return !LoginService::FAILED(status);
}
