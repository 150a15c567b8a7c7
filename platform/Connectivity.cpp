/*
 * Counts the machine as connected when getifaddrs lists an interface that is up, has an address
 * and is not loopback. A failing getifaddrs counts as no connection.
 */
#include "Connectivity.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace zorbit::platform {

bool IsConnectedToNetwork() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return false;
  bool connected = false;
  for (const ifaddrs* entry = interfaces; entry && !connected; entry = entry->ifa_next) {
    connected = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
  }
  freeifaddrs(interfaces);
  return connected;
}

}  // namespace zorbit::platform
