#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorbit {

inline constexpr const char* kInternetAgent = "AutoUpdateAgent";
inline constexpr std::size_t kMaxCanonicalUrl = 1023;
inline constexpr std::size_t kTransferChunk = 2048;

struct TransferTimeouts {
  std::chrono::seconds connect{60};
  // A transfer that receives nothing for this long fails; one that keeps
  // moving has no overall limit.
  std::chrono::seconds stall{30};
};

// A program's one Internet handle. All requests are opened on it, one at a
// time. Abort() may be called from any thread: the blocking call in progress
// and every later one on this handle fail soon after.
class CInternetHandle {
 public:
  explicit CInternetHandle(std::string agent = kInternetAgent, TransferTimeouts timeouts = {});
  ~CInternetHandle();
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

 private:
  std::string m_agent;
  TransferTimeouts m_timeouts;
  std::atomic<bool> m_aborted{false};
  Clock::time_point m_deadline = Clock::time_point::max();
};

// Opens the Internet handle; none when the transfer library cannot start.
std::unique_ptr<CInternetHandle> InternetOpen(std::string agent = kInternetAgent,
                                              TransferTimeouts timeouts = {});

// An open request whose response headers are in and whose body is unread.
class CUrlRequest;
struct CUrlRequestDeleter {
  void operator()(CUrlRequest* request) const noexcept;
};
// Resetting it closes the request.
using RequestHandle = std::unique_ptr<CUrlRequest, CUrlRequestDeleter>;

// Percent-escapes unsafe characters and spaces and removes dot segments;
// whatever follows the first '?' or '#' is left alone. None when the result
// does not fit 1023 bytes or the URL cannot be parsed.
std::optional<std::string> CanonicalizeUrl(std::string_view url);

// Replaces url by its canonical form and opens it, bypassing every cache.
// None when canonicalisation fails or the server cannot be reached.
RequestHandle OpenUrl(CInternetHandle& internet, std::string& url);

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

// Streams the response body to the file descriptor, counting it in reads of
// one 2048-byte chunk (the range comes from the exact length when there is
// one, else from Content-Length); memory stays flat whatever the size. True
// when the whole body was stored within its limit. A non-2xx response, or a
// Content-Length outside the limit, fails before anything is written.
bool DownloadToFile(CUrlRequest& request, int fd, BodyLimit limit, ProgressSink* progress = nullptr,
                    BodyObserver* observer = nullptr);

// The same into a new file at path (truncated when there), which is removed
// again when the download fails.
bool DownloadToFile(CUrlRequest& request, const std::string& path, BodyLimit limit = {},
                    ProgressSink* progress = nullptr);

// The whole body in memory, for small texts; none on failure or past maxBytes.
std::optional<std::string> DownloadToMemory(CUrlRequest& request, std::size_t maxBytes);

}  // namespace zorbit
