#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Internet.h"
#include "ReleaseSignature.h"

namespace zorbit::update {

// Feeds a download's bytes to a release file digest on a second thread, so
// the check costs no time on the transfer's own: hashing runs beside the
// network and the disk. At most 64 blocks (4 MiB) wait at any time.
class CBackgroundDigest : public BodyObserver {
 public:
  explicit CBackgroundDigest(CReleaseFileDigest& digest);
  ~CBackgroundDigest() override;
  CBackgroundDigest(const CBackgroundDigest&) = delete;
  CBackgroundDigest& operator=(const CBackgroundDigest&) = delete;

  void OnBody(const unsigned char* data, std::size_t size) override;
  // Waits until every byte handed over is in the digest.
  CReleaseFileDigest& Finish();

 private:
  void Hash();

  CReleaseFileDigest& m_digest;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::vector<unsigned char>> m_queued;
  std::vector<std::vector<unsigned char>> m_spare;  // hashed blocks, reused
  bool m_closed = false;
  std::thread m_worker;
};

}  // namespace zorbit::update
