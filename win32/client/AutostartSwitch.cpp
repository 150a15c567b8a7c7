/*
 * Checks, removes and writes the autostart value under the Run key across a list of registry
 * roots, and keeps one flag for the menu item's check mark. OnMenuOpening raises the flag when any
 * root holds the value. Toggle acts on that flag: it deletes the value from every root that holds
 * it, or writes it to the first root that accepts the write.
 */
#include "win32/client/AutostartSwitch.h"

namespace {
// A longer value does not read, and so counts as absent.
constexpr DWORD kMaxValueBytes = 2048;
}  // namespace

CAutostartSwitch::CAutostartSwitch(std::wstring valueName, std::wstring programPath, std::vector<HKEY> roots)
    : m_valueName(std::move(valueName)), m_programPath(std::move(programPath)), m_roots(std::move(roots)) {}

// Any failure to open the key or read the value counts as absent, including a value longer than
// kMaxValueBytes. The value's type and contents are never checked.
bool CAutostartSwitch::ExistsUnder(HKEY root) const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  BYTE data[kMaxValueBytes];
  DWORD size = sizeof data;
  const bool found = RegQueryValueExW(key, m_valueName.c_str(), nullptr, nullptr, data, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// This only raises the flag. When no root holds the value, it returns false and leaves the flag as
// it was.
bool CAutostartSwitch::OnMenuOpening() {
  for (HKEY root : m_roots) {
    if (ExistsUnder(root)) {
      m_bAutoStart = true;
      return true;
    }
  }
  return false;
}

void CAutostartSwitch::Toggle() {
  if (m_bAutoStart) {
    // The value may sit under either root (written there by an earlier
    // start with other rights); it is off only when none is left.
    bool left = false;
    // A root whose key cannot be opened for writing, or whose delete fails, counts as left. The
    // flag then stays up, and the next Toggle tries the removal again.
    for (HKEY root : m_roots) {
      if (!ExistsUnder(root)) continue;
      HKEY key = nullptr;
      bool deleted = false;
      if (RegOpenKeyExW(root, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        deleted = RegDeleteValueW(key, m_valueName.c_str()) == ERROR_SUCCESS;
        RegCloseKey(key);
      }
      left = left || !deleted;
    }
    if (!left) m_bAutoStart = false;
    return;
  }
  const auto* data = reinterpret_cast<const BYTE*>(m_programPath.c_str());
  // The size counts the terminating null that REG_SZ data carries; e.g. a 20-character path gives
  // (20 + 1) * 2 = 42 bytes.
  const auto size = static_cast<DWORD>((m_programPath.size() + 1) * sizeof(wchar_t));
  // Roots are tried in order, and the loop stops at the first successful write. If no root accepts
  // the value, the flag stays down.
  for (HKEY root : m_roots) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      continue;
    const bool written = RegSetValueExW(key, m_valueName.c_str(), 0, REG_SZ, data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (written) {
      m_bAutoStart = true;
      return;
    }
  }
}
