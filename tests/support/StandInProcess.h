#pragma once

#include <sys/types.h>

#include <string>

namespace zorbit::test {

// Copies a harmless program (sleep 60) to path and runs it from there, so a
// process of that executable exists; returns its pid once /proc shows it
// running path, or -1 when it could not be started.
pid_t StartStandInProcess(const std::string& path);

}  // namespace zorbit::test
