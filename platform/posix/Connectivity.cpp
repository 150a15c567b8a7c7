/*
 * Chooses the test by server. A loopback URL needs an up loopback interface with an address; any
 * other URL needs an up non-loopback one. HasInterfaceUp scans getifaddrs for an interface whose
 * loopback flag equals its argument.
 */
#include "core/platform/Connectivity.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "core/update/ServerHost.h"

namespace zorbit::platform {

namespace {

bool HasInterfaceUp(bool loopback) {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return false;
  bool found = false;
  for (const ifaddrs* entry = interfaces; entry && !found; entry = entry->ifa_next) {
    found = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && ((entry->ifa_flags & IFF_LOOPBACK) != 0) == loopback;
  }
  freeifaddrs(interfaces);
  return found;
}

// Connected when a network interface other than loopback is up.
bool IsConnectedToNetwork() { return HasInterfaceUp(false); }

}  // namespace

bool IsConnectedTo(std::string_view url) {
  return update::IsLoopbackUrl(url) ? HasInterfaceUp(true) : IsConnectedToNetwork();
}

}  // namespace zorbit::platform
