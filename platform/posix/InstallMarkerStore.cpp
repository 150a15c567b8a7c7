/*
 * Keeps install markers as folders under a per-user state root: each key is a folder made with
 * mode 0700, and each named value is a file inside it. CreateKey has to run before SetValue, which
 * refuses a key whose folder is missing, while QueryValue reads a value whole. Every key and name
 * passes IsPlainName first, so no path can leave its key folder. The root defaults to the XDG
 * state home, or ~/.local/state, followed by "zorbit/".
 */
#include "core/platform/InstallMarkerStore.h"

#include "AtomicFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/log/Log.h"

namespace zorbit::platform {
namespace {

constexpr char kStoreDirectory[] = "zorbit/";

// Names are our own constants, but a name with a slash or a dot name would
// reach outside its key, so such names are refused.
bool IsPlainName(std::string_view name) {
  // An embedded NUL would cut the C string given to the system calls short, so it is refused along
  // with slashes and the dot names.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder also counts as a folder here.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string HomeDirectory() {
  // HOME wins when it is absolute; otherwise the password database entry for the real user id is
  // tried.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return entry->pw_dir;
  // Empty when neither source gives an absolute path; an empty root makes every store call fail.
  return {};
}

}  // namespace

InstallMarkerStore::InstallMarkerStore(std::string root) : m_root(std::move(root)) {
  // The root ends in '/' unless empty, so PathOf can append a key directly: "/s" becomes "/s/",
  // and key "k" gives "/s/k".
  if (!m_root.empty() && m_root.back() != '/') m_root += '/';
}

std::string InstallMarkerStore::DefaultRoot() {
  // Relative values are to be ignored, as the base directory rules say.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    std::string root = state;
    if (root.back() != '/') root += '/';
    // For example, XDG_STATE_HOME=/x gives "/x/zorbit/".
    return root + kStoreDirectory;
  }
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  // For example, HOME=/home/u gives "/home/u/.local/state/zorbit/".
  return home + (home.back() == '/' ? "" : "/") + ".local/state/" + kStoreDirectory;
}

std::string InstallMarkerStore::PathOf(std::string_view key) const {
  return m_root + std::string(key);
}

std::optional<MarkerKeyDisposition> InstallMarkerStore::CreateKey(std::string_view key) const {
  if (m_root.empty() || !IsPlainName(key)) return std::nullopt;
  std::error_code error;
  // The error code only feeds the log message; the IsDirectory check decides, so a root that
  // already exists passes.
  std::filesystem::create_directories(m_root, error);
  if (!IsDirectory(m_root)) {
    log::Error("marker", "cannot make the state folder " + m_root + ": " +
                             (error ? error.message() : std::string("not a folder")));
    return std::nullopt;
  }

  const std::string path = PathOf(key);
  // mkdir tells a new key from an existing one in one step, so of two racing callers only one gets
  // CreatedNew.
  if (::mkdir(path.c_str(), 0700) == 0) return MarkerKeyDisposition::CreatedNew;
  const int mkdirError = errno;
  // EEXIST for something that is not a folder, such as a plain file with the key's name, is a
  // failure.
  if (mkdirError == EEXIST && IsDirectory(path)) return MarkerKeyDisposition::OpenedExisting;
  log::Error("marker", "cannot make the marker " + path + ": " + std::strerror(mkdirError));
  return std::nullopt;
}

bool InstallMarkerStore::SetValue(std::string_view key, std::string_view name,
                                  std::string_view data) const {
  if (m_root.empty() || !IsPlainName(key) || !IsPlainName(name)) return false;
  const std::string keyPath = PathOf(key);
  // The key folder must already exist; SetValue never creates it.
  if (!IsDirectory(keyPath)) return false;

  // Written aside and renamed over the value, so a start that dies half-way
  // leaves the old value or none, never a torn one.
  return WriteFileAtomically(keyPath + "/" + std::string(name), data, 0600);
}

std::optional<std::string> InstallMarkerStore::QueryValue(std::string_view key,
                                                          std::string_view name) const {
  if (m_root.empty() || !IsPlainName(key) || !IsPlainName(name)) return std::nullopt;
  std::ifstream file(PathOf(key) + "/" + std::string(name), std::ios::binary);
  if (!file) return std::nullopt;
  // The whole file is read with no size limit; an empty file gives an empty string, while a
  // missing or unopenable file gives none.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace zorbit::platform
