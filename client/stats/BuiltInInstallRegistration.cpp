#include "BuiltInInstallRegistration.h"

#include "EngineVersion.h"
#include "core/platform/InstallMarkerStore.h"
#include "core/platform/SystemInfo.h"

InstallReportSources SystemInstallReportSources() {
  return {zorbit::platform::ReadHostName, ReadEngineVersion, zorbit::platform::ReadSystemProductName};
}

InstallRegistrationSettings BuiltInInstallRegistrationSettings() {
  return {zorbit::platform::InstallMarkerStore::DefaultRoot(), LoginService::ServiceEndpoint::BuiltIn(),
          SystemInstallReportSources()};
}

bool RegisterInstall() { return RegisterInstall(BuiltInInstallRegistrationSettings()); }
