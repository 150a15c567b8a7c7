#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace zorbit::platform {

// Writes content beside path and renames it over path, so a reader never
// sees half a file and a crash leaves the old one or none. Synced to disk
// before the rename.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode);

}  // namespace zorbit::platform
