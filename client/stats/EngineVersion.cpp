/*
 * Yields the embedded engine's Chromium version, or nullopt without web engine support or when the
 * reported version is null or empty.
 */
#include "EngineVersion.h"

#ifdef ZORBIT_HAVE_WEBENGINE
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#endif

namespace zorbit::stats {

std::optional<std::string> ReadEngineVersion() {
#ifdef ZORBIT_HAVE_WEBENGINE
  if (const char* version = qWebEngineChromiumVersion(); version && *version) return std::string(version);
#endif
  return std::nullopt;
}

}  // namespace zorbit::stats
