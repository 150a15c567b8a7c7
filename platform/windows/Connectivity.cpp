#include "core/platform/Connectivity.h"

#include <windows.h>
#include <wininet.h>

#include "core/update/ServerHost.h"

namespace zorbit::platform {

namespace {

bool IsConnectedToNetwork() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

}  // namespace

bool IsConnectedTo(std::string_view url) {
  // Loopback is always there on Windows.
  return update::IsLoopbackUrl(url) || IsConnectedToNetwork();
}

}  // namespace zorbit::platform
