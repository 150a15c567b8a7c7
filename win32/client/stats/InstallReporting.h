#pragma once

#include "core/stats/InstallRegistration.h"

namespace zorbit::stats {

// The computer's host name, the Internet Explorer version and the Windows
// product name, as the registry and the system tell them.
InstallReportSources SystemInstallReportSources();

// The shipped client's: the install marker in the registry, the built-in
// service and the system's values.
InstallRegistrationSettings BuiltInInstallRegistrationSettings();

// RegisterInstall with the built-in settings, inside a COM apartment for the
// system's XML reader; the client's start-up calls this.
bool RegisterInstall();

}  // namespace zorbit::stats
