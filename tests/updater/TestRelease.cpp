/*
 * Builds a signed release for tests in a temporary directory, using a fresh libsodium key pair for
 * each TestRelease. Each file is written under its listed value with backslashes turned into
 * slashes, with a ".sig" beside it, and update.ini gets its own signature. AddFile and
 * WriteManifestText take an optional other key and an optional other signed release or value, so
 * tests can produce files that do not match what is listed.
 */
#include "TestRelease.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace zorbit::test {
using namespace zorbit::update;

SecretKey NewSecretKey(PublicKey* publicKey) {
  // Initialises libsodium before every key pair; a repeated sodium_init call returns 1 and is
  // harmless.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  PublicKey pk{};
  SecretKey sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  if (publicKey) *publicKey = pk;
  return sk;
}

namespace {
CSignatureVerifier VerifierFor(SecretKey& secret) {
  PublicKey publicKey{};
  // Fills the caller's secret while returning a verifier that trusts only the matching public key,
  // so the constructor can set up both members at once.
  secret = NewSecretKey(&publicKey);
  return CSignatureVerifier({publicKey});
}
}  // namespace

TestRelease::TestRelease() : m_verifier(VerifierFor(m_secret)) {}

std::string TestRelease::LocalPath(const std::string& value) {
  std::string path = value;
  std::ranges::replace(path, '\\', '/');
  return path;
}

void TestRelease::AddFile(const std::string& value, const std::string& content, const std::string& release,
                          const std::string& signedValue, const std::string& signedRelease,
                          const SecretKey* key) const {
  const std::string path = LocalPath(value);
  m_directory.Write(path, content);
  // An empty signedRelease or signedValue means signing what is listed; a non-empty one binds
  // other metadata to the file.
  const std::string bindsRelease = signedRelease.empty() ? release : signedRelease;
  const auto signature = SignReleaseFile(key ? *key : m_secret, m_directory / path, bindsRelease,
                                         signedValue.empty() ? value : signedValue);
  if (!signature) throw std::runtime_error("cannot sign " + path);
  m_directory.Write(path + ".sig", FormatSignatureFile(*signature));
}

SignatureFile TestRelease::SignatureOf(const std::string& value) const {
  const auto signature = ParseSignatureFile(m_directory.Read(LocalPath(value) + ".sig"));
  if (!signature) throw std::runtime_error("no signature for " + value);
  return *signature;
}

std::string TestRelease::ManifestText(const std::string& version, const std::vector<std::string>& values) {
  std::string text = "[zorbit]\nVERSION=" + version + "\n";
  // FILE keys are numbered from 1 in list order: {"a", "b"} gives FILE1=a and FILE2=b.
  for (std::size_t n = 0; n < values.size(); ++n) text += "FILE" + std::to_string(n + 1) + "=" + values[n] + "\n";
  return text;
}

void TestRelease::WriteManifest(const std::string& version, const std::vector<std::string>& values) const {
  // The manifest's signature binds the same version that the text announces.
  WriteManifestText(ManifestText(version, values), version);
}

void TestRelease::WriteManifestText(const std::string& text, const std::string& signedRelease,
                                    const SecretKey* key) const {
  m_directory.Write("update.ini", text);
  m_directory.Write("update.ini.sig", FormatSignatureFile(SignManifest(key ? *key : m_secret, text, signedRelease)));
}

}  // namespace zorbit::test
