/*
 * Carries out update transfers with libcurl. InternetOpen initialises curl once per process and
 * hands out a handle. Its OpenUrl canonicalises the URL, writes it back to the caller, and starts
 * a request on a multi handle of its own, which runs only until the status is known and the first
 * body bytes are held paused. DownloadToFile or DownloadToMemory then builds a CBodyReceiver that
 * checks the status and length, unpauses, and drives the transfer to its end. Aborts and the
 * handle's deadline are checked both in the polling loop and in curl's progress callback.
 */
#include "platform/posix/Internet.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/log/Log.h"
#include "core/update/BodyReceiver.h"
#include "platform/posix/InstallDirectory.h"

namespace zorbit {

using namespace update;

namespace {

// The handle whose OpenUrl returns a started CCurlRequest.
class CCurlInternetHandle : public CInternetHandle {
 public:
  using CInternetHandle::CInternetHandle;
  RequestHandle OpenUrl(std::string& url) override;
};

}  // namespace

std::unique_ptr<CInternetHandle> update::InternetOpen(std::string agent, TransferTimeouts timeouts) {
  // A function-local static, so curl_global_init runs once; a failed result is kept, and every
  // later call then returns null.
  static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (globalInit != CURLE_OK) return nullptr;
  return std::make_unique<CCurlInternetHandle>(std::move(agent), timeouts);
}

// ---------------------------------------------------------------------------
// Canonical URLs

namespace {

// Control bytes, space, DEL, bytes above it, and the listed punctuation are unsafe. '%' is not, so
// escapes already present pass through unchanged.
bool IsUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
         c == '`' || c == '{' || c == '|' || c == '}';
}

std::string EscapeUnsafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const unsigned char c : text) {
    if (IsUnsafe(c)) {
      escaped += '%';
      // Each unsafe byte becomes three characters: a space (0x20) gives "%20", and byte 0xE9 gives
      // "%E9".
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

}  // namespace

std::optional<std::string> platform::CanonicalizeUrl(std::string_view url) {
  // npos is the largest value, so min picks whichever of '?' or '#' comes first, or npos when
  // neither is present. For example, "a#b?c" splits at index 1.
  const auto tailStart = std::min(url.find('?'), url.find('#'));
  const std::string_view head = url.substr(0, tailStart);
  const std::string_view tail = tailStart == std::string_view::npos ? std::string_view() : url.substr(tailStart);

  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<std::string> canonical;
  char* text = nullptr;
  // curl removes the dot segments while it parses.
  if (curl_url_set(parsed, CURLUPART_URL, EscapeUnsafe(head).c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    // Only the head was escaped and parsed; the tail is appended unchanged.
    canonical = std::string(text) + std::string(tail);
    curl_free(text);
  }
  curl_url_cleanup(parsed);
  // The limit is checked after the tail is appended, so the query and fragment count toward it.
  if (canonical && canonical->size() > kMaxCanonicalUrl) return std::nullopt;
  return canonical;
}

// ---------------------------------------------------------------------------
// Requests

namespace {

constexpr char kLog[] = "transfer";

class CCurlRequest : public CUrlRequest {
 public:
  CCurlRequest(CInternetHandle& internet, const std::string& url) : CUrlRequest(url), m_internet(internet) {}
  // The easy handle leaves the multi handle before either is cleaned up.
  ~CCurlRequest() override {
    if (m_multi && m_easy) curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_multi) curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headers);
  }

  bool Start();
  // Takes the body into file or text, within limit.
  bool Receive(OutputFile* file, std::string* text, BodyLimit limit, ProgressSink* progress, BodyObserver* observer);
  bool DownloadToFile(OutputFile& file, BodyLimit limit, ProgressSink* progress, BodyObserver* observer) override;
  std::optional<std::string> DownloadToMemory(std::size_t maxBytes) override;
  long Status() const override { return m_status; }
  // The announced length, or -1.
  std::int64_t ContentLength() const;
  // Why the request failed, for the log.
  std::string Failure() const;

 private:
  // Static trampolines for curl's callbacks; self is the `this` registered in Start.
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  // Runs the transfer until `enough` says so or it ends; false on failure.
  template <typename Enough>
  bool Perform(Enough enough);
  size_t WriteBody(const char* data, size_t size);

  CInternetHandle& m_internet;
  CURLM* m_multi = nullptr;
  CURL* m_easy = nullptr;
  curl_slist* m_headers = nullptr;
  char m_error[CURL_ERROR_SIZE] = {};
  // Takes precedence over curl's own error text in Failure.
  std::string m_ownFailure;  // a failure curl does not know of
  long m_status = 0;
  bool m_bodyStarted = false;  // the first body bytes are waiting, paused
  bool m_receiving = false;
  bool m_done = false;
  CURLcode m_result = CURLE_OK;
  std::optional<CBodyReceiver> m_receiver;  // once a target takes the body
};

size_t CCurlRequest::OnBody(char* data, size_t size, size_t count, void* self) {
  // curl treats any return other than the full byte count (or the pause value) as a write error.
  return static_cast<CCurlRequest*>(self)->WriteBody(data, size * count);
}

int CCurlRequest::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* request = static_cast<CCurlRequest*>(self);
  // A nonzero return makes curl abort the transfer. An abort sets no own failure, because Failure
  // reports "stopped" first.
  if (request->m_internet.IsAborted()) return 1;
  if (CInternetHandle::Clock::now() < request->m_internet.Deadline()) return 0;
  request->m_ownFailure = "deadline passed";
  return 1;
}

size_t CCurlRequest::WriteBody(const char* data, size_t size) {
  if (!m_receiving) {
    // Opening only waits for the headers: hold the body until a target takes it.
    m_bodyStarted = true;
    // curl keeps the paused bytes and delivers them again once the transfer is resumed.
    return CURL_WRITEFUNC_PAUSE;
  }
  if (m_receiver->Take(data, size)) return size;
  m_ownFailure = m_receiver->Failure();
  // Returning 0 makes curl fail the transfer; the receiver's reason is kept, so Failure reports it
  // instead of curl's generic write error.
  return 0;
}

template <typename Enough>
bool CCurlRequest::Perform(Enough enough) {
  while (!m_done && !enough()) {
    if (m_internet.IsAborted()) return false;
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) return false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        m_done = true;
        // Only one easy handle is on this multi handle, so a DONE message is always this
        // request's.
        m_result = message->data.result;
      }
    }
    if (m_done || enough()) break;
    if (CInternetHandle::Clock::now() >= m_internet.Deadline()) {
      m_ownFailure = "deadline passed";
      return false;
    }
    // Short polls, so an abort from another thread is seen at once.
    curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
  }
  if (m_internet.IsAborted()) return false;
  // An early stop because `enough` held counts as success; a finished transfer counts only when
  // curl's result was OK; an abort is always a failure.
  return !m_done || m_result == CURLE_OK;
}

std::string CCurlRequest::Failure() const {
  if (m_internet.IsAborted()) return "stopped";
  if (!m_ownFailure.empty()) return m_ownFailure;
  // The error buffer is filled by curl; when it is empty, curl's text for the result code is used.
  if (m_done && m_result != CURLE_OK) return m_error[0] ? m_error : curl_easy_strerror(m_result);
  return "transfer failed";
}

bool CCurlRequest::Start() {
  const std::string& url = Url();
  m_multi = curl_multi_init();
  m_easy = curl_easy_init();
  if (!m_multi || !m_easy) return false;
  const TransferTimeouts& timeouts = m_internet.Timeouts();
  // The no-cache headers ask caches along the way for a fresh copy.
  m_headers = curl_slist_append(m_headers, "Cache-Control: no-cache");
  m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
  curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
  curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_internet.Agent().c_str());
  curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
  // Only HTTP and HTTPS are allowed, for the first request and for every redirect, with at most 5
  // redirects.
  curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals, which a multi-threaded program cannot share.
  curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
  // curl receives in large pieces; WriteBody still counts them in reads of
  // one 2048-byte chunk.
  curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, 64L * 1024);
  // curl reads both this value and the stall time as whole seconds.
  curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
  // A rate below 1 byte per second lasting for the whole stall time aborts the transfer.
  curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count()));
  curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CCurlRequest::OnBody);
  curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CCurlRequest::OnProgress);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
  if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return false;

  // Stops at the first body bytes, or earlier when the transfer ends (an empty body or an error),
  // so the status is known before anyone takes the body.
  if (!Perform([this] { return m_bodyStarted; })) return false;
  // Stays 0 when no response arrived.
  curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_status);
  return true;
}

std::int64_t CCurlRequest::ContentLength() const {
  curl_off_t length = -1;
  // curl also reports -1 when the length was not announced.
  if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

bool CCurlRequest::Receive(OutputFile* file, std::string* text, BodyLimit limit, ProgressSink* progress,
                          BodyObserver* observer) {
  m_receiver.emplace(file, text, limit, progress, observer);
  // Begin sees the status and the announced length first, so it can refuse before any body byte is
  // taken.
  if (!m_receiver->Begin(m_status, ContentLength())) {
    m_ownFailure = m_receiver->Failure();
    return false;
  }
  m_receiving = true;
  // Resuming hands the held bytes to WriteBody at once; a refusal there
  // shows only in this result.
  if (m_bodyStarted && !m_done && curl_easy_pause(m_easy, CURLPAUSE_CONT) != CURLE_OK) {
    if (m_ownFailure.empty()) m_ownFailure = "cannot store the body";
    return false;
  }
  // The condition never holds, so this runs until the transfer ends, fails, or is stopped.
  if (!Perform([] { return false; })) return false;
  // End lets the receiver judge the completed body, for example against the limit.
  if (m_receiver->End()) return true;
  m_ownFailure = m_receiver->Failure();
  return false;
}

RequestHandle CCurlInternetHandle::OpenUrl(std::string& url) {
  const std::optional<std::string> canonical = platform::CanonicalizeUrl(url);
  if (!canonical) {
    log::Warning(kLog, "cannot make a URL of " + url);
    return nullptr;
  }
  // The caller's string is replaced, so it sees the canonical form that was requested.
  url = *canonical;
  auto request = std::make_unique<CCurlRequest>(*this, url);
  if (!request->Start()) {
    log::Warning(kLog, "GET " + url + ": " + request->Failure());
    // The request is destroyed here, which releases its curl handles.
    return nullptr;
  }
  return request;
}

// ---------------------------------------------------------------------------
// Download

bool CCurlRequest::DownloadToFile(OutputFile& file, BodyLimit limit, ProgressSink* progress, BodyObserver* observer) {
  if (Receive(&file, nullptr, limit, progress, observer)) return true;
  log::Warning(kLog, "GET " + Url() + ": " + Failure());
  return false;
}

std::optional<std::string> CCurlRequest::DownloadToMemory(std::size_t maxBytes) {
  std::string text;
  // A body in memory gets no progress sink or observer; its only limit is maxBytes.
  if (Receive(nullptr, &text, BodyLimit::AtMost(maxBytes), nullptr, nullptr)) return text;
  log::Warning(kLog, "GET " + Url() + ": " + Failure());
  return std::nullopt;
}

}  // namespace

bool platform::DownloadToFile(CUrlRequest& request, const std::string& path, BodyLimit limit, ProgressSink* progress) {
  // The status is checked before the file is opened.
  if (request.Status() < 200 || request.Status() > 299) {
    log::Warning(kLog, "GET " + request.Url() + ": HTTP status " + std::to_string(request.Status()));
    return false;  // an error page never touches the file
  }
  // An existing file is truncated; 0644 is still reduced by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::Warning(kLog, "cannot create " + path + ": " + std::strerror(errno));
    return false;
  }
  // From here the OutputFile owns the descriptor.
  const std::unique_ptr<OutputFile> file = MakeOutputFile(fd);
  const bool stored = request.DownloadToFile(*file, limit, progress, nullptr);
  // Close runs even after a failed download, so the descriptor is always released, and a failed
  // close also fails the download.
  const bool closed = file->Close();
  // Only the path is removed, so a partial or unflushed file does not remain.
  if (!(stored && closed)) unlink(path.c_str());
  return stored && closed;
}

}  // namespace zorbit
