#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Blake2b512.h"

namespace zorbit::update {

// Releases are signed with Ed25519. A listed file V of release R is signed
// over a domain tag and the BLAKE2b-512 digest of R, V and the file's exact
// length, each length-prefixed, followed by the file's bytes: the signature
// binds the file to its release, its place and its size, so a download can
// be bounded before it starts and checked while it streams. The manifest is
// signed over its own domain tag, R and its exact bytes.
//
// A signature file ("V.sig" beside V, "update.ini.sig" beside the manifest)
// holds three lines: the release, the signed length in decimal, and the
// base64 signature.

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;
using Signature = std::array<unsigned char, 64>;
using Digest = std::array<unsigned char, 64>;

// Larger text is not a signature file; a download stops there.
inline constexpr std::size_t kMaxSignatureFileSize = 4096;
inline constexpr std::size_t kMaxReleaseSize = 127;

struct SignatureFile {
  std::string release;
  std::uint64_t length = 0;
  Signature signature{};
};

std::string FormatSignatureFile(const SignatureFile& file);
// None unless the text is exactly the three lines (a final newline and CRs
// are allowed), the release non-empty and without control characters, the
// length a plain decimal number and the signature 64 bytes.
std::optional<SignatureFile> ParseSignatureFile(std::string_view text);

// The digest a listed file's signature covers, fed in pieces as the bytes
// arrive. Final() is meaningful once exactly `length` bytes went in.
class CReleaseFileDigest {
 public:
  CReleaseFileDigest(std::string_view release, std::string_view listedValue, std::uint64_t length);
  void Update(const unsigned char* data, std::size_t size);
  Digest Final();
  std::uint64_t Received() const { return m_received; }

 private:
  CBlake2b512 m_hash;
  std::uint64_t m_received = 0;
};

Signature SignReleaseDigest(const SecretKey& secretKey, const Digest& digest);
bool VerifyReleaseDigest(const PublicKey& publicKey, const Signature& signature, const Digest& digest);

// Signs the whole file at path as `listedValue` of `release`; none when the
// file cannot be read.
std::optional<SignatureFile> SignReleaseFile(const SecretKey& secretKey, const std::string& path,
                                             std::string_view release, std::string_view listedValue);

SignatureFile SignManifest(const SecretKey& secretKey, std::string_view manifestBytes, std::string_view release);
bool VerifyManifest(const PublicKey& publicKey, const SignatureFile& signature, std::string_view manifestBytes);

std::string EncodeBase64(const unsigned char* data, std::size_t size);
// None for empty text or text that is not base64.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text);

// "key1,key2,..." of base64 public keys; none when any entry is malformed
// or empty. An empty text is an empty list.
std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated);

}  // namespace zorbit::update
