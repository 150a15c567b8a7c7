#pragma once

#include "core/platform/Autostart.h"
#include "platform/posix/DesktopFile.h"

#include <cstddef>
#include <string>

namespace zorbit::platform {

// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart), with no trailing '/'.
std::string DefaultAutostartDirectory();

// The desktop's autostart entry for one program: the file <name>.desktop in
// the autostart directory. Only its existence counts; the program it names is
// never read back.
class CAutostartEntry : public AutostartEntry {
 public:
  // The largest entry Read() accepts, as the buffer it is read into.
  static constexpr std::size_t kReadBufferSize = 2048;

  CAutostartEntry(std::string displayName, std::string directory = DefaultAutostartDirectory());

  const std::string& Path() const { return m_path; }

  // True when the entry exists and fits the read buffer.
  bool Read() const override;
  // Writes an entry that starts `programPath`. False when the directory
  // cannot be made or the file cannot be written; a path that the entry
  // format cannot carry (a line break) is refused.
  bool Write(const std::string& programPath) const override;
  // False when there was no entry or it could not be removed.
  bool Remove() const override;

 private:
  std::string m_displayName;
  std::string m_directory;
  std::string m_path;
};

}  // namespace zorbit::platform
