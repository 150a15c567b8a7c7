#pragma once

#include "core/stats/InstallRegistration.h"

namespace zorbit::stats {

// The machine's host name, the embedded engine's version and the system's
// product name.
InstallReportSources SystemInstallReportSources();

// The shipped client's: the user's marker store, the built-in service and
// the system's values.
InstallRegistrationSettings BuiltInInstallRegistrationSettings();

// RegisterInstall with the built-in settings; the client's start-up calls this.
bool RegisterInstall();

}  // namespace zorbit::stats
