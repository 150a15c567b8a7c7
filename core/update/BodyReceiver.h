#pragma once

#include <cstdint>
#include <string>

#include "Internet.h"

namespace zorbit::update {

// The rules every transfer applies to a response body, whatever library
// moves the bytes: only a 2xx body is taken, the announced and the actual
// length stay within the limit, the progress counts reads of one 2048-byte
// chunk however the network splits the bytes, and each piece is stored (in
// a file or a text) before the observer sees it.
class CBodyReceiver {
 public:
  // Exactly one of file and text.
  CBodyReceiver(OutputFile* file, std::string* text, BodyLimit limit, ProgressSink* progress, BodyObserver* observer)
      : m_file(file), m_text(text), m_limit(limit), m_progress(progress), m_observer(observer) {}

  // Before the first byte: the status and the announced length (-1: none)
  // pass, and the progress range is set. False with Failure() otherwise.
  bool Begin(long status, std::int64_t announced);
  // One piece of the body; false once it passes the limit or cannot be stored.
  bool Take(const char* data, std::size_t size);
  // After the last byte: an exact limit was met.
  bool End();

  std::uint64_t Received() const { return m_received; }
  const std::string& Failure() const { return m_failure; }

 private:
  OutputFile* m_file;
  std::string* m_text;
  BodyLimit m_limit;
  ProgressSink* m_progress;
  BodyObserver* m_observer;
  std::uint64_t m_received = 0;
  std::string m_failure;
};

}  // namespace zorbit::update
