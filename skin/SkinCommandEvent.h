#pragma once

#include <QEvent>

namespace zorbit::skin {

// A command from the skinned frame to its window: a window command (the menu
// button's id) or a system command (minimise, maximise, restore, close).
// The window accepts what it handles; a system command left unaccepted gets
// the frame's default handling.
class CSkinCommandEvent : public QEvent {
 public:
  static constexpr int SC_MINIMIZE = 0xF020;
  static constexpr int SC_MAXIMIZE = 0xF030;
  static constexpr int SC_CLOSE = 0xF060;
  static constexpr int SC_RESTORE = 0xF120;

  CSkinCommandEvent(int command, bool system) : QEvent(EventType()), m_command(command), m_system(system) {
    setAccepted(false);
  }

  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  int Command() const { return m_command; }
  bool IsSystemCommand() const { return m_system; }

 private:
  int m_command;
  bool m_system;
};

}  // namespace zorbit::skin
