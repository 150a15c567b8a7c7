#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReleaseSignature.h"

namespace zorbit {

// Decides whether a staged file comes from the operator: made with the
// public keys a build trusts, asked about one file and its signature file.
class CSignatureVerifier {
 public:
  explicit CSignatureVerifier(std::vector<PublicKey> keys) : m_keys(std::move(keys)) {}

  // The keys built into this program; none trusted when the setting is empty
  // or malformed, so nothing verifies.
  static const CSignatureVerifier& BuiltIn();

  // The release named by the signature file when its signature over the file
  // as `listedValue` verifies under one of the keys; none otherwise.
  std::optional<std::string> VerifiedRelease(const std::string& filePath,
                                             const std::string& signaturePath,
                                             std::string_view listedValue) const;

  bool HasKeys() const { return !m_keys.empty(); }

 private:
  std::vector<PublicKey> m_keys;
};

}  // namespace zorbit
