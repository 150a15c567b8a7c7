/*
 * Keeps the one sink in a function-local static guarded by a function-local mutex, so both exist
 * on first use whatever the order of static initialisation. SetSink replaces the sink and Write
 * calls it, both under that same lock.
 */
#include "Log.h"

#include <mutex>

namespace zorbit::log {

namespace {
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
Sink& CurrentSink() {
  static Sink sink;
  return sink;
}
const char* LevelName(Level level) {
  switch (level) {
    case Level::kInfo: return "INFO";
    case Level::kWarning: return "WARNING";
    case Level::kError: return "ERROR";
  }
  // A value outside the three levels is still written, named "?".
  return "?";
}
}  // namespace

std::string FormatMessageLine(Level level, std::string_view category, std::string_view message) {
  std::string line = LevelName(level);
  line += " [";
  line += category;
  line += "] ";
  // Each CR or LF becomes its own space, so "a\r\nb" comes out as "a  b".
  for (const char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

void SetSink(Sink sink) {
  const std::lock_guard guard(SinkLock());
  CurrentSink() = std::move(sink);
}

void Write(Level level, std::string_view category, std::string_view message) {
  const std::lock_guard guard(SinkLock());
  // The sink runs while the lock is held, so a sink must not call Write or SetSink itself.
  if (const Sink& sink = CurrentSink()) sink(level, category, message);
}

}  // namespace zorbit::log
