#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace zorbit::platform {

// A string value (REG_SZ or REG_EXPAND_SZ, unexpanded) of an existing key,
// in UTF-8 and without its terminator; nothing when the key or the value is
// missing or is not a string.
std::optional<std::string> ReadRegistryString(HKEY root, std::string_view subKey, std::string_view valueName);

// Closes the key when it goes out of scope.
class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : m_key(key) {}
  ~RegistryKey() { Reset(); }
  RegistryKey(RegistryKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY Get() const { return m_key; }
  HKEY* Receive() {
    Reset();
    return &m_key;
  }
  explicit operator bool() const { return m_key != nullptr; }

 private:
  void Reset();
  HKEY m_key = nullptr;
};

}  // namespace zorbit::platform
