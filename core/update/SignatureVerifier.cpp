/*
 * Checks a manifest or a release file against the trusted keys. Each check tries the keys in turn
 * and succeeds on the first one that verifies, so an empty key list verifies nothing. VerifiesFile
 * streams the file from disk through the same per-file digest that staging builds, then passes
 * that digest to VerifiesDigest.
 */
#include "SignatureVerifier.h"

#include <fstream>

#include "BuildSettings.h"
#include "core/Utf8Path.h"

namespace zorbit::update {

// Built once, on the first call; C++ initializes a function-local static safely even when first
// calls run concurrently.
const CSignatureVerifier& CSignatureVerifier::BuiltIn() {
  static const CSignatureVerifier verifier(
      ParsePublicKeys(settings::kUpdatePublicKeys).value_or(std::vector<PublicKey>{}));
  return verifier;
}

bool CSignatureVerifier::VerifiesManifest(std::string_view manifestBytes, const SignatureFile& signature) const {
  for (const PublicKey& key : m_keys)
    if (VerifyManifest(key, signature, manifestBytes)) return true;
  return false;
}

bool CSignatureVerifier::VerifiesDigest(const Digest& digest, const SignatureFile& signature) const {
  for (const PublicKey& key : m_keys)
    if (VerifyReleaseDigest(key, signature.signature, digest)) return true;
  return false;
}

bool CSignatureVerifier::VerifiesFile(const std::string& path, std::string_view listedValue,
                                      const SignatureFile& signature) const {
  std::ifstream file(Utf8Path(path), std::ios::binary);
  if (!file || m_keys.empty()) return false;
  CReleaseFileDigest digest(signature.release, listedValue, signature.length);
  char buffer[64 * 1024];
  // The condition also admits the last, partial read. The loop stops as soon as more than the
  // signed length has arrived, so an oversized file is never read to its end.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    digest.Update(reinterpret_cast<const unsigned char*>(buffer), static_cast<std::size_t>(file.gcount()));
    if (digest.Received() > signature.length) return false;
  }
  return !file.bad() && digest.Received() == signature.length && VerifiesDigest(digest.Final(), signature);
}

}  // namespace zorbit::update
