// The program directory through Win32 file calls. Windows has no openat, so
// every folder on the way to a name is opened first, without following a
// reparse point (a symbolic link or a junction), and held open without
// delete sharing while the name is used: none of them can be swapped for a
// link meanwhile, and nothing outside the directory is ever touched.
#include "core/update/InstallDirectory.h"

#include <windows.h>
// The directory's own CreateFile, not the Windows macro.
#undef CreateFile

#include <utility>
#include <vector>

#include "core/log/Log.h"
#include "platform/windows/WideText.h"

namespace zorbit {

using namespace update;

namespace {

constexpr char kLog[] = "files";
constexpr wchar_t kLockName[] = L"update.lock";

std::string LastError() { return "error " + std::to_string(GetLastError()); }

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  void Reset() {
    if (Valid()) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Opens an existing name itself, never what a reparse point names.
UniqueHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD extraFlags = 0) {
  return UniqueHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr));
}

std::optional<DWORD> AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info.dwFileAttributes;
}

// A name Windows would take for something else: a device (CON, NUL, COM1
// … with any extension), or one it trims (a final dot or space) into
// another file's name.
bool IsUsableName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
    return false;
  const bool numbered = stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
                        stem[3] <= '9';
  return !numbered;
}

bool IsPlainFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
bool IsPlainFile(DWORD attributes) {
  return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

class CWindowsOutputFile : public OutputFile {
 public:
  explicit CWindowsOutputFile(UniqueHandle file) : m_file(std::move(file)) {}
  ~CWindowsOutputFile() override { Close(); }

  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(m_file.Get(), bytes, piece, &written, nullptr) || written == 0) {
        m_failure = LastError();
        return false;
      }
      bytes += written;
      size -= written;
    }
    return true;
  }

  bool Sync() override {
    if (FlushFileBuffers(m_file.Get())) return true;
    m_failure = LastError();
    return false;
  }

  bool Close() override {
    if (!m_file.Valid()) return true;
    const bool closed = CloseHandle(m_file.Get()) != FALSE;
    m_file = UniqueHandle();  // already closed
    if (!closed) m_failure = LastError();
    return closed;
  }

  std::string Failure() const override { return m_failure; }

 private:
  UniqueHandle m_file;
  std::string m_failure;
};

class CWindowsInstallDirectory : public CInstallDirectory {
 public:
  CWindowsInstallDirectory(std::string path, UniqueHandle root) : m_path(std::move(path)), m_root(std::move(root)) {}

  const std::string& Path() const override { return m_path; }

  std::unique_ptr<OutputFile> CreateFile(const std::string& relative) override {
    const auto held = HoldFoldersOf(relative, true);
    if (!held) {
      log::Warning(kLog, "cannot create the folder of " + PathOf(relative));
      return nullptr;
    }
    const std::wstring path = WidePathOf(relative);
    // Removing first means a link is never written through; CREATE_NEW makes
    // sure the file is the one just made.
    if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      log::Warning(kLog, "cannot replace " + PathOf(relative) + ": " + LastError());
      return nullptr;
    }
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) {
      log::Warning(kLog, "cannot create " + PathOf(relative) + ": " + LastError());
      return nullptr;
    }
    return std::make_unique<CWindowsOutputFile>(std::move(file));
  }

  bool IsRegularFile(const std::string& relative) const override {
    const auto held = HoldFoldersOf(relative, false);
    if (!held) return false;
    const UniqueHandle file = OpenNoFollow(WidePathOf(relative), FILE_READ_ATTRIBUTES, kShareAll);
    const auto attributes = file.Valid() ? AttributesOf(file.Get()) : std::nullopt;
    return attributes && IsPlainFile(*attributes);
  }

  bool Exists(const std::string& relative) const override {
    const auto held = HoldFoldersOf(relative, false);
    return held && GetFileAttributesW(WidePathOf(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool Remove(const std::string& relative) override {
    const auto held = HoldFoldersOf(relative, false);
    if (!held) return !FolderChainExists(relative);
    const std::wstring path = WidePathOf(relative);
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    log::Warning(kLog, "cannot remove " + PathOf(relative) + ": error " + std::to_string(error));
    return false;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    const auto heldFrom = HoldFoldersOf(from, false);
    const auto heldTo = HoldFoldersOf(to, true);
    // Written through: the new name is on disk when the call returns.
    if (heldFrom && heldTo &&
        MoveFileExW(WidePathOf(from).c_str(), WidePathOf(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    log::Warning(kLog, "cannot rename " + PathOf(from) + " to " + PathOf(to) + ": " + LastError());
    return false;
  }

  std::optional<std::string> ReadSmall(const std::string& relative, std::size_t maxBytes) const override {
    const auto held = HoldFoldersOf(relative, false);
    if (!held) return std::nullopt;
    const UniqueHandle file = OpenNoFollow(WidePathOf(relative), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    const auto attributes = file.Valid() ? AttributesOf(file.Get()) : std::nullopt;
    if (!attributes || !IsPlainFile(*attributes)) return std::nullopt;
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
      if (read == 0) return text;
      text.append(buffer, read);
      if (text.size() > maxBytes) return std::nullopt;
    }
  }

  bool SyncFile(const std::string& relative) const override {
    const auto held = HoldFoldersOf(relative, false);
    const UniqueHandle file = held ? OpenNoFollow(WidePathOf(relative), GENERIC_WRITE, kShareAll) : UniqueHandle();
    return file.Valid() && FlushFileBuffers(file.Get());
  }

  // Renames are written through and the file system journals its folders.
  bool SyncFolderOf(const std::string&) const override { return true; }

  // Windows runs any .exe; a file takes no permissions from the one it replaces.
  bool PrepareToReplace(const std::string& staged, const std::string&) override { return IsRegularFile(staged); }

  bool TryLock() override {
    if (m_lock.Valid()) return true;
    // Opened for nobody else and gone when closed, also when the process ends.
    m_lock = UniqueHandle(::CreateFileW((WidePathOf("") + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return m_lock.Valid();
  }

 private:
  static constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

  std::wstring WidePathOf(const std::string& relative) const {
    std::wstring path = platform::Widen(m_path + relative);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    return path;
  }

  // Every folder from the directory down to the one holding `relative`,
  // each a plain folder held open; none when a name is not usable or a
  // folder is missing (and may not be made) or is a reparse point.
  std::optional<std::vector<UniqueHandle>> HoldFoldersOf(const std::string& relative, bool create) const {
    if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos ||
        relative.find(':') != std::string::npos)
      return std::nullopt;
    std::vector<UniqueHandle> held;
    std::string folder;
    std::string_view rest = relative;
    for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
      const std::string_view name = rest.substr(0, slash);
      rest.remove_prefix(slash + 1);
      if (!IsUsableName(name)) return std::nullopt;
      folder += std::string(name) + "/";
      const std::wstring path = WidePathOf(folder);
      if (create && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
      UniqueHandle handle = OpenNoFollow(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
      const auto attributes = handle.Valid() ? AttributesOf(handle.Get()) : std::nullopt;
      if (!attributes || !IsPlainFolder(*attributes)) return std::nullopt;
      held.push_back(std::move(handle));
    }
    if (!IsUsableName(rest)) return std::nullopt;
    return held;
  }

  bool FolderChainExists(const std::string& relative) const {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos || GetFileAttributesW(WidePathOf(relative.substr(0, slash)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string m_path;  // with its trailing separator
  UniqueHandle m_root;  // held, so the directory itself stays where it is
  UniqueHandle m_lock;
};

}  // namespace

std::unique_ptr<CInstallDirectory> update::CInstallDirectory::Open(const std::string& path) {
  std::string withSeparator = path;
  if (!withSeparator.ends_with('\\') && !withSeparator.ends_with('/')) withSeparator += '\\';
  UniqueHandle root = OpenNoFollow(platform::Widen(withSeparator), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const auto attributes = root.Valid() ? AttributesOf(root.Get()) : std::nullopt;
  if (!attributes || !(*attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    log::Error(kLog, "cannot open the program directory " + path + ": " + LastError());
    return nullptr;
  }
  return std::make_unique<CWindowsInstallDirectory>(std::move(withSeparator), std::move(root));
}

}  // namespace zorbit
