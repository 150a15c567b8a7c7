/*
 * Writes this process's log lines to a per-program file in the local application data folder.
 * InstallLogFile finds and creates the folder, then registers a sink that passes each message to
 * one shared CLogFile; StartProgramLog installs it and logs a start line. Each Append opens the
 * file, moves it aside when the line would pass the cap, writes the whole line in one call and
 * closes the handle, so no handle is held between messages.
 */
#include "core/platform/ProgramLog.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "core/log/ProgramStart.h"
#include "platform/windows/WideText.h"

namespace zorbit::platform {

namespace {

constexpr wchar_t kLogFolder[] = L"ZORBIT";

// Local time with milliseconds and the zone offset, as on every platform.
std::string Timestamp() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  // Bias is minutes added to local time to reach UTC, so the sign flips below: summer time in
  // central Europe gives Bias -60 plus DaylightBias -60, so bias is -120, offset +120, printed
  // "+0200".
  long bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : kind == TIME_ZONE_ID_STANDARD ? zone.StandardBias : 0);
  const long offset = -bias;  // minutes east of UTC
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02ld%02ld", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds, offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return stamp;
}

HANDLE OpenForAppend(const std::wstring& path) {
  // Shared for deletion too, so another process can move it aside at the cap.
  return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string LogDirectory() {
  PWSTR folder = nullptr;
  std::wstring path;
  // A failed lookup or an empty folder leaves path empty, and InstallLogFile then refuses to
  // install a sink.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder && folder[0])
    path = std::wstring(folder) + L"\\" + kLogFolder + L"\\";
  // CoTaskMemFree accepts a null pointer, so this one call also covers the failure path.
  CoTaskMemFree(folder);
  return Narrow(path);
}

CLogFile::CLogFile(std::string path, std::uint64_t cap) : m_path(std::move(path)), m_cap(cap) {}

bool CLogFile::Append(log::Level level, std::string_view category, std::string_view message) const {
  const std::string line = Timestamp() + " " + std::to_string(GetCurrentProcessId()) + " " +
                           log::FormatMessageLine(level, category, message) + "\r\n";
  const std::wstring path = Widen(m_path);
  HANDLE file = OpenForAppend(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // An empty file is never rotated, so a single line larger than the cap is still written. With
  // the default cap of 1048576, a 1048000-byte file and a 700-byte line give 1048700, so the file
  // is moved first.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) + line.size() > m_cap) {
    CloseHandle(file);
    // Of two processes at the cap, the second finds a fresh file to move or none.
    MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    file = OpenForAppend(path);
    if (file == INVALID_HANDLE_VALUE) return false;
  }
  DWORD written = 0;
  // A short write counts as a failure, like a failed call.
  const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
  CloseHandle(file);
  return ok;
}

bool InstallLogFile(const std::string& programName) {
  const std::string directory = LogDirectory();
  if (directory.empty()) return false;
  if (!CreateDirectoryW(Widen(directory).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // The sink's copy of the shared pointer keeps the file object alive for as long as the sink is
  // installed.
  auto file = std::make_shared<const CLogFile>(directory + programName + ".log");
  log::SetSink([file](log::Level level, std::string_view category, std::string_view message) {
    file->Append(level, category, message);
  });
  return true;
}

void StartProgramLog(const std::string& programName) {
  // The result is ignored, so the start line is logged whether or not the file sink was installed.
  InstallLogFile(programName);
  log::Info("start", log::StartLine(programName, static_cast<long long>(GetCurrentProcessId())));
}

}  // namespace zorbit::platform
