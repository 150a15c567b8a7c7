#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zorbit::update {

// A release the updater could not install, kept in the user's state so that
// a broken release on the server does not send every start of the client
// into the updater again: for a while the client's start-up check leaves
// that release alone (its menu can still retry at any time).
class CFailedUpdateRecord {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr std::chrono::hours kBackOff{24};

  explicit CFailedUpdateRecord(std::string path) : m_path(std::move(path)) {}

  void Record(const std::string& release, Clock::time_point when = Clock::now()) const;
  void Clear() const;
  // True while `release` failed less than the back-off ago.
  bool HoldsBack(const std::string& release, Clock::time_point now = Clock::now()) const;

 private:
  std::string m_path;
};

}  // namespace zorbit::update
