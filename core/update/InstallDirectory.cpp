/*
 * Writes a file through a temporary name renamed over the target, so the target holds either its
 * old bytes or all of the new ones.
 */
#include "InstallDirectory.h"

#include "core/log/Log.h"

namespace zorbit::update {

bool CInstallDirectory::WriteAtomically(const std::string& relative, std::string_view bytes, Flush flush) {
  const std::string temporary = relative + kTemporarySuffix;
  const std::unique_ptr<OutputFile> file = CreateFile(temporary);
  if (!file) return false;
  bool written = file->Write(bytes.data(), bytes.size()) && (flush == Flush::kLater || file->Sync());
  // Close runs even after a failed write, and its own failure fails the whole write.
  written = file->Close() && written;
  if (written && Rename(temporary, relative)) return true;
  log::Warning("files", "cannot write " + PathOf(relative) + (file->Failure().empty() ? "" : ": " + file->Failure()));
  // Rename was refused or skipped, so the target keeps its old bytes.
  Remove(temporary);
  return false;
}

}  // namespace zorbit::update
