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
}  // namespace

void SetSink(Sink sink) {
  const std::lock_guard guard(SinkLock());
  CurrentSink() = std::move(sink);
}

void Write(Level level, std::string_view category, std::string_view message) {
  const std::lock_guard guard(SinkLock());
  if (const Sink& sink = CurrentSink()) sink(level, category, message);
}

}  // namespace zorbit::log
