#pragma once

#include <atomic>
#include <chrono>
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

 private:
  std::string m_agent;
  TransferTimeouts m_timeouts;
  std::atomic<bool> m_aborted{false};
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

// Streams the response body into path, counting it in reads of one
// 2048-byte chunk; memory stays flat whatever the size. The
// file's parent directory is created when missing (one level). True when the
// whole body was stored. A non-2xx response fails without touching the file;
// a failure after the file was created leaves what was written.
bool DownloadToFile(CUrlRequest& request, const std::string& path,
                    ProgressSink* progress = nullptr);

// The HTTP status of an open request (0 when none was received).
long ResponseStatus(const CUrlRequest& request);

}  // namespace zorbit
