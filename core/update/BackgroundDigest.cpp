#include "BackgroundDigest.h"

namespace zorbit::update {

namespace {
constexpr std::size_t kMaxQueuedBlocks = 64;
}  // namespace

CBackgroundDigest::CBackgroundDigest(CReleaseFileDigest& digest) : m_digest(digest), m_worker([this] { Hash(); }) {}

CBackgroundDigest::~CBackgroundDigest() { Finish(); }

void CBackgroundDigest::OnBody(const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> block;
  {
    std::unique_lock lock(m_lock);
    // Back-pressure: the transfer waits rather than memory growing.
    m_changed.wait(lock, [this] { return m_queued.size() < kMaxQueuedBlocks; });
    if (!m_spare.empty()) {
      block = std::move(m_spare.back());
      m_spare.pop_back();
    }
  }
  block.assign(data, data + size);
  bool wasEmpty;
  {
    const std::lock_guard lock(m_lock);
    wasEmpty = m_queued.empty();
    m_queued.push_back(std::move(block));
  }
  // Only an empty queue can have the hashing thread asleep: a wake-up per
  // block would cost more than many of the blocks take to hash.
  if (wasEmpty) m_changed.notify_all();
}

void CBackgroundDigest::Hash() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [this] { return m_closed || !m_queued.empty(); });
    if (m_queued.empty()) return;  // closed and drained
    const bool wasFull = m_queued.size() >= kMaxQueuedBlocks;
    std::vector<unsigned char> block = std::move(m_queued.front());
    m_queued.pop_front();
    lock.unlock();
    // Only a full queue holds the transfer back.
    if (wasFull) m_changed.notify_all();
    m_digest.Update(block.data(), block.size());
    lock.lock();
    m_spare.push_back(std::move(block));
  }
}

CReleaseFileDigest& CBackgroundDigest::Finish() {
  {
    const std::lock_guard lock(m_lock);
    m_closed = true;
  }
  m_changed.notify_all();
  if (m_worker.joinable()) m_worker.join();
  return m_digest;
}

}  // namespace zorbit::update
