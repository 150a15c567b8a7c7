// Transfers through WinINet. WinINet's own time-outs do not cover every
// stall (a server that stops sending mid-body can hold a read for good), so
// one watcher thread per Internet handle closes the handle a blocking call
// waits on once the transfer is stopped, passes its deadline or stalls.
#include "core/update/Internet.h"

#include <windows.h>
#include <wininet.h>
// The transfer module's own InternetOpen, not the WinINet macro.
#undef InternetOpen

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/log/Log.h"
#include "core/update/BodyReceiver.h"
#include "platform/windows/WideText.h"

namespace zorbit {

using namespace update;

namespace {

constexpr char kLog[] = "transfer";
// Every fetch goes to the server, never to the local cache.
constexpr DWORD kOpenFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_RESYNCHRONIZE | INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_NEED_FILE;
// Large reads: WinINet's cost is per call. Progress still counts 2048-byte reads.
constexpr DWORD kReadSize = 64 * 1024;

std::string ErrorText(DWORD error) { return "error " + std::to_string(error); }

class CWinInetHandle : public CInternetHandle {
 public:
  CWinInetHandle(std::string agent, TransferTimeouts timeouts, HINTERNET session)
      : CInternetHandle(std::move(agent), timeouts), m_session(session), m_watcher([this] { Watch(); }) {}

  ~CWinInetHandle() override {
    {
      const std::lock_guard lock(m_lock);
      m_stopping = true;
    }
    m_wake.notify_all();
    m_watcher.join();
    if (m_session) InternetCloseHandle(m_session);
  }

  RequestHandle OpenUrl(std::string& url) override;

  // Around each blocking call: `handle` is what the watcher closes to end it
  // (none while a request opens: then the whole session). False, with the
  // cause, when the watcher ended the call or would have.
  bool BeginCall(HINTERNET handle) {
    const std::lock_guard lock(m_lock);
    if (!m_session || !m_cut.empty()) return false;
    m_inCall = true;
    m_callHandle = handle;
    m_lastProgress = Clock::now();
    return true;
  }
  // After it: whether the watcher closed `handle` meanwhile.
  bool EndCall() {
    const std::lock_guard lock(m_lock);
    m_inCall = false;
    const bool cut = !m_cut.empty();
    m_callHandle = nullptr;
    return !cut;
  }
  std::string CutReason() {
    const std::lock_guard lock(m_lock);
    return m_cut;
  }
  HINTERNET Session() const { return m_session; }

 private:
  void Watch() {
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
      m_wake.wait_for(lock, std::chrono::milliseconds(100));
      if (!m_inCall || !m_cut.empty()) continue;
      const auto now = Clock::now();
      if (IsAborted())
        m_cut = "stopped";
      else if (now >= Deadline())
        m_cut = "deadline passed";
      else if (now - m_lastProgress >= Timeouts().stall)
        m_cut = "nothing received for " + std::to_string(Timeouts().stall.count()) + " s";
      else
        continue;
      // Closing the handle ends the call blocked on it. Without a request
      // handle yet, the session goes: every later call fails too, as it
      // should after a stop or past the deadline.
      if (m_callHandle) {
        InternetCloseHandle(m_callHandle);
      } else {
        InternetCloseHandle(m_session);
        m_session = nullptr;
      }
    }
  }

  HINTERNET m_session;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stopping = false;
  bool m_inCall = false;
  HINTERNET m_callHandle = nullptr;
  Clock::time_point m_lastProgress;
  std::string m_cut;  // why the watcher ended a call; calls end from then on
  std::thread m_watcher;
};

class CWinInetRequest : public CUrlRequest {
 public:
  CWinInetRequest(CWinInetHandle& internet, const std::string& url, HINTERNET request)
      : CUrlRequest(url), m_internet(internet), m_request(request) {}
  ~CWinInetRequest() override {
    if (m_request) InternetCloseHandle(m_request);
  }

  long Status() const override {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
    return static_cast<long>(status);
  }

  bool DownloadToFile(OutputFile& file, BodyLimit limit, ProgressSink* progress, BodyObserver* observer) override {
    CBodyReceiver receiver(&file, nullptr, limit, progress, observer);
    if (Receive(receiver)) return true;
    log::Warning(kLog, "GET " + Url() + ": " + m_failure);
    return false;
  }

  std::optional<std::string> DownloadToMemory(std::size_t maxBytes) override {
    std::string text;
    CBodyReceiver receiver(nullptr, &text, BodyLimit::AtMost(maxBytes), nullptr, nullptr);
    if (Receive(receiver)) return text;
    log::Warning(kLog, "GET " + Url() + ": " + m_failure);
    return std::nullopt;
  }

 private:
  // The announced length, or -1; 64-bit, as a text, so files past 4 GiB count.
  std::int64_t ContentLength() const {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(m_request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    try {
      return std::stoll(text);
    } catch (const std::exception&) {
      return -1;
    }
  }

  bool Receive(CBodyReceiver& receiver) {
    if (!m_request) return Fail("closed");
    if (!receiver.Begin(Status(), ContentLength())) return Fail(receiver.Failure());
    std::vector<char> buffer(kReadSize);
    for (;;) {
      DWORD read = 0;
      if (!m_internet.BeginCall(m_request)) return Fail(m_internet.CutReason());
      // A blocking read waits for its whole size: ask first what has
      // arrived, so a slow body still comes piece by piece.
      DWORD available = 0;
      BOOL ok = InternetQueryDataAvailable(m_request, &available, 0, 0);
      if (ok && available > 0)
        ok = InternetReadFile(m_request, buffer.data(), std::min<DWORD>(available, kReadSize), &read);
      const DWORD error = ok ? 0 : GetLastError();
      if (!m_internet.EndCall()) {
        m_request = nullptr;  // the watcher closed it
        return Fail(m_internet.CutReason());
      }
      if (!ok) return Fail(ErrorText(error));
      if (read == 0) return receiver.End() || Fail(receiver.Failure());
      if (!receiver.Take(buffer.data(), read)) return Fail(receiver.Failure());
    }
  }

  bool Fail(std::string cause) {
    m_failure = std::move(cause);
    return false;
  }

  CWinInetHandle& m_internet;
  HINTERNET m_request;
  std::string m_failure;
};

std::optional<std::string> CanonicalizeUrl(const std::string& url) {
  const std::wstring wide = platform::Widen(url);
  // A canonical form must fit 1024 characters with its terminator.
  wchar_t canonical[1024] = {};
  DWORD length = 1024;
  if (!InternetCanonicalizeUrlW(wide.c_str(), canonical, &length, ICU_BROWSER_MODE)) return std::nullopt;
  return platform::Narrow(std::wstring_view(canonical, length));
}

RequestHandle CWinInetHandle::OpenUrl(std::string& url) {
  const std::optional<std::string> canonical = CanonicalizeUrl(url);
  if (!canonical) {
    log::Warning(kLog, "cannot make a URL of " + url);
    return nullptr;
  }
  url = *canonical;
  if (!BeginCall(nullptr)) {
    log::Warning(kLog, "GET " + url + ": " + CutReason());
    return nullptr;
  }
  const std::wstring wide = platform::Widen(url);
  // Said outright for every cache on the way, as the other platforms do.
  static constexpr wchar_t kNoCache[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  HINTERNET request = InternetOpenUrlW(m_session, wide.c_str(), kNoCache, static_cast<DWORD>(-1), kOpenFlags, 0);
  const DWORD error = request ? 0 : GetLastError();
  if (!EndCall()) {
    if (request) InternetCloseHandle(request);
    log::Warning(kLog, "GET " + url + ": " + CutReason());
    return nullptr;
  }
  if (!request) {
    log::Warning(kLog, "GET " + url + ": cannot open, " + ErrorText(error));
    return nullptr;
  }
  return std::make_unique<CWinInetRequest>(*this, url, request);
}

}  // namespace

std::unique_ptr<CInternetHandle> update::InternetOpen(std::string agent, TransferTimeouts timeouts) {
  HINTERNET session = InternetOpenW(platform::Widen(agent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) {
    log::Error(kLog, "cannot start WinINet: " + ErrorText(GetLastError()));
    return nullptr;
  }
  DWORD connect = static_cast<DWORD>(timeouts.connect.count() * 1000);
  DWORD stall = static_cast<DWORD>(timeouts.stall.count() * 1000);
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &stall, sizeof stall);
  return std::make_unique<CWinInetHandle>(std::move(agent), timeouts, session);
}

}  // namespace zorbit
