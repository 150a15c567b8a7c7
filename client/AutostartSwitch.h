#pragma once

#include <string>

namespace zorbit::platform {
class AutostartEntry;
}

namespace zorbit::client {

// The main menu's start-with-the-desktop item. The flag says whether the
// window takes the entry to exist: it is raised only when the menu opens and
// finds the entry, and the switch acts on the flag, not on a fresh look.
class CAutostartSwitch {
 public:
  CAutostartSwitch(const zorbit::platform::AutostartEntry& entry, std::string programPath);

  // As the menu opens: true when the item gets its check mark.
  bool OnMenuOpening();
  // The item was chosen: remove the entry when the flag is up, else write it.
  void Toggle();

  bool m_bAutoStart = false;

 private:
  const zorbit::platform::AutostartEntry& m_entry;
  std::string m_programPath;
};

}  // namespace zorbit::client
