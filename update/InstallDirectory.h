#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zorbit {

// The program directory as the update path touches it. Every name is
// relative to it ('/'-separated), and no operation follows a symbolic link,
// neither a folder on the way nor the file itself: whatever the manifest
// says, nothing outside the directory is written, truncated or removed.
class CInstallDirectory {
 public:
  // None when the directory cannot be opened.
  static std::optional<CInstallDirectory> Open(const std::string& path);
  ~CInstallDirectory();
  CInstallDirectory(CInstallDirectory&& other) noexcept;
  CInstallDirectory& operator=(CInstallDirectory&& other) noexcept;
  CInstallDirectory(const CInstallDirectory&) = delete;

  // The full path, for the log and for programs started from here.
  std::string PathOf(std::string_view relative) const { return m_path + std::string(relative); }

  // A new, empty file open for writing, replacing what was there; missing
  // folders on the way are created. -1 on failure.
  int CreateFile(const std::string& relative, mode_t mode = 0644);
  // Open for reading; -1 when missing or not a regular file.
  int OpenForReading(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // True when nothing is left under that name.
  bool Remove(const std::string& relative);
  // One atomic rename inside the directory; false leaves both as they were.
  bool Rename(const std::string& from, const std::string& to);
  // Writes through a temporary file that is synced and renamed over the name.
  bool WriteAtomically(const std::string& relative, std::string_view bytes);
  // None when missing or larger than maxBytes.
  std::optional<std::string> ReadSmall(const std::string& relative, std::size_t maxBytes) const;
  // Flushes a file, or the folder holding a name so that renames in it last.
  bool SyncFile(const std::string& relative) const;
  bool SyncFolderOf(const std::string& relative) const;
  // The mode of an existing regular file.
  std::optional<mode_t> ModeOf(const std::string& relative) const;
  bool SetMode(const std::string& relative, mode_t mode);
  // An exclusive lock on the directory, held until it closes (or the
  // process ends); false when another process holds it.
  bool TryLock();

 private:
  CInstallDirectory(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  // The folder holding `relative`, open, and the last name; -1 on failure.
  int OpenFolderOf(const std::string& relative, bool create, std::string& leaf) const;

  std::string m_path;  // with its trailing '/'
  int m_fd = -1;
};

}  // namespace zorbit
