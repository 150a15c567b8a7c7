#include "FailedUpdate.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/log/Log.h"

namespace zorbit::update {

namespace {
constexpr char kLog[] = "update";
}  // namespace

// Two lines: the release, then the time of the failure in seconds since the epoch.
void CFailedUpdateRecord::Record(const std::string& release, Clock::time_point when) const {
  if (m_path.empty()) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
  const std::string temporary = m_path + ".tmp";
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file << release << "\n" << seconds << "\n";
  file.close();
  if (!file || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
    std::remove(temporary.c_str());
    log::Warning(kLog, "cannot record the failed release in " + m_path);
  }
}

void CFailedUpdateRecord::Clear() const {
  if (!m_path.empty()) std::remove(m_path.c_str());
}

bool CFailedUpdateRecord::HoldsBack(const std::string& release, Clock::time_point now) const {
  std::ifstream file(m_path, std::ios::binary);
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
