#include "InstallRegistration.h"

#include "core/platform/InstallMarkerStore.h"
#include "core/log/Log.h"

namespace zorbit::stats {

bool RegisterInstall(const InstallRegistrationSettings& settings) {
  const zorbit::platform::InstallMarkerStore store(settings.storeRoot);
  const auto disposition = store.CreateKey(kInstallMarkerKey);
  // Neither made nor found: no report, and the next start tries again.
  if (!disposition) return false;

  // A marker found without its value belongs to a start that ended during
  // its report; it is left alone like any other.
  if (*disposition == zorbit::platform::MarkerKeyDisposition::CreatedNew) {
    zorbit::log::Info("stats", "first start on this machine account: reporting the installation");
    try {
      SendInstallReport(settings.endpoint, settings.sources);
    } catch (...) {
      // Out of memory before the call: the marker stays without its value,
      // as after a start that died during the report.
      return true;
    }
    if (!store.SetValue(kInstallMarkerKey, kInstallMarkerValueName, kInstallMarkerValueData))
      zorbit::log::Error("stats", "the install marker's value could not be written in " + store.Root());
  }
  return true;
}

}  // namespace zorbit::stats
