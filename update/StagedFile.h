#pragma once

#include <optional>
#include <string>

#include "SignatureVerifier.h"

namespace zorbit {

// What a staged file must prove before it replaces its target.
struct StagedFileCheck {
  const CSignatureVerifier* verifier = nullptr;
  std::string listedValue;                     // the name its signature binds
  std::optional<std::string> expectedRelease;  // the manifest's VERSION, when known
};

// Checks targetPath + ".upg" against its signature file (".upg.sig"). A staged
// file that fails is deleted with its signature, and the result is false.
bool CheckStagedFile(const std::string& targetPath, const StagedFileCheck& check);

// Moves an already checked staged file over its target in one atomic
// rename; when the target cannot be replaced both files stay as they are.
void ReplaceWithStagedFile(const std::string& targetPath);

// The swap: false when the staged file failed the check (it is deleted then);
// true otherwise. The target is replaced in one atomic rename, so it always
// holds either its old or its new content; a target that cannot be replaced
// keeps its old content and the staged file stays beside it.
bool InstallStagedFile(const std::string& targetPath, const StagedFileCheck& check);

}  // namespace zorbit
