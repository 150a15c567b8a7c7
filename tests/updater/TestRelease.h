#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/SignatureVerifier.h"

namespace zorbit::test {
using namespace zorbit::update;

// A signing key of its own and the release directory an update server
// serves: listed files with their V.sig beside them, and update.ini.
class TestRelease {
 public:
  TestRelease();

  const CSignatureVerifier& Verifier() const { return m_verifier; }
  const SecretKey& Secret() const { return m_secret; }
  const TempDir& Directory() const { return m_directory; }

  // Writes the value's file and its signature for `release`; the signature
  // may be made for another name, another release or with another key.
  void AddFile(const std::string& value, const std::string& content, const std::string& release,
               const std::string& signedValue = "", const std::string& signedRelease = "",
               const SecretKey* key = nullptr) const;
  // update.ini and update.ini.sig, signed for `version` unless told otherwise.
  void WriteManifest(const std::string& version, const std::vector<std::string>& values) const;
  void WriteManifestText(const std::string& text, const std::string& signedRelease,
                         const SecretKey* key = nullptr) const;
  // The signature file of `value`, e.g. to serve it under another length.
  SignatureFile SignatureOf(const std::string& value) const;

  static std::string ManifestText(const std::string& version, const std::vector<std::string>& values);
  static std::string LocalPath(const std::string& value);  // '\' becomes '/'

 private:
  SecretKey m_secret{};
  CSignatureVerifier m_verifier;
  TempDir m_directory;
};

SecretKey NewSecretKey(PublicKey* publicKey = nullptr);

}  // namespace zorbit::test
