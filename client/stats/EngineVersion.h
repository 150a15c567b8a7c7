#pragma once

#include <optional>
#include <string>

namespace zorbit::stats {

// The version text of the embedded browser engine; nothing in a build
// without the engine.
std::optional<std::string> ReadEngineVersion();

}  // namespace zorbit::stats
