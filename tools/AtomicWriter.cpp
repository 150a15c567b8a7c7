/*
 * Writes each file under a temporary name beside its target and later renames all of them into
 * place, so a reader sees either the old file or the complete new one. Stage and StageCopy write,
 * chmod and fsync a temp file and note it in m_pending. Commit then renames the pending entries in
 * order and fsyncs each folder they landed in. The destructor unlinks temps still pending, so
 * staged files that were never committed do not stay behind. Every failure stores a message with
 * the errno text in m_error and returns false.
 */
#include "AtomicWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace zorbit::release {

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // The folder keeps its trailing slash: "a/b.ini" gives "a/", and a bare name gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // EINTR is retried; a write of zero bytes counts as a failure, so the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

// "update.ini" is staged as "update.ini.publishing"; staging the same path twice reuses that temp.
std::string TempPathOf(const std::string& path) { return path + ".publishing"; }

AtomicWriter::~AtomicWriter() {
  for (const Pending& pending : m_pending) ::unlink(pending.tempPath.c_str());
}

bool AtomicWriter::Fail(const std::string& what, const std::string& path) {
  m_error = "cannot " + what + " " + path + ": " + std::strerror(errno);
  return false;
}

bool AtomicWriter::Stage(const std::string& path, std::string_view content, mode_t mode) {
  const std::string temp = TempPathOf(path);
  // O_TRUNC: a temp left by an interrupted run is simply written again.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Fail("create", temp);
  // Recorded before writing, so the destructor removes the temp even if the write below fails.
  m_pending.push_back({temp, path});
  // fchmod because the mode passed to open is reduced by the umask.
  const bool ok = WriteAll(fd, content.data(), content.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok) {
    Fail("write", temp);
    ::close(fd);
    return false;
  }
  // A failed close is still a failed write; Fail returns false after setting the message.
  return ::close(fd) == 0 || Fail("write", temp);
}

bool AtomicWriter::StageCopy(const std::string& from, const std::string& path) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("read", from);
  struct stat info {};
  // The temp gets the source's permission bits, including setuid, setgid and sticky.
  const bool ok = ::fstat(in, &info) == 0 ? StageFromFd(in, from, path, info.st_mode & 07777) : Fail("read", from);
  ::close(in);
  return ok;
}

bool AtomicWriter::StageFromFd(int from, const std::string& fromName, const std::string& path, mode_t mode) {
  const std::string temp = TempPathOf(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Fail("create", temp);
  m_pending.push_back({temp, path});
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = Fail("read", fromName);
      break;
    }
    if (got == 0) break;
    if (!WriteAll(fd, buffer, static_cast<std::size_t>(got))) {
      ok = Fail("write", temp);
      break;
    }
  }
  if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) ok = Fail("write", temp);
  if (::close(fd) != 0 && ok) ok = Fail("write", temp);
  return ok;
}

bool AtomicWriter::Commit() {
  // The renames run back to back: the moment between the first and the
  // last is as short as the system allows.
  std::set<std::string> folders;
  while (!m_pending.empty()) {
    const Pending& next = m_pending.front();
    // A failed rename stops here: files already renamed stay in place, and the rest are unlinked
    // by the destructor.
    if (std::rename(next.tempPath.c_str(), next.path.c_str()) != 0) return Fail("rename into place", next.path);
    folders.insert(FolderOf(next.path));
    // Removed only after its rename, so the destructor never unlinks a name that was moved into
    // place.
    m_pending.erase(m_pending.begin());
  }
  // Synced folders keep the new names across a power loss.
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      Fail("sync", folder);
      if (fd >= 0) ::close(fd);
      return false;
    }
    ::close(fd);
  }
  return true;
}

}  // namespace zorbit::release
