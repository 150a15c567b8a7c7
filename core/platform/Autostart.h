#pragma once

#include <memory>
#include <string>

namespace zorbit::platform {

// The one entry that starts a program with the user's session, named by the
// product's display name. Only its existence counts; the program it names
// is never read back.
class AutostartEntry {
 public:
  virtual ~AutostartEntry() = default;
  // True when the entry exists and is readable as one.
  virtual bool Read() const = 0;
  // Makes the entry start `programPath`; false when it could not be written.
  virtual bool Write(const std::string& programPath) const = 0;
  // False when there was no entry or it could not be removed.
  virtual bool Remove() const = 0;
};

// The platform's entry for `displayName`; each platform folder defines it.
std::unique_ptr<AutostartEntry> OpenAutostartEntry(const std::string& displayName);

}  // namespace zorbit::platform
