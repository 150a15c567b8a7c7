#include "ReleaseWriter.h"

#include <filesystem>
#include <vector>

#include "AtomicWriter.h"
#include "core/update/ListedFile.h"
#include "core/update/Manifest.h"

namespace zorbit::release {
using namespace zorbit::update;

bool WriteRelease(const ReleasePlan& plan, const std::string& target, const SecretKey& secretKey,
                  std::string& error) {
  const std::string dir = target.ends_with('/') ? target : target + "/";
  const bool copying = std::filesystem::path(dir) != std::filesystem::path(plan.directory);

  // Signing reads every file first: one that cannot be read stops the run
  // before the folder changes.
  std::vector<std::string> signatureFiles;
  for (const ReleaseFile& file : plan.files) {
    const auto signature = SignReleaseFile(secretKey, file.path, plan.version, file.value);
    if (!signature) {
      error = "cannot read " + file.path;
      return false;
    }
    signatureFiles.push_back(FormatSignatureFile(*signature));
  }
  const std::string manifest = FormatManifest(plan);
  const std::string manifestSignature = FormatSignatureFile(SignManifest(secretKey, manifest, plan.version));

  AtomicWriter writer;
  const auto failed = [&] {
    error = writer.Error();
    return false;
  };
  std::vector<std::string> targets;
  for (const ReleaseFile& file : plan.files) targets.push_back(ResolveListedFile(dir, "", file.value)->targetPath);
  if (copying) {
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      std::error_code ignored;
      std::filesystem::create_directories(std::filesystem::path(targets[i]).parent_path(), ignored);
      if (!writer.StageCopy(plan.files[i].path, targets[i])) return failed();
    }
  }
  for (std::size_t i = 0; i < plan.files.size(); ++i)
    if (!writer.Stage(SignaturePathOf(targets[i]), signatureFiles[i], 0644)) return failed();
  // The manifest's own signature is renamed just before it: a client that
  // reads the pair in between finds them disagree and takes nothing.
  if (!writer.Stage(dir + kUpdateManifestName + kSignatureSuffix, manifestSignature, 0644)) return failed();
  if (!writer.Stage(dir + kUpdateManifestName, manifest, 0644)) return failed();
  if (!writer.Commit()) return failed();
  return true;
}

}  // namespace zorbit::release
