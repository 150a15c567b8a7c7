#pragma once

#include <sys/types.h>

#include "core/update/InstallDirectory.h"

namespace zorbit::platform {

using update::CInstallDirectory;
using update::OutputFile;

// A file written through its descriptor, which it owns from here on.
std::unique_ptr<OutputFile> MakeOutputFile(int fd);

// The program directory through one open folder descriptor: every name is
// resolved with openat and O_NOFOLLOW, one folder at a time.
class CPosixInstallDirectory : public CInstallDirectory {
 public:
  CPosixInstallDirectory(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  ~CPosixInstallDirectory() override;
  CPosixInstallDirectory(const CPosixInstallDirectory&) = delete;
  CPosixInstallDirectory& operator=(const CPosixInstallDirectory&) = delete;

  const std::string& Path() const override { return m_path; }
  std::unique_ptr<OutputFile> CreateFile(const std::string& relative) override;
  bool IsRegularFile(const std::string& relative) const override;
  bool Exists(const std::string& relative) const override;
  bool Remove(const std::string& relative) override;
  bool Rename(const std::string& from, const std::string& to) override;
  std::optional<std::string> ReadSmall(const std::string& relative, std::size_t maxBytes) const override;
  bool SyncFile(const std::string& relative) const override;
  bool SyncFolderOf(const std::string& relative) const override;
  bool PrepareToReplace(const std::string& staged, const std::string& target) override;
  bool TryLock() override;

 private:
  // The descriptor of a new, empty file; -1 on failure.
  int CreateFileDescriptor(const std::string& relative, mode_t mode);
  // The folder holding `relative`, open, and the last name; -1 on failure.
  int OpenFolderOf(const std::string& relative, bool create, std::string& leaf) const;
  // Open for reading; -1 when missing or not a regular file.
  int OpenForReading(const std::string& relative) const;
  // The mode of an existing regular file.
  std::optional<mode_t> ModeOf(const std::string& relative) const;
  // A file new to the installation is executable when it looks like a program.
  mode_t ModeForNewFile(const std::string& relative) const;

  std::string m_path;  // with its trailing '/'
  int m_fd = -1;
};

}  // namespace zorbit::platform
