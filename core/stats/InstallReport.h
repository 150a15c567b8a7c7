#pragma once

#include <functional>
#include <optional>
#include <string>

#include "LoginServiceT.h"

namespace zorbit::stats {

// Reads one 8-bit text of the system; nothing when it cannot be read.
using SystemTextReader = std::function<std::optional<std::string>()>;

// Where the install report's values come from.
struct InstallReportSources {
  SystemTextReader hostName;       // computerName; empty when unreadable
  SystemTextReader engineVersion;  // IEedition
  SystemTextReader productName;    // SysetmInfo
};

// A value read for the report, as an 80-byte buffer holds it: nothing when
// the reader has nothing or the text with its terminator would not fit
// (80 bytes or more); otherwise the text up to its first NUL, in UTF-16.
std::optional<std::u16string> ReadRegistryText(const SystemTextReader& read);

// Sends the one install report: IP "0", the host name, the engine version
// and the product name. True when the service took the report; a failure
// is logged with the step that failed.
bool SendInstallReport(const ServiceEndpoint& endpoint, const InstallReportSources& sources);

}  // namespace zorbit::stats
