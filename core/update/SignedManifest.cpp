/*
 * Downloads the update manifest and then its detached signature. The manifest is accepted only if
 * the signature verifies over its exact bytes, the bytes parse, and VERSION matches the signed
 * release. Only after all of that are the bytes written to the install directory. Every refusal
 * except an unopenable URL returns the default kRefused result.
 */
#include "SignedManifest.h"

#include "InstallDirectory.h"
#include "core/log/Log.h"
#include "StagedFile.h"

namespace zorbit::update {

namespace {
constexpr char kLog[] = "update";
}  // namespace

ManifestFetch FetchSignedManifest(CInternetHandle& internet, std::string& url, const CSignatureVerifier& verifier,
                                  CInstallDirectory& directory, const std::string& storeAs, ProgressSink* progress) {
  using Result = ManifestFetch::Result;
  // OpenUrl may rewrite url to its canonical form, so the signature URL below is built from that
  // form.
  RequestHandle request = OpenUrl(internet, url);
  if (!request) return {Result::kUnreachable, {}};
  if (progress) progress->SetRange(0, 0);
  const std::optional<std::string> bytes = DownloadToMemory(*request, kMaxManifestSize);
  // The manifest request is released before the signature request opens.
  request.reset();
  if (!bytes) return {};
  if (progress) progress->SetPosition(1);

  const std::optional<SignatureFile> signature = FetchSignature(internet, url + kSignatureSuffix);
  if (!signature) {
    log::Error(kLog, "the manifest " + url + " has no usable signature");
    return {};
  }
  // Verification comes before parsing, so bytes that no trusted key signed are never parsed.
  if (!verifier.VerifiesManifest(*bytes, *signature)) {
    log::Error(kLog, "the manifest " + url + " does not verify under the " + std::to_string(verifier.KeyCount()) +
                         " built-in key(s)");
    return {};
  }
  std::optional<Manifest> manifest = ParseManifest(*bytes);
  if (!manifest) {
    log::Error(kLog, "the manifest " + url + " lists more than " + std::to_string(kMaxListedFiles) + " files");
    return {};
  }
  // This ties the manifest to its signature: a signature made for one release cannot vouch for a
  // manifest that names another.
  if (manifest->version != signature->release) {
    log::Error(kLog, "the manifest " + url + " says VERSION " + manifest->version + " but is signed for " +
                         signature->release);
    return {};
  }
  if (!directory.WriteAtomically(storeAs, *bytes)) return {};
  return {Result::kVerified, std::move(*manifest)};
}

}  // namespace zorbit::update
