#pragma once

#include <functional>
#include <string>
#include <string_view>

// The programs' one log. Every library writes through these calls; the
// program installs a sink at start-up (a size-capped file under the user's
// state directory). Without a sink, messages are dropped. Safe from any
// thread: the sink is called under one lock, one message at a time.
namespace zorbit::log {

enum class Level { kInfo, kWarning, kError };

// One message with its category ("update", "stats", ...); never a key or a secret.
using Sink = std::function<void(Level level, std::string_view category, std::string_view message)>;

void SetSink(Sink sink);

// A message as every log file writes it, after its time and process id:
// "INFO [update] text". Line breaks become spaces: one message, one line.
std::string FormatMessageLine(Level level, std::string_view category, std::string_view message);
void Write(Level level, std::string_view category, std::string_view message);

inline void Info(std::string_view category, std::string_view message) {
  Write(Level::kInfo, category, message);
}
inline void Warning(std::string_view category, std::string_view message) {
  Write(Level::kWarning, category, message);
}
inline void Error(std::string_view category, std::string_view message) {
  Write(Level::kError, category, message);
}

}  // namespace zorbit::log
