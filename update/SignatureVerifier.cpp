/*
 * Checks a file against its signature file by trying each trusted key in turn. It returns the
 * release named in the signature file as soon as one key accepts. The built-in verifier parses the
 * build's key setting once, and a malformed setting leaves it with no keys.
 */
#include "SignatureVerifier.h"

#include "BuildSettings.h"

namespace zorbit {

const CSignatureVerifier& CSignatureVerifier::BuiltIn() {
  static const CSignatureVerifier verifier(
      ParsePublicKeys(settings::kUpdatePublicKeys).value_or(std::vector<PublicKey>{}));
  return verifier;
}

std::optional<std::string> CSignatureVerifier::VerifiedRelease(const std::string& filePath,
                                                               const std::string& signaturePath,
                                                               std::string_view listedValue) const {
  const std::optional<SignatureFile> signature = ReadSignatureFile(signaturePath);
  if (!signature) return std::nullopt;
  // The release bound into the check is the one read from the signature file itself. Any
  // comparison with an expected release happens outside this method.
  for (const PublicKey& key : m_keys) {
    if (VerifyReleaseFile(key, signature->signature, filePath, signature->release, listedValue))
      return signature->release;
  }
  return std::nullopt;
}

}  // namespace zorbit
