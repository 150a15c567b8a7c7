/*
 * Checks a published release folder as a client would take it, gathering a verdict rather than
 * stopping at the first file. VerifyRelease reads update.ini's VERSION and requires it to be
 * plain. It then checks update.ini against its .sig, which must name the same release and verify
 * under one of the given keys, and only after that reads the file list. Each listed file then goes
 * through CheckFile separately, so every file gets its own result. FirstProblem reports the
 * update.ini problem first, then the first failing file in list order.
 */
#include "ReleaseVerify.h"

#include <sys/stat.h>

#include "ReleasePlan.h"
#include "core/update/ListedFile.h"
#include "core/update/Manifest.h"
#include "core/update/ProfileReader.h"
#include "core/update/SignatureVerifier.h"

namespace zorbit::release {
using namespace zorbit::update;

namespace {

// Returns an empty string for a good file, else the first reason. Path, type, the presence of the
// .sig, its release and its length are all checked before the costly signature check reads the
// file's contents.
std::string CheckFile(const std::string& directory, const std::string& version, const std::string& value,
                      const std::vector<PublicKey>& keys) {
  const auto file = ResolveListedFile(directory, "", value);
  if (!file) return "not a path inside the release folder";
  struct stat info {};
  if (::stat(file->targetPath.c_str(), &info) != 0) return "file missing";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const std::string signaturePath = SignaturePathOf(file->targetPath);
  const auto fileSize = info.st_size;
  // This stat reuses info and overwrites st_size, so the file's own size saved above is restored
  // before the length comparison.
  if (::stat(signaturePath.c_str(), &info) != 0) return "signature missing (" + value + ".sig)";
  info.st_size = fileSize;
  std::string text;
  // A .sig that cannot be read or is too large, and one that does not parse, both end up as none
  // and share one message.
  const auto signature = ReadSmallFile(signaturePath, kMaxSignatureFileSize, text) ? ParseSignatureFile(text)
                                                                                 : std::nullopt;
  if (!signature) return "signature file unreadable or malformed";
  // A signature made for another release is refused even when the bytes are unchanged.
  if (signature->release != version)
    return "signature is for release " + signature->release + ", update.ini says " + version;
  // Example: a .sig recording 1000 bytes against a 998-byte file is reported with both numbers,
  // without hashing the file.
  if (signature->length != static_cast<std::uint64_t>(info.st_size))
    return "signature is for " + std::to_string(signature->length) + " bytes, the file has " +
           std::to_string(info.st_size);
  if (CSignatureVerifier(keys).VerifiesFile(file->targetPath, value, *signature)) return {};
  return "signature does not verify (file changed, or signed with a key not given)";
}

}  // namespace

std::string ReleaseVerdict::FirstProblem() const {
  // When this is set, files is empty, because VerifyRelease returns before listing them.
  if (!manifestProblem.empty()) return manifestProblem;
  for (const FileVerdict& file : files)
    if (!file.problem.empty()) return file.value + ": " + file.problem;
  return {};
}

ReleaseVerdict VerifyRelease(const std::string& directory, const std::vector<PublicKey>& keys) {
  const std::string dir = directory.ends_with('/') ? directory : directory + "/";
  ReleaseVerdict verdict;
  const auto current = CurrentRelease(dir);
  // version stays empty here, and Verify then names the folder instead of a release.
  if (!current) {
    verdict.manifestProblem = "no " + std::string(kUpdateManifestName) + " in " + dir;
    return verdict;
  }
  verdict.version = *current;
  if (!IsPlainDecimalVersion(verdict.version)) {
    verdict.manifestProblem = kUpdateManifestName + std::string(": VERSION \"") + verdict.version +
                              "\" is not a plain decimal number";
    return verdict;
  }
  std::string manifestText;
  ReadSmallFile(dir + kUpdateManifestName, kMaxManifestSize, manifestText);
  std::string signatureText;
  const auto manifestSignature = ReadSmallFile(dir + kUpdateManifestName + kSignatureSuffix, kMaxSignatureFileSize, signatureText)
                                     ? ParseSignatureFile(signatureText)
                                     : std::nullopt;
  const std::string manifestName = kUpdateManifestName;
  // The else-if chain keeps only the first failure of update.ini's signature.
  if (!manifestSignature) {
    verdict.manifestProblem = manifestName + ".sig missing or malformed";
  } else if (manifestSignature->release != verdict.version) {
    verdict.manifestProblem = manifestName + ".sig is for release " + manifestSignature->release + ", " +
                              manifestName + " says " + verdict.version;
  } else if (!CSignatureVerifier(keys).VerifiesManifest(manifestText, *manifestSignature)) {
    verdict.manifestProblem = manifestName + " does not verify (changed after publishing, or signed with a key not given)";
  }
  // The file list is read only from an update.ini whose signature verified.
  if (!verdict.manifestProblem.empty()) return verdict;
  const auto values = ReadManifestFileList(dir + kUpdateManifestName);
  // An empty list is refused, as PlanRelease refuses to publish one.
  if (values.empty()) {
    verdict.manifestProblem = kUpdateManifestName + std::string(" lists no files");
    return verdict;
  }
  // Every listed file is checked, even after one fails, so each gets its own line.
  for (const std::string& value : values) verdict.files.push_back({value, CheckFile(dir, verdict.version, value, keys)});
  return verdict;
}

}  // namespace zorbit::release
