#include "EngineVersion.h"
#include "InstallRegistration.h"
#include "SystemProductName.h"
#include "platform/InstallMarkerStore.h"

InstallReportSources InstallReportSources::System() {
  return {ReadHostName, ReadEngineVersion, ReadSystemProductName};
}

InstallRegistrationSettings InstallRegistrationSettings::BuiltIn() {
  return {zorbit::platform::InstallMarkerStore::DefaultRoot(), LoginService::ServiceEndpoint::BuiltIn(),
          InstallReportSources::System()};
}

bool RegisterInstall() { return RegisterInstall(InstallRegistrationSettings::BuiltIn()); }
