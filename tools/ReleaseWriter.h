#pragma once

#include <string>

#include "ReleasePlan.h"
#include "core/update/ReleaseSignature.h"

namespace zorbit::release {
using namespace zorbit::update;

// Writes a checked release into target: with target other than
// plan.directory the listed files are copied there first (republish).
// Every file is signed before anything is written; then the copies, the
// signatures and update.ini are staged under temporary names and renamed in
// that order, update.ini last. False with the cause in error.
bool WriteRelease(const ReleasePlan& plan, const std::string& target, const SecretKey& secretKey,
                  std::string& error);

}  // namespace zorbit::release
