#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorbit::update {

// What a write in progress is named: the name with this suffix.
inline constexpr char kTemporarySuffix[] = ".tmp";

// A file being written; closing it (or destroying it) ends the write.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of it; false on any failure, with the cause in Failure().
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Starts writing the bytes so far back to disk, without waiting, so a
  // later Sync finds little left to do. Only a hint.
  virtual void StartWriteBack() {}
  // Waits until everything written is on disk.
  virtual bool Sync() = 0;
  // Ends the write; false when the last of it could not be stored.
  virtual bool Close() = 0;
  // Why the last call failed, for the log.
  virtual std::string Failure() const = 0;
};

// The program directory as the update path touches it. Every name is
// relative to it ('/'-separated), and no operation follows a link, neither
// a folder on the way nor the file itself: whatever the manifest says,
// nothing outside the directory is written, truncated or removed. Each
// platform folder implements it and defines Open.
class CInstallDirectory {
 public:
  // None when the directory cannot be opened.
  static std::unique_ptr<CInstallDirectory> Open(const std::string& path);
  virtual ~CInstallDirectory() = default;

  // The full path, for the log and for programs started from here.
  std::string PathOf(std::string_view relative) const { return Path() + std::string(relative); }
  // With its trailing separator.
  virtual const std::string& Path() const = 0;

  // A new, empty file open for writing, replacing what was there; missing
  // folders on the way are created. None on failure.
  virtual std::unique_ptr<OutputFile> CreateFile(const std::string& relative) = 0;
  // A regular file is there (not a link, not a folder).
  virtual bool IsRegularFile(const std::string& relative) const = 0;
  virtual bool Exists(const std::string& relative) const = 0;
  // True when nothing is left under that name.
  virtual bool Remove(const std::string& relative) = 0;
  // One atomic rename inside the directory; false leaves both as they were.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Writes through the temporary file `relative` + kTemporarySuffix, renamed
  // over the name; a write cut short leaves only that file. kNow flushes it
  // first; kLater leaves that to a SyncFile before anything relies on it.
  enum class Flush { kNow, kLater };
  bool WriteAtomically(const std::string& relative, std::string_view bytes, Flush flush = Flush::kNow);
  // None when missing or larger than maxBytes.
  virtual std::optional<std::string> ReadSmall(const std::string& relative, std::size_t maxBytes) const = 0;
  // Flushes a file, or the folder holding a name so that renames in it last.
  virtual bool SyncFile(const std::string& relative) const = 0;
  virtual bool SyncFolderOf(const std::string& relative) const = 0;
  // Makes a staged file ready to run in its target's place: it takes the
  // target's permissions, or a program new to the installation becomes
  // runnable. False when that could not be done.
  virtual bool PrepareToReplace(const std::string& staged, const std::string& target) = 0;
  // An exclusive lock on the directory, held until it closes (or the
  // process ends); false when another process holds it.
  virtual bool TryLock() = 0;
};

}  // namespace zorbit::update
