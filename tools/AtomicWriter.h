#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zorbit::release {

// Files written beside their places under a temporary name, synced, and
// renamed into their places only by Commit, in the order they were staged:
// a reader sees each file old or new, never half written. Whatever was
// staged but not committed is removed when the writer goes.
class AtomicWriter {
 public:
  AtomicWriter() = default;
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  bool Stage(const std::string& path, std::string_view content, mode_t mode);
  // A copy of the file at from, with from's permission bits.
  bool StageCopy(const std::string& from, const std::string& path);
  // Renames every staged file into its place, then syncs their folders.
  bool Commit();

  // Why the last call failed, naming the file and the system's reason.
  const std::string& Error() const { return m_error; }

 private:
  struct Pending {
    std::string tempPath;
    std::string path;
  };
  bool StageFromFd(int from, const std::string& fromName, const std::string& path, mode_t mode);
  bool Fail(const std::string& what, const std::string& path);

  std::vector<Pending> m_pending;
  std::string m_error;
};

// The temporary name a staged file has until it is committed.
std::string TempPathOf(const std::string& path);

}  // namespace zorbit::release
