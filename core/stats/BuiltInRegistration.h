#pragma once

#include "InstallRegistration.h"

// The shipped client's registration. Each front end defines these with its
// system's sources: the marker store, the host name, the browser engine's
// version and the system's product name.
namespace zorbit::stats {

InstallReportSources SystemInstallReportSources();

// The system's marker store and values, and the built-in service.
InstallRegistrationSettings BuiltInInstallRegistrationSettings();

// RegisterInstall with the built-in settings; the client's start-up calls this.
bool RegisterInstall();

}  // namespace zorbit::stats
