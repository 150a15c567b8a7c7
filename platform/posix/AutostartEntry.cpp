/*
 * Manages one program's desktop autostart entry. Read only checks that a regular file of bounded
 * size exists. Write builds the entry from the DesktopFile helpers and writes it atomically.
 * Remove deletes the entry, refusing when a directory stands at its path.
 */
#include "platform/posix/AutostartEntry.h"

#include "platform/posix/AtomicFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/log/Log.h"

namespace zorbit::platform {

namespace fs = std::filesystem;

std::string DefaultAutostartDirectory() {
  // Only an absolute XDG_CONFIG_HOME is used. An unset, empty or relative value falls back to the
  // HOME-based default.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::unique_ptr<AutostartEntry> OpenAutostartEntry(const std::string& displayName) {
  return std::make_unique<CAutostartEntry>(displayName);
}

CAutostartEntry::CAutostartEntry(std::string displayName, std::string directory)
    : m_displayName(std::move(displayName)),
      m_directory(std::move(directory)),
      m_path(m_directory + "/" + m_displayName + ".desktop") {}

bool CAutostartEntry::Read() const {
  struct stat status {};
  if (stat(m_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return false;
  // Read like a value into a fixed buffer: an entry that does not fit does
  // not read at all.
  char buffer[kReadBufferSize + 1];
  // Reading one byte more than kReadBufferSize reveals an oversized file. A 2049-byte entry gives
  // gcount 2049, so Read returns false; a 2048-byte one returns true.
  in.read(buffer, sizeof buffer);
  // Only bad() counts as failure here. Stopping early at end of file sets eofbit and failbit,
  // which is the normal outcome for an entry that fits.
  if (in.bad()) return false;
  return static_cast<std::size_t>(in.gcount()) <= kReadBufferSize;
}

bool CAutostartEntry::Write(const std::string& programPath) const {
  // A line break inside Exec would end that key and start a new line of the entry, so such a path
  // is refused before anything is written.
  if (programPath.find_first_of("\r\n") != std::string::npos) {
    log::Error("autostart", "refused a program path with a line break");
    return false;
  }
  std::error_code error;
  fs::create_directories(m_directory, error);
  if (error) {
    log::Error("autostart", "cannot make " + m_directory + ": " + error.message());
    return false;
  }
  if (fs::is_directory(fs::symlink_status(m_path, error))) {
    log::Error("autostart", "a folder stands in place of " + m_path);
    return false;
  }
  const std::string content = "[Desktop Entry]\nType=Application\nName=" + m_displayName +
                              "\nExec=" + DesktopExecValue(programPath) +
                              "\nStartupWMClass=" + DesktopStringValue(WindowClassOf(programPath)) +
                              "\nX-GNOME-Autostart-enabled=true\n";
  // Written beside and renamed over, so a reader never sees half an entry.
  return WriteFileAtomically(m_path, content, 0644);
}

bool CAutostartEntry::Remove() const {
  std::error_code error;
  // Only an entry is ours to remove, never a directory in its place.
  if (fs::is_directory(fs::symlink_status(m_path, error))) {
    log::Error("autostart", "a folder stands in place of " + m_path);
    return false;
  }
  // fs::remove returns false without an error when nothing was there. A missing entry therefore
  // gives false without a log line.
  const bool removed = fs::remove(m_path, error) && !error;
  if (error) log::Error("autostart", "removing " + m_path + " failed: " + error.message());
  return removed;
}

}  // namespace zorbit::platform
