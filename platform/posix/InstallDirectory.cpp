/*
 * Provides file operations inside one program directory, all relative to a directory descriptor
 * opened once. OpenFolderOf walks each relative path one component at a time with O_NOFOLLOW and
 * refuses empty, "." and ".." components, so no link is followed and no step leaves the tree. Each
 * operation then acts on the leaf name through the *at calls. New files are unlinked first,
 * created with O_EXCL and written through CPosixOutputFile. PrepareToReplace gives a staged file
 * the mode its target should have before the staged file is renamed in.
 */
#include "platform/posix/InstallDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/log/Log.h"

namespace zorbit {

using platform::CPosixInstallDirectory;
using update::CInstallDirectory;
using update::OutputFile;

namespace {

constexpr char kLog[] = "files";

// Closes on every path out.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) close(m_fd);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  void Reset(int fd) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }
  int Get() const { return m_fd; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor closes nothing.
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Errno() { return std::strerror(errno); }

// A file written through its descriptor.
class CPosixOutputFile : public OutputFile {
 public:
  explicit CPosixOutputFile(int fd) : m_fd(fd) {}
  ~CPosixOutputFile() override { Close(); }

  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(m_fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write of zero bytes leaves no errno text, so it is recorded as "no space".
        m_failure = n < 0 ? Errno() : "no space";
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    // m_written counts only the bytes of completed Write calls; StartWriteBack uses it as the end
    // of its range.
    m_written += size;
    return true;
  }

  // On Linux, starts write-back of only the bytes written since the previous call, without
  // waiting. After 1 MiB the range is 0 to 1 MiB; after 3 MiB in total it is 1 MiB to 3 MiB. On
  // other systems it does nothing.
  void StartWriteBack() override {
#ifdef __linux__
    sync_file_range(m_fd, static_cast<off_t>(m_flushed), static_cast<off_t>(m_written - m_flushed),
                    SYNC_FILE_RANGE_WRITE);
    m_flushed = m_written;
#endif
  }

  bool Sync() override {
    if (fsync(m_fd) == 0) return true;
    m_failure = Errno();
    return false;
  }

  bool Close() override {
    // The destructor also calls Close; a second call finds -1 and reports success without closing
    // anything.
    if (m_fd < 0) return true;
    const bool closed = close(std::exchange(m_fd, -1)) == 0;
    if (!closed) m_failure = Errno();
    return closed;
  }

  std::string Failure() const override { return m_failure; }

 private:
  int m_fd;
  std::uint64_t m_written = 0;
  std::uint64_t m_flushed = 0;
  std::string m_failure;
};

}  // namespace

std::unique_ptr<OutputFile> platform::MakeOutputFile(int fd) { return std::make_unique<CPosixOutputFile>(fd); }

std::unique_ptr<CInstallDirectory> update::CInstallDirectory::Open(const std::string& path) {
  // Only the program directory itself may be reached through a link, because O_NOFOLLOW is dropped
  // just here. Every component below it is opened with O_NOFOLLOW.
  const int fd = open(path.c_str(), kFolderFlags & ~O_NOFOLLOW);
  if (fd < 0) {
    log::Error(kLog, "cannot open the program directory " + path + ": " + Errno());
    return nullptr;
  }
  return std::make_unique<CPosixInstallDirectory>(path.ends_with('/') ? path : path + "/", fd);
}

CPosixInstallDirectory::~CPosixInstallDirectory() {
  if (m_fd >= 0) close(m_fd);
}

int CPosixInstallDirectory::OpenFolderOf(const std::string& relative, bool create, std::string& leaf) const {
  // A NUL would end the name the system sees early: another file entirely.
  if (relative.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  // The walk starts from a duplicate of the directory descriptor, so it can replace and close
  // folders as it goes without touching m_fd.
  UniqueFd folder(fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
  std::string_view rest = relative;
  for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    // Refusing these components makes "a//b", "./x" and "../x" all fail, so a path can never climb
    // out of the directory.
    if (name.empty() || name == "." || name == "..") return -1;
    int next = openat(folder.Get(), name.c_str(), kFolderFlags);
    // With create set, a missing folder is made with 0755. EEXIST is accepted because the folder
    // may have appeared in between, and the name is then opened again.
    if (next < 0 && errno == ENOENT && create) {
      if (mkdirat(folder.Get(), name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
      next = openat(folder.Get(), name.c_str(), kFolderFlags);
    }
    if (next < 0) return -1;  // ELOOP or ENOTDIR for a link: never followed
    folder.Reset(next);
  }
  // For "lib/x.so" the walk opens "lib" and leaves the leaf "x.so". A name without a slash returns
  // a duplicate of the directory itself.
  leaf = std::string(rest);
  // A trailing slash leaves an empty leaf and fails, as do "." and "..".
  if (leaf.empty() || leaf == "." || leaf == "..") return -1;
  return folder.Release();
}

std::unique_ptr<OutputFile> CPosixInstallDirectory::CreateFile(const std::string& relative) {
  // Every new file starts at mode 0644; PrepareToReplace can set a different mode later.
  const int fd = CreateFileDescriptor(relative, 0644);
  return fd < 0 ? nullptr : std::make_unique<CPosixOutputFile>(fd);
}

int CPosixInstallDirectory::CreateFileDescriptor(const std::string& relative, mode_t mode) {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, true, leaf));
  if (folder.Get() < 0) {
    log::Warning(kLog, "cannot create the folder of " + PathOf(relative) + ": " + Errno());
    return -1;
  }
  // Removing first means a link or a second name of another file is never
  // written through; O_EXCL makes sure the file is the one just made.
  if (unlinkat(folder.Get(), leaf.c_str(), 0) != 0 && errno != ENOENT) {
    log::Warning(kLog, "cannot replace " + PathOf(relative) + ": " + Errno());
    return -1;
  }
  const int fd = openat(folder.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) log::Warning(kLog, "cannot create " + PathOf(relative) + ": " + Errno());
  return fd;
}

int CPosixInstallDirectory::OpenForReading(const std::string& relative) const {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, false, leaf));
  if (folder.Get() < 0) return -1;
  UniqueFd fd(openat(folder.Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // Only a regular file is handed back; a directory, device or other special file gives -1.
  if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return fd.Release();
}

bool CPosixInstallDirectory::Exists(const std::string& relative) const {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, false, leaf));
  struct stat info {};
  // Because the leaf is examined without following links, a link or a directory also counts as
  // existing.
  return folder.Get() >= 0 && fstatat(folder.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CPosixInstallDirectory::Remove(const std::string& relative) {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, false, leaf));
  // A missing folder means the file is already gone, which counts as removed. Any other failure to
  // open the folder returns false without logging.
  if (folder.Get() < 0) return errno == ENOENT;
  if (unlinkat(folder.Get(), leaf.c_str(), 0) == 0 || errno == ENOENT) return true;
  log::Warning(kLog, "cannot remove " + PathOf(relative) + ": " + Errno());
  return false;
}

bool CPosixInstallDirectory::Rename(const std::string& from, const std::string& to) {
  std::string fromLeaf;
  std::string toLeaf;
  const UniqueFd fromFolder(OpenFolderOf(from, false, fromLeaf));
  // The target's folders are created when missing, so a staged file can move into a new subfolder.
  // renameat replaces an existing target in one step.
  const UniqueFd toFolder(OpenFolderOf(to, true, toLeaf));
  if (fromFolder.Get() >= 0 && toFolder.Get() >= 0 &&
      renameat(fromFolder.Get(), fromLeaf.c_str(), toFolder.Get(), toLeaf.c_str()) == 0)
    return true;
  log::Warning(kLog, "cannot rename " + PathOf(from) + " to " + PathOf(to) + ": " + Errno());
  return false;
}

std::optional<std::string> CPosixInstallDirectory::ReadSmall(const std::string& relative, std::size_t maxBytes) const {
  const UniqueFd fd(OpenForReading(relative));
  if (fd.Get() < 0) return std::nullopt;
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    // The limit is checked after each block read. A file of exactly maxBytes returns its text; one
    // byte more returns nullopt.
    if (text.size() > maxBytes) return std::nullopt;
  }
}

bool CPosixInstallDirectory::SyncFile(const std::string& relative) const {
  const UniqueFd fd(OpenForReading(relative));
  return fd.Get() >= 0 && fsync(fd.Get()) == 0;
}

// Syncs the folder that holds the entry, so a creation or rename in it reaches disk. The leaf
// itself need not exist.
bool CPosixInstallDirectory::SyncFolderOf(const std::string& relative) const {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, false, leaf));
  return folder.Get() >= 0 && fsync(folder.Get()) == 0;
}

std::optional<mode_t> CPosixInstallDirectory::ModeOf(const std::string& relative) const {
  std::string leaf;
  const UniqueFd folder(OpenFolderOf(relative, false, leaf));
  struct stat info {};
  if (folder.Get() < 0 || fstatat(folder.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode))
    return std::nullopt;
  // Keeps only the permission, setuid, setgid and sticky bits and drops the file type.
  return info.st_mode & 07777;
}

bool CPosixInstallDirectory::IsRegularFile(const std::string& relative) const {
  const UniqueFd fd(OpenForReading(relative));
  return fd.Get() >= 0;
}

// Chooses the mode from the first four bytes. An ELF header or "#!" gives 0755; anything else
// gives 0644. An unreadable file or one shorter than the header leaves zero bytes there and also
// gets 0644.
mode_t CPosixInstallDirectory::ModeForNewFile(const std::string& relative) const {
  char magic[4] = {};
  if (const UniqueFd fd(OpenForReading(relative)); fd.Get() >= 0) {
    [[maybe_unused]] const ssize_t n = read(fd.Get(), magic, sizeof magic);
  }
  const bool program = (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
                       (magic[0] == '#' && magic[1] == '!');
  return program ? 0755 : 0644;
}

bool CPosixInstallDirectory::PrepareToReplace(const std::string& staged, const std::string& target) {
  // An existing regular target keeps its mode; otherwise the staged file's own content decides. As
  // an argument to value_or, ModeForNewFile runs in both cases.
  const mode_t mode = ModeOf(target).value_or(ModeForNewFile(staged));
  const UniqueFd fd(OpenForReading(staged));
  if (fd.Get() >= 0 && fchmod(fd.Get(), mode) == 0) return true;
  log::Warning(kLog, "cannot set the mode of " + PathOf(staged) + ": " + Errno());
  return false;
}

// Takes a non-blocking exclusive flock on the directory descriptor. The call fails at once when
// another open description holds the lock, and the lock lasts as long as m_fd stays open.
bool CPosixInstallDirectory::TryLock() { return flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace zorbit
