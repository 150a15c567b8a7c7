#include "core/platform/SystemInfo.h"

#include <windows.h>

#include "Registry.h"
#include "WideText.h"

namespace zorbit::platform {

// The host name as gethostname tells it, without needing Winsock started.
std::optional<std::string> ReadHostName() {
  wchar_t name[256];
  DWORD length = static_cast<DWORD>(std::size(name));
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return std::nullopt;
  return Narrow(std::wstring_view(name, length));
}

std::optional<std::string> ReadSystemProductName() {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\", "ProductName");
}

}  // namespace zorbit::platform
