#pragma once

#include <string>
#include <string_view>

#include "InstallReport.h"

namespace zorbit::stats {

// Everything the registration reaches outside itself.
struct InstallRegistrationSettings {
  std::string storeRoot;  // the install-marker store
  ServiceEndpoint endpoint;
  InstallReportSources sources;
};

// The install marker and the value written once into it.
inline constexpr char kInstallMarkerKey[] = "ZORHUB";
inline constexpr char kInstallMarkerValueName[] = "Version";
// "1.2" with its terminating NUL, as the marker has always held it.
inline constexpr std::string_view kInstallMarkerValueData{"1.2", 4};

// Makes sure the install marker exists. The run that creates it is the
// first one on this account: only that run sends the install report, and
// only after the report has finished does it write the marker's value, so
// a report is never sent twice. True when the marker exists at the end;
// nothing here is shown or stops the start-up.
bool RegisterInstall(const InstallRegistrationSettings& settings);

}  // namespace zorbit::stats
