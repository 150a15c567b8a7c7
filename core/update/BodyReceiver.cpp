/*
 * Applies one download's rules in the order a transfer calls them: Begin once the headers are in,
 * Take for each received piece, End after the last. Each step that refuses leaves its cause in
 * m_failure and returns false; m_received grows only after a piece was stored and shown to the
 * observer.
 */
#include "BodyReceiver.h"

#include <algorithm>

#include "InstallDirectory.h"

namespace zorbit::update {

bool CBodyReceiver::Begin(long status, std::int64_t announced) {
  // An error page is never stored where a release file is expected.
  if (status < 200 || status > 299) {
    m_failure = "HTTP status " + std::to_string(status);
    return false;
  }
  // An announced length of -1 skips this check; the body itself is still held to the limit in
  // Take.
  if (announced >= 0 && (static_cast<std::uint64_t>(announced) > m_limit.maxBytes ||
                         (m_limit.exact && static_cast<std::uint64_t>(announced) != m_limit.maxBytes))) {
    m_failure = "announced length " + std::to_string(announced) + " where " + (m_limit.exact ? "exactly " : "at most ") +
                std::to_string(m_limit.maxBytes) + " bytes are expected";
    return false;
  }
  if (m_progress) {
    const std::uint64_t length =
        m_limit.exact ? m_limit.maxBytes : static_cast<std::uint64_t>(std::max<std::int64_t>(announced, 0));
    // For an exact 5000 bytes the range is 0 to 2 (5000 / 2048); the mask keeps it within 16 bits.
    m_progress->SetRange(0, static_cast<int>((length / kTransferChunk) & 0xFFFF));
  }
  return true;
}

bool CBodyReceiver::Take(const char* data, std::size_t size) {
  // Compared as a subtraction because m_received never exceeds maxBytes, so nothing overflows even
  // with the default maximum limit.
  if (size > m_limit.maxBytes - m_received) {
    m_failure = "body longer than " + std::to_string(m_limit.maxBytes) + " bytes";
    return false;
  }
  // Each read's position goes out before its first byte is stored.
  const std::uint64_t end = m_received + size;
  if (m_progress) {
    // One position per chunk boundary reached in this read: 3000 bytes from 0 report 1 and 2; a
    // next read of 2000 reports 3.
    for (std::uint64_t next = (m_received + kTransferChunk - 1) / kTransferChunk * kTransferChunk; next < end;
         next += kTransferChunk)
      m_progress->SetPosition(static_cast<int>(next / kTransferChunk) + 1);
  }
  if (m_text) {
    m_text->append(data, size);
  } else if (!m_file->Write(data, size)) {
    m_failure = "cannot write: " + m_file->Failure();
    return false;
  }
  if (m_observer) m_observer->OnBody(reinterpret_cast<const unsigned char*>(data), size);
  m_received = end;
  return true;
}

bool CBodyReceiver::End() {
  if (!m_limit.exact || m_received == m_limit.maxBytes) return true;
  m_failure = "body of " + std::to_string(m_received) + " bytes where " + std::to_string(m_limit.maxBytes) +
              " are expected";
  return false;
}

}  // namespace zorbit::update
