/*
 * Keeps the start-with-the-desktop item in step with an autostart entry: OnMenuOpening raises
 * m_bAutoStart when the entry reads back, and Toggle removes or writes the entry according to that
 * flag.
 */
#include "AutostartSwitch.h"

#include "core/platform/Autostart.h"
#include "core/log/Log.h"

namespace zorbit::client {

CAutostartSwitch::CAutostartSwitch(const zorbit::platform::AutostartEntry& entry,
                                   std::string programPath)
    : m_entry(entry), m_programPath(std::move(programPath)) {}

bool CAutostartSwitch::OnMenuOpening() {
  if (!m_entry.Read()) return false;
  m_bAutoStart = true;
  return true;
}

void CAutostartSwitch::Toggle() {
  if (m_bAutoStart) {
    // The flag changes only when the entry call succeeds, so after a failure the next Toggle tries
    // the same action again.
    if (m_entry.Remove()) m_bAutoStart = false;
    else zorbit::log::Error("client", "could not switch autostart off");
  } else {
    if (m_entry.Write(m_programPath)) m_bAutoStart = true;
    else zorbit::log::Error("client", "could not switch autostart on for " + m_programPath);
  }
}

}  // namespace zorbit::client
