#include "core/platform/Connectivity.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wininet.h>

#include <vector>

#include "core/update/ServerHost.h"

namespace zorbit::platform {

namespace {

bool IsConnectedToNetwork() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

// Windows' loopback interface is always up; asking still tells the truth
// where the system's loopback can be down (Wine in a network namespace of
// its own). When the system cannot say, it is taken to be up.
bool IsLoopbackUp() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return true;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next)
    if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) return adapter->OperStatus == IfOperStatusUp;
  return true;
}

}  // namespace

bool IsConnectedTo(std::string_view url) {
  return update::IsLoopbackUrl(url) ? IsLoopbackUp() : IsConnectedToNetwork();
}

}  // namespace zorbit::platform
