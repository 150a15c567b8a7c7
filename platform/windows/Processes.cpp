/*
 * Finds, checks, ends and starts processes. The two Find functions walk a Toolhelp snapshot sorted
 * by id. They first match the executable file name from the snapshot, and only then open the
 * process to compare its full image path. That open asks for terminate rights, so only processes
 * this user could end can match. IsProcessRunning and TerminateProcess open the process by id on
 * each call.
 */
#include "core/platform/Processes.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/log/Log.h"
#include "platform/windows/WideText.h"

namespace zorbit::platform {

namespace {

constexpr char kLog[] = "process";

// Deleter for UniqueHandle. A failed snapshot yields INVALID_HANDLE_VALUE and a failed OpenProcess
// yields null, so neither value is closed.
struct HandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // Ordinal comparison with case ignored, independent of the user's locale.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Every process of the snapshot as (id, executable file name), in id order.
std::vector<std::pair<DWORD, std::wstring>> Processes() {
  std::vector<std::pair<DWORD, std::wstring>> processes;
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) {
    log::Warning(kLog, "cannot list the processes: error " + std::to_string(GetLastError()));
    return processes;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    processes.emplace_back(entry.th32ProcessID, entry.szExeFile);
  // Pairs sort by id first, so FindFirst returns the lowest matching id.
  std::ranges::sort(processes);
  return processes;
}

// The full path of the process's executable, when this user may end it.
std::optional<std::wstring> TerminableExecutableOf(DWORD process) {
  // Asking for PROCESS_TERMINATE makes the open fail for processes this user cannot end, which
  // filters them out of every search.
  const UniqueHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, process));
  if (!handle) return std::nullopt;
  // 32768 characters covers the longest path Windows allows. On return, length holds the
  // characters written, without the terminator.
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(handle.get(), 0, path.data(), &length)) return std::nullopt;
  path.resize(length);
  return path;
}

std::optional<ProcessId> FindFirst(const std::function<bool(const std::wstring& file, DWORD id)>& matches) {
  // Id 0 is the idle pseudo-process, which is never a candidate.
  for (const auto& [id, file] : Processes())
    if (id != 0 && matches(file, id)) return static_cast<ProcessId>(id);
  return std::nullopt;
}

}  // namespace

std::optional<ProcessId> FindProcessByName(std::string_view name, const std::string& directory) {
  // A process is named by its executable's file name: the code word with ".exe".
  std::wstring wanted = Widen(name);
  // "updater" becomes "updater.exe", while a name with any dot, such as "tool.bin", is kept as
  // given.
  if (wanted.find(L'.') == std::wstring::npos) wanted += L".exe";
  const std::wstring folder = Widen(directory);
  return FindFirst([&](const std::wstring& file, DWORD id) {
    if (!EqualsIgnoringCase(file, wanted)) return false;
    const auto path = TerminableExecutableOf(id);
    // The lengths must add up exactly, so a copy in a subfolder fails. With folder "C:\App\" (7
    // characters) and "app.exe" (7 characters), the path must be 14 characters long.
    return path && path->size() == folder.size() + file.size() &&
           EqualsIgnoringCase(std::wstring_view(*path).substr(0, folder.size()), folder);
  });
}

std::optional<ProcessId> FindProcessByExecutable(const std::string& path) {
  const std::wstring wanted = Widen(path);
  return FindFirst([&](const std::wstring& file, DWORD id) {
    // A cheap check on the snapshot name comes before opening the process: for "C:\A\b.exe" and
    // file "b.exe", only the last five characters are compared.
    if (wanted.size() < file.size() || !EqualsIgnoringCase(std::wstring_view(wanted).substr(wanted.size() - file.size()), file))
      return false;
    const auto executable = TerminableExecutableOf(id);
    return executable && EqualsIgnoringCase(*executable, wanted);
  });
}

bool IsProcessRunning(ProcessId process) {
  const UniqueHandle handle(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process)));
  // A zero wait returns WAIT_TIMEOUT only while the process object is unsignalled. A failed open,
  // whether the process has gone or access is refused, reads as not running.
  return handle && WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT;
}

bool TerminateProcess(ProcessId process) {
  const UniqueHandle handle(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(process)));
  if (!handle || !::TerminateProcess(handle.get(), 1)) {
    log::Warning(kLog, "cannot end process " + std::to_string(process) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  // Its files are free once it has gone, not when it was told to go.
  WaitForSingleObject(handle.get(), 5000);
  // True once termination was requested, even if the 5-second wait ran out.
  return true;
}

bool StartProgramDetached(const std::string& programPath) {
  const std::wstring path = Widen(programPath);
  // Keeps the trailing separator. Without one, npos + 1 wraps to 0, the folder is empty, and the
  // shell gets no working directory.
  const std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
  // ShellExecuteW signals success with a value above 32, and an error code otherwise.
  if (result > 32) return true;
  log::Warning(kLog, "cannot start " + programPath + ": error " + std::to_string(result));
  return false;
}

}  // namespace zorbit::platform
