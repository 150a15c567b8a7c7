#include "core/platform/Connectivity.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <string>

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

// The host part of an http(s) URL, without brackets; empty when there is none.
std::string_view HostOf(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(':'));
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Connected when a network interface other than loopback is up.
bool IsConnectedToNetwork() { return HasInterfaceUp(false); }

}  // namespace

bool IsConnectedTo(std::string_view url) {
  return IsLoopbackHost(HostOf(url)) ? HasInterfaceUp(true) : IsConnectedToNetwork();
}

}  // namespace zorbit::platform
