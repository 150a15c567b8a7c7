/*
 * Fills install registration with the system's values: the user's marker store root, the built-in
 * service endpoint, and the host name, engine version and product name readers.
 */
#include "core/stats/BuiltInRegistration.h"

#include "EngineVersion.h"
#include "core/platform/InstallMarkerStore.h"
#include "core/platform/SystemInfo.h"

namespace zorbit::stats {

InstallReportSources SystemInstallReportSources() {
  return {zorbit::platform::ReadHostName, ReadEngineVersion, zorbit::platform::ReadSystemProductName};
}

InstallRegistrationSettings BuiltInInstallRegistrationSettings() {
  return {zorbit::platform::InstallMarkerStore::DefaultRoot(), zorbit::stats::ServiceEndpoint::BuiltIn(),
          SystemInstallReportSources()};
}

// This forwards to the overload that takes settings, and returns its result.
bool RegisterInstall() { return RegisterInstall(BuiltInInstallRegistrationSettings()); }

}  // namespace zorbit::stats
