#pragma once

#include <string>
#include <vector>

#include "core/update/ReleaseSignature.h"

namespace zorbit::release {
using namespace zorbit::update;

struct FileVerdict {
  std::string value;
  std::string problem;  // empty when the file and its signature are good
};

struct ReleaseVerdict {
  std::string version;
  std::string manifestProblem;  // empty when update.ini itself is good
  std::vector<FileVerdict> files;

  // The first failure, empty when the whole release is good.
  std::string FirstProblem() const;
};

// Checks a release folder as a client would take it: update.ini, then every
// listed file against its signature, its release and any of the keys.
ReleaseVerdict VerifyRelease(const std::string& directory, const std::vector<PublicKey>& keys);

}  // namespace zorbit::release
