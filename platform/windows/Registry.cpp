/*
 * Reads string values from the registry through RegistryKey, which owns one open key and closes it
 * on reset, reassignment or destruction.
 */
#include "Registry.h"

#include <vector>

#include "WideText.h"

namespace zorbit::platform {

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    // The key held so far is closed before the other's is taken; self-assignment changes nothing.
    Reset();
    m_key = other.m_key;
    other.m_key = nullptr;
  }
  return *this;
}

void RegistryKey::Reset() {
  if (m_key) ::RegCloseKey(m_key);
  m_key = nullptr;
}

std::optional<std::string> ReadRegistryString(HKEY root, std::string_view subKey, std::string_view valueName) {
  RegistryKey key;
  if (::RegOpenKeyExW(root, Widen(subKey).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = Widen(valueName);
  // The value may change between the size query and the read; a few tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // size is in bytes. One extra element guarantees a terminator: 10 bytes give 5 + 1 elements,
    // and at most 5 are read.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    const LSTATUS status =
        ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got);
    // The value grew after the size query, so the loop asks for the size again.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // Stored strings need not carry their terminator; the vector's last
    // element always does.
    std::wstring_view value(text.data(), got / sizeof(wchar_t));
    if (const auto end = value.find(L'\0'); end != std::wstring_view::npos) value = value.substr(0, end);
    return Narrow(value);
  }
  // The value kept growing through all three tries.
  return std::nullopt;
}

}  // namespace zorbit::platform
