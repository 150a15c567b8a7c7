#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The main menu's start-with-Windows item: the value "筑标讯" under
// Software\Microsoft\Windows\CurrentVersion\Run, written to the first of the
// roots that takes it (the machine's, else the user's, for a user without
// administrator rights) and looked for in all of them. The flag says whether
// the window takes the value to exist: raised only when the menu opens and
// finds it, and the switch acts on the flag, not on a fresh look.
class CAutostartSwitch {
 public:
  static constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  CAutostartSwitch(std::wstring valueName, std::wstring programPath,
                   std::vector<HKEY> roots = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER});

  // As the menu opens: true when the item gets its check mark.
  bool OnMenuOpening();
  // The item was chosen: remove the value when the flag is up, else write it.
  void Toggle();

  bool m_bAutoStart = false;

 private:
  bool ExistsUnder(HKEY root) const;

  std::wstring m_valueName;
  std::wstring m_programPath;
  std::vector<HKEY> m_roots;
};
