#include "EarlyFlush.h"

#include <system_error>

namespace zorbit::update {

void CEarlyFlush::Start(std::vector<std::string> relativePaths) {
  try {
    m_flushes.emplace_back([this, paths = std::move(relativePaths)] {
      for (const std::string& path : paths) m_directory.SyncFile(path);
    });
  } catch (const std::system_error&) {
    // No thread to spare: the swap's own flush does it all.
  }
}

void CEarlyFlush::Wait() {
  for (std::thread& flush : m_flushes) flush.join();
  m_flushes.clear();
}

}  // namespace zorbit::update
