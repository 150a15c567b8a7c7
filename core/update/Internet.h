#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "InstallDirectory.h"

namespace zorbit::update {

inline constexpr const char* kInternetAgent = "AutoUpdateAgent";
inline constexpr std::size_t kMaxCanonicalUrl = 1023;
inline constexpr std::size_t kTransferChunk = 2048;

struct TransferTimeouts {
  std::chrono::seconds connect{60};
  // A transfer that receives nothing for this long fails; one that keeps
  // moving has no overall limit.
  std::chrono::seconds stall{30};
};

// Where a download reports its progress: a range set once, then one position
// per non-empty read of at most 2048 bytes (1 for the first).
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetPosition(int position) = 0;
};

// Sees the body's bytes in order, each piece after it was stored.
class BodyObserver {
 public:
  virtual ~BodyObserver() = default;
  virtual void OnBody(const unsigned char* data, std::size_t size) = 0;
};

// How much of a body a download takes: a longer body fails as soon as it
// passes maxBytes; with `exact`, a shorter one fails too.
struct BodyLimit {
  std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
  bool exact = false;
  static BodyLimit AtMost(std::uint64_t bytes) { return {bytes, false}; }
  static BodyLimit Exactly(std::uint64_t bytes) { return {bytes, true}; }
};

// An open request whose response headers are in and whose body is unread.
// Destroying it closes the request.
class CUrlRequest {
 public:
  virtual ~CUrlRequest() = default;
  const std::string& Url() const { return m_url; }
  // The response's HTTP status.
  virtual long Status() const = 0;

  // Streams the response body to the file, counting it in reads of one
  // 2048-byte chunk (the range comes from the exact length when there is
  // one, else from Content-Length); memory stays flat whatever the size.
  // True when the whole body was stored within its limit. A non-2xx
  // response, or a Content-Length outside the limit, fails before anything
  // is written. A failure is logged with its cause.
  virtual bool DownloadToFile(OutputFile& file, BodyLimit limit, ProgressSink* progress, BodyObserver* observer) = 0;
  // The whole body in memory, for small texts; none on failure or past maxBytes.
  virtual std::optional<std::string> DownloadToMemory(std::size_t maxBytes) = 0;

 protected:
  explicit CUrlRequest(std::string url) : m_url(std::move(url)) {}

 private:
  std::string m_url;
};

using RequestHandle = std::unique_ptr<CUrlRequest>;

// A program's one Internet handle. All requests are opened on it, one at a
// time. Abort() may be called from any thread: the blocking call in progress
// and every later one on this handle fail soon after. Each platform folder
// implements it and defines InternetOpen.
class CInternetHandle {
 public:
  CInternetHandle(std::string agent, TransferTimeouts timeouts) : m_agent(std::move(agent)), m_timeouts(timeouts) {}
  virtual ~CInternetHandle() = default;
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;

  void Abort() noexcept { m_aborted.store(true); }
  bool IsAborted() const noexcept { return m_aborted.load(); }
  const std::string& Agent() const { return m_agent; }
  const TransferTimeouts& Timeouts() const { return m_timeouts; }

  // Every request on this handle, whatever the server does, fails once the
  // deadline has passed. Set it before the requests it bounds.
  using Clock = std::chrono::steady_clock;
  void SetDeadline(Clock::time_point deadline) { m_deadline = deadline; }
  Clock::time_point Deadline() const { return m_deadline; }

  // Replaces url by its canonical form (unsafe characters and spaces
  // percent-escaped, dot segments removed, query and fragment left alone)
  // and opens it, bypassing every cache. None when canonicalisation fails
  // or the server cannot be reached; the cause is logged.
  virtual RequestHandle OpenUrl(std::string& url) = 0;

 private:
  std::string m_agent;
  TransferTimeouts m_timeouts;
  std::atomic<bool> m_aborted{false};
  Clock::time_point m_deadline = Clock::time_point::max();
};

// Opens the Internet handle; none when the transfer library cannot start.
std::unique_ptr<CInternetHandle> InternetOpen(std::string agent = kInternetAgent, TransferTimeouts timeouts = {});

inline RequestHandle OpenUrl(CInternetHandle& internet, std::string& url) { return internet.OpenUrl(url); }

inline bool DownloadToFile(CUrlRequest& request, OutputFile& file, BodyLimit limit,
                           ProgressSink* progress = nullptr, BodyObserver* observer = nullptr) {
  return request.DownloadToFile(file, limit, progress, observer);
}

inline std::optional<std::string> DownloadToMemory(CUrlRequest& request, std::size_t maxBytes) {
  return request.DownloadToMemory(maxBytes);
}

}  // namespace zorbit::update
