#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InstallDirectory.h"
#include "SignatureVerifier.h"

namespace zorbit::update {

// A release goes in whole or not at all. Its files are staged first (V.upg
// with V.upg.sig beside each); then one swap replaces every installed file,
// keeping the old ones aside (V.old), and promotes the manifest last: that
// rename is the moment the new release is installed. A record in the
// program directory (update.swap) says what is under way, so that whatever
// stops the swap, the next start of either program completes it or rolls
// it back before doing anything else.

inline constexpr const char* kSwapRecordName = "update.swap";

struct SwapRecord {
  enum class State { kStaging, kSwapping };
  struct Entry {
    std::string value;     // as listed
    bool existed = false;  // an installed file was there before the swap
  };
  State state = State::kStaging;
  std::string release;
  std::vector<Entry> files;
};

std::string FormatSwapRecord(const SwapRecord& record);
std::optional<SwapRecord> ParseSwapRecord(std::string_view text);

// The updater's own file stays staged for the client to swap in at its next
// start: a running program is not replaced under itself.
struct SwapOptions {
  std::string keptStagedValue;
};

// Takes the directory for this process's update; false when another process
// holds it (an update is under way there). Held until the directory closes.
bool LockForUpdate(CInstallDirectory& directory);

// Records that these files are about to be staged for `release`.
bool BeginStaging(CInstallDirectory& directory, const std::string& release, const std::vector<std::string>& values);

// Removes whatever was staged for the values, and the record.
void AbandonStaging(CInstallDirectory& directory, const std::vector<std::string>& values);

// Swaps every staged file in and promotes update.ini to updatecfg.ini. On a
// failure it puts every old file back, removes what was staged and returns
// false: the installation is then exactly as before.
bool SwapInRelease(CInstallDirectory& directory, const std::string& release, const std::vector<std::string>& values,
                   const SwapOptions& options);

enum class RecoveryOutcome { kNothingToDo, kBusy, kCompleted, kRolledBack, kFailed };

// Brings an interrupted staging or swap to an end: a swap whose new files
// are all there and verify is completed, any other one rolled back; a
// staging is cleared away. kBusy when another process is updating.
RecoveryOutcome RecoverInterruptedUpdate(CInstallDirectory& directory, const CSignatureVerifier& verifier,
                                         const SwapOptions& options);

}  // namespace zorbit::update
