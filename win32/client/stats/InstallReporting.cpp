/*
 * Supplies the Windows side of install registration: the report's three value readers, the
 * built-in settings around them, and a RegisterInstall wrapper that runs the registration inside a
 * COM apartment.
 */
#include "core/stats/BuiltInRegistration.h"

#include <windows.h>
#include <objbase.h>

#include "core/platform/InstallMarkerStore.h"
#include "core/platform/SystemInfo.h"
#include "platform/windows/Registry.h"

namespace zorbit::stats {
namespace {

std::optional<std::string> ReadInternetExplorerVersion() {
  return zorbit::platform::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer\\",
                                              "Version");
}

}  // namespace

InstallReportSources SystemInstallReportSources() {
  return {zorbit::platform::ReadHostName, ReadInternetExplorerVersion, zorbit::platform::ReadSystemProductName};
}

InstallRegistrationSettings BuiltInInstallRegistrationSettings() {
  return {zorbit::platform::InstallMarkerStore::DefaultRoot(), ServiceEndpoint::BuiltIn(),
          SystemInstallReportSources()};
}

// Inside a COM apartment, which the system's XML reader may ask for.
bool RegisterInstall() {
  const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool registered = RegisterInstall(BuiltInInstallRegistrationSettings());
  // Only a successful CoInitializeEx, S_FALSE included, is undone; if the thread already has
  // another apartment type, registration runs in it and nothing is uninitialised.
  if (SUCCEEDED(apartment)) ::CoUninitialize();
  return registered;
}

}  // namespace zorbit::stats
