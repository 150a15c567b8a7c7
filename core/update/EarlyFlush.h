#pragma once

#include <string>
#include <thread>
#include <vector>

#include "InstallDirectory.h"

namespace zorbit::update {

// Flushes staged files to disk, each on a thread of its own, while later
// files download: the file system's commit of a large file then overlaps
// the network instead of following it. Only a head start: the swap still
// flushes every staged file before it relies on one.
class CEarlyFlush {
 public:
  explicit CEarlyFlush(const CInstallDirectory& directory) : m_directory(directory) {}
  ~CEarlyFlush() { Wait(); }
  CEarlyFlush(const CEarlyFlush&) = delete;
  CEarlyFlush& operator=(const CEarlyFlush&) = delete;

  // The files are flushed in this order; a file gone by then is skipped.
  void Start(std::vector<std::string> relativePaths);
  // Returns once every flush started has ended.
  void Wait();

 private:
  const CInstallDirectory& m_directory;
  std::vector<std::thread> m_flushes;
};

}  // namespace zorbit::update
