#include "FailedUpdate.h"

#include <charconv>
#include <filesystem>
#include <fstream>

#include "core/Utf8Path.h"
#include "core/log/Log.h"

namespace zorbit::update {

namespace {
constexpr char kLog[] = "update";
}  // namespace

// Two lines: the release, then the time of the failure in seconds since the epoch.
void CFailedUpdateRecord::Record(const std::string& release, Clock::time_point when) const {
  if (m_path.empty()) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  std::error_code error;
  const std::filesystem::path path = Utf8Path(m_path);
  std::filesystem::create_directories(path.parent_path(), error);
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file << release << "\n" << seconds << "\n";
  file.close();
  // filesystem::rename replaces an older record on Windows too.
  error.clear();
  if (file) std::filesystem::rename(temporary, path, error);
  if (!file || error) {
    std::filesystem::remove(temporary, error);
    log::Warning(kLog, "cannot record the failed release in " + m_path);
  }
}

void CFailedUpdateRecord::Clear() const {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove(Utf8Path(m_path), ignored);
}

bool CFailedUpdateRecord::HoldsBack(const std::string& release, Clock::time_point now) const {
  std::ifstream file(Utf8Path(m_path), std::ios::binary);
  std::string recorded;
  std::string secondsText;
  if (!std::getline(file, recorded) || !std::getline(file, secondsText)) return false;
  long long seconds = 0;
  const auto parsed = std::from_chars(secondsText.data(), secondsText.data() + secondsText.size(), seconds);
  if (parsed.ec != std::errc() || recorded != release) return false;
  const Clock::time_point failedAt{std::chrono::seconds(seconds)};
  // A clock set back makes the record count from now on, never for ever.
  return now >= failedAt - kBackOff && now - failedAt < kBackOff;
}

}  // namespace zorbit::update
