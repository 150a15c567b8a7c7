// The install marker in the registry: machine-wide under HKEY_LOCAL_MACHINE,
// and under HKEY_CURRENT_USER for a user who may not write there, so that a
// start without administrator rights still records its one report.
#include "core/platform/InstallMarkerStore.h"

#include <windows.h>

#include <vector>

#include "Registry.h"
#include "WideText.h"
#include "core/log/Log.h"

namespace zorbit::platform {
namespace {

const HKEY kHives[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

const char* HiveName(HKEY hive) { return hive == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

std::string ErrorText(LSTATUS status) { return "error " + std::to_string(status); }

// Our own key names only; a separator would reach into another key.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

// The key in the first hive where it opens with `access`.
RegistryKey OpenInFirstHive(const std::wstring& path, REGSAM access) {
  RegistryKey key;
  for (const HKEY hive : kHives)
    if (::RegOpenKeyExW(hive, path.c_str(), 0, access, key.Receive()) == ERROR_SUCCESS) return key;
  return {};
}

}  // namespace

InstallMarkerStore::InstallMarkerStore(std::string root) : m_root(std::move(root)) {
  if (!m_root.empty() && m_root.back() != '\\') m_root += '\\';
}

std::string InstallMarkerStore::DefaultRoot() { return "SOFTWARE\\"; }

std::string InstallMarkerStore::PathOf(std::string_view key) const { return m_root + std::string(key); }

std::optional<MarkerKeyDisposition> InstallMarkerStore::CreateKey(std::string_view key) const {
  if (m_root.empty() || !IsPlainName(key)) return std::nullopt;
  const std::wstring path = Widen(PathOf(key));
  for (const HKEY hive : kHives) {
    RegistryKey created;
    DWORD disposition = 0;
    const LSTATUS status = ::RegCreateKeyExW(hive, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                             nullptr, created.Receive(), &disposition);
    if (status == ERROR_SUCCESS) {
      if (hive != kHives[0])
        zorbit::log::Info("stats", std::string("the install marker is kept under ") + HiveName(hive));
      return disposition == REG_CREATED_NEW_KEY ? MarkerKeyDisposition::CreatedNew
                                                : MarkerKeyDisposition::OpenedExisting;
    }
    // A marker that an administrator's start made counts for every user,
    // even one who may only read it.
    RegistryKey existing;
    if (::RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, existing.Receive()) == ERROR_SUCCESS)
      return MarkerKeyDisposition::OpenedExisting;
    zorbit::log::Warning("stats", std::string("the install marker cannot be made under ") + HiveName(hive) + "\\" +
                                      PathOf(key) + " (" + ErrorText(status) + ")");
  }
  return std::nullopt;
}

bool InstallMarkerStore::SetValue(std::string_view key, std::string_view name, std::string_view data) const {
  if (m_root.empty() || !IsPlainName(key)) return false;
  const RegistryKey marker = OpenInFirstHive(Widen(PathOf(key)), KEY_SET_VALUE);
  if (!marker) return false;
  // The registry keeps strings in UTF-16; the data's own terminator, if it
  // has one, is kept as part of the value.
  const std::wstring text = Widen(data);
  return ::RegSetValueExW(marker.Get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<std::string> InstallMarkerStore::QueryValue(std::string_view key, std::string_view name) const {
  if (m_root.empty() || !IsPlainName(key)) return std::nullopt;
  const RegistryKey marker = OpenInFirstHive(Widen(PathOf(key)), KEY_QUERY_VALUE);
  if (!marker) return std::nullopt;
  const std::wstring valueName = Widen(name);
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(marker.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
  if (::RegQueryValueExW(marker.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
    return std::nullopt;
  return Narrow(std::wstring_view(text.data(), size / sizeof(wchar_t)));
}

}  // namespace zorbit::platform
