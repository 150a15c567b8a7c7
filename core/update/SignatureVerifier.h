#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ReleaseSignature.h"

namespace zorbit::update {

// Decides whether a manifest or a release file comes from the operator:
// made with the public keys a build trusts (several, so keys can rotate).
class CSignatureVerifier {
 public:
  explicit CSignatureVerifier(std::vector<PublicKey> keys) : m_keys(std::move(keys)) {}

  // The keys built into this program; none trusted when the setting is empty
  // or malformed, so nothing verifies.
  static const CSignatureVerifier& BuiltIn();

  bool VerifiesManifest(std::string_view manifestBytes, const SignatureFile& signature) const;
  // `digest` covers the file as the signature's release and length say.
  bool VerifiesDigest(const Digest& digest, const SignatureFile& signature) const;
  // Reads the file at path to its end: it must hold exactly the signed
  // length and verify as `listedValue`.
  bool VerifiesFile(const std::string& path, std::string_view listedValue, const SignatureFile& signature) const;

  std::size_t KeyCount() const { return m_keys.size(); }

 private:
  std::vector<PublicKey> m_keys;
};

}  // namespace zorbit::update
