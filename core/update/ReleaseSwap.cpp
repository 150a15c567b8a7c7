#include "ReleaseSwap.h"

#include <set>

#include "ListedFile.h"
#include "core/log/Log.h"
#include "Manifest.h"
#include "StagedFile.h"

namespace zorbit::update {

namespace {

constexpr char kLog[] = "update";
constexpr std::string_view kRecordHeader = "zorbit update swap";
constexpr std::size_t kMaxRecordSize = 1024 * 1024;

struct EntryPaths {
  std::string target;
  std::string staged;
  std::string signature;
  std::string keptAside;
};

EntryPaths PathsOf(const std::string& value) {
  const std::string target = LocalRelativePath(value);
  return {target, StagedPathOf(target), SignaturePathOf(StagedPathOf(target)), target + kKeptAsideSuffix};
}

bool WriteRecord(CInstallDirectory& directory, const SwapRecord& record) {
  return directory.WriteAtomically(kSwapRecordName, FormatSwapRecord(record)) &&
         directory.SyncFolderOf(kSwapRecordName);
}

void SyncFoldersOf(const CInstallDirectory& directory, const SwapRecord& record) {
  std::set<std::string> folders;
  for (const auto& entry : record.files) {
    const std::string target = LocalRelativePath(entry.value);
    folders.insert(target.substr(0, target.find_last_of('/') + 1));
  }
  for (const std::string& folder : folders) directory.SyncFolderOf(folder + kSwapRecordName);
}

// Moves one staged file in, keeping the old one aside. A crash between the
// two renames leaves the target missing: the record says how to mend it.
// Resuming an interrupted swap, an old file already aside stays there.
bool SwapInFile(CInstallDirectory& directory, const SwapRecord::Entry& entry, bool resuming, bool& movedAside) {
  const EntryPaths paths = PathsOf(entry.value);
  movedAside = false;
  if (!directory.Exists(paths.staged)) return resuming;  // already in
  if (directory.Exists(paths.target) && !(resuming && directory.Exists(paths.keptAside))) {
    if (!directory.Rename(paths.target, paths.keptAside)) return false;
    movedAside = true;
  }
  return directory.Rename(paths.staged, paths.target);
}

// Puts the old file back (or removes a file the release added), judged from
// what is on disk after an interruption; true when the target is as it was
// before the swap.
bool RollBackFile(CInstallDirectory& directory, const SwapRecord::Entry& entry) {
  const EntryPaths paths = PathsOf(entry.value);
  bool restored = true;
  if (directory.Exists(paths.keptAside)) {
    restored = directory.Rename(paths.keptAside, paths.target);
  } else if (!entry.existed && !directory.Exists(paths.staged)) {
    restored = directory.Remove(paths.target);  // the release's new file, already in
  }
  directory.Remove(paths.staged);
  directory.Remove(paths.signature);
  return restored;
}

// After the manifest's promotion: the old files and the stored signatures go.
void FinishSwap(CInstallDirectory& directory, const SwapRecord& record, const SwapOptions& options) {
  for (const auto& entry : record.files) {
    if (entry.value == options.keptStagedValue) continue;
    const EntryPaths paths = PathsOf(entry.value);
    directory.Remove(paths.keptAside);
    directory.Remove(paths.signature);
  }
  directory.Remove(kSwapRecordName);
  directory.SyncFolderOf(kSwapRecordName);
}

bool RollBack(CInstallDirectory& directory, const SwapRecord& record) {
  bool whole = true;
  for (const auto& entry : record.files) whole = RollBackFile(directory, entry) && whole;
  SyncFoldersOf(directory, record);
  if (!whole) {
    log::Error(kLog, "the old release could not be put back whole; the record stays for the next start");
    return false;
  }
  directory.Remove(kSwapRecordName);
  directory.SyncFolderOf(kSwapRecordName);
  return true;
}

bool Promote(CInstallDirectory& directory) {
  return directory.Rename(kUpdateManifestName, kInstalledManifestName) &&
         directory.SyncFolderOf(kInstalledManifestName);
}

// Swaps every file in and promotes the manifest. On a failure within this
// process, what it moved is moved back exactly, and false is returned.
bool SwapAll(CInstallDirectory& directory, const SwapRecord& record, const SwapOptions& options, bool resuming) {
  struct Moved {
    const SwapRecord::Entry* entry;
    bool aside;
    bool in;
  };
  std::vector<Moved> moved;
  bool swapped = true;
  for (const auto& entry : record.files) {
    if (entry.value == options.keptStagedValue) continue;
    bool aside = false;
    const bool in = SwapInFile(directory, entry, resuming, aside);
    moved.push_back({&entry, aside, in});
    if (!in) {
      swapped = false;
      break;
    }
  }
  SyncFoldersOf(directory, record);
  if (swapped && Promote(directory)) return true;
  // Undone newest first: each rename reversed in the opposite order.
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    const EntryPaths paths = PathsOf(it->entry->value);
    if (it->in) directory.Rename(paths.target, paths.staged);
    if (it->aside) directory.Rename(paths.keptAside, paths.target);
  }
  SyncFoldersOf(directory, record);
  return false;
}

std::string InstalledVersion(const CInstallDirectory& directory) {
  const auto text = directory.ReadSmall(kInstalledManifestName, kMaxManifestSize);
  const auto manifest = ParseManifest(text.value_or(""));
  return manifest ? manifest->version : kDefaultVersion;
}

// Every new file there and verified, and the new manifest waiting.
bool CanComplete(const CInstallDirectory& directory, const SwapRecord& record, const CSignatureVerifier& verifier) {
  const auto text = directory.ReadSmall(kUpdateManifestName, kMaxManifestSize);
  const auto manifest = text ? ParseManifest(*text) : std::nullopt;
  if (!manifest || manifest->version != record.release) return false;
  for (const auto& entry : record.files) {
    const EntryPaths paths = PathsOf(entry.value);
    const std::string& content = directory.Exists(paths.staged) ? paths.staged : paths.target;
    if (!StagedContentVerifies(directory, content, paths.signature, entry.value, record.release, verifier))
      return false;
  }
  return true;
}

// The values a record can hold: accepted ones, each once.
std::vector<std::string> RecordableValues(const std::vector<std::string>& values) {
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& value : values)
    if (IsAcceptedListedValue(value) && seen.insert(LocalRelativePath(value)).second) unique.push_back(value);
  return unique;
}

std::vector<std::string> ValuesOf(const SwapRecord& record) {
  std::vector<std::string> values;
  for (const auto& entry : record.files) values.push_back(entry.value);
  return values;
}

}  // namespace

std::string FormatSwapRecord(const SwapRecord& record) {
  std::string text(kRecordHeader);
  text += "\nstate ";
  text += record.state == SwapRecord::State::kStaging ? "staging" : "swapping";
  text += "\nrelease " + record.release + "\n";
  for (const auto& entry : record.files) text += std::string("file ") + (entry.existed ? "1 " : "0 ") + entry.value + "\n";
  return text;
}

std::optional<SwapRecord> ParseSwapRecord(std::string_view text) {
  SwapRecord record;
  bool headerSeen = false;
  bool stateSeen = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends: a torn record is no record
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!headerSeen) {
      if (line != kRecordHeader) return std::nullopt;
      headerSeen = true;
    } else if (line == "state staging" || line == "state swapping") {
      record.state = line == "state staging" ? SwapRecord::State::kStaging : SwapRecord::State::kSwapping;
      stateSeen = true;
    } else if (line.starts_with("release ")) {
      record.release = std::string(line.substr(8));
    } else if (line.starts_with("file 0 ") || line.starts_with("file 1 ")) {
      const std::string value(line.substr(7));
      if (!IsAcceptedListedValue(value)) return std::nullopt;
      record.files.push_back({value, line[5] == '1'});
    } else {
      return std::nullopt;
    }
  }
  if (!headerSeen || !stateSeen || record.release.empty()) return std::nullopt;
  return record;
}

bool LockForUpdate(CInstallDirectory& directory) { return directory.TryLock(); }

bool BeginStaging(CInstallDirectory& directory, const std::string& release, const std::vector<std::string>& values) {
  SwapRecord record{SwapRecord::State::kStaging, release, {}};
  for (const std::string& value : RecordableValues(values)) record.files.push_back({value, false});
  return WriteRecord(directory, record);
}

void AbandonStaging(CInstallDirectory& directory, const std::vector<std::string>& values) {
  for (const std::string& value : RecordableValues(values)) RemoveStaged(directory, LocalRelativePath(value));
  directory.Remove(kSwapRecordName);
}

bool SwapInRelease(CInstallDirectory& directory, const std::string& release, const std::vector<std::string>& values,
                   const SwapOptions& options) {
  SwapRecord record{SwapRecord::State::kSwapping, release, {}};
  bool staged = true;
  for (const std::string& value : RecordableValues(values)) {
    const std::string path = LocalRelativePath(value);
    // Staging leaves the flushing to the disk's write-back, which ran while
    // the later files arrived; the new content and its signature are on disk
    // before the record that lets a restart finish the swap.
    staged = staged && directory.SyncFile(StagedPathOf(path)) &&
             directory.SyncFile(SignaturePathOf(StagedPathOf(path)));
    record.files.push_back({value, directory.Exists(path)});
  }
  if (!staged) log::Error(kLog, "the staged files of release " + release + " cannot be flushed to disk");
  if (!staged || !WriteRecord(directory, record)) {
    AbandonStaging(directory, values);
    return false;
  }
  if (SwapAll(directory, record, options, false)) {
    FinishSwap(directory, record, options);
    log::Info(kLog, "release " + release + " is installed");
    return true;
  }
  log::Error(kLog, "the swap to release " + release + " failed; the old files are back");
  AbandonStaging(directory, values);
  return false;
}

RecoveryOutcome RecoverInterruptedUpdate(CInstallDirectory& directory, const CSignatureVerifier& verifier,
                                         const SwapOptions& options) {
  const bool recorded = directory.Exists(kSwapRecordName);
  if (!LockForUpdate(directory)) return recorded ? RecoveryOutcome::kBusy : RecoveryOutcome::kNothingToDo;
  // A write cut short leaves its temporary file; nobody else writes while
  // the lock is ours.
  for (const char* name : {kUpdateManifestName, kInstalledManifestName, kSwapRecordName})
    directory.Remove(std::string(name) + kTemporarySuffix);
  if (!recorded) return RecoveryOutcome::kNothingToDo;
  const auto text = directory.ReadSmall(kSwapRecordName, kMaxRecordSize);
  const auto record = text ? ParseSwapRecord(*text) : std::nullopt;
  if (!record) {
    // Written atomically, so only a record that was never ours reads wrong.
    log::Error(kLog, "the update record " + directory.PathOf(kSwapRecordName) + " is unreadable; removing it");
    directory.Remove(kSwapRecordName);
    return RecoveryOutcome::kFailed;
  }
  if (record->state == SwapRecord::State::kStaging) {
    log::Warning(kLog, "clearing away an interrupted download of release " + record->release);
    AbandonStaging(directory, ValuesOf(*record));
    return RecoveryOutcome::kRolledBack;
  }
  if (InstalledVersion(directory) == record->release) {
    FinishSwap(directory, *record, options);
    log::Warning(kLog, "finished cleaning up after the installed release " + record->release);
    return RecoveryOutcome::kCompleted;
  }
  if (CanComplete(directory, *record, verifier) && SwapAll(directory, *record, options, true)) {
    FinishSwap(directory, *record, options);
    log::Warning(kLog, "completed the interrupted swap to release " + record->release);
    return RecoveryOutcome::kCompleted;
  }
  log::Warning(kLog, "rolling back the interrupted swap to release " + record->release);
  return RollBack(directory, *record) ? RecoveryOutcome::kRolledBack : RecoveryOutcome::kFailed;
}

}  // namespace zorbit::update
