#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbit {

// A release file is signed with Ed25519 (pre-hashed, so any size streams)
// over a message that binds it to its release and its place: a domain tag,
// the release VERSION, the value as listed in the manifest, then the file's
// bytes. The signature file "V.sig" beside a listed file V holds the release
// on its first line and the base64 signature on its second.

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;
using Signature = std::array<unsigned char, 64>;

struct SignatureFile {
  std::string release;
  Signature signature{};
};

std::string FormatSignatureFile(const SignatureFile& file);
std::optional<SignatureFile> ParseSignatureFile(std::string_view text);
std::optional<SignatureFile> ReadSignatureFile(const std::string& path);

// Signs the file at path as `listedValue` of release `release`. None when the
// file cannot be read.
std::optional<Signature> SignReleaseFile(const SecretKey& secretKey, const std::string& path,
                                         std::string_view release, std::string_view listedValue);

// True when signature is valid for the file under publicKey.
bool VerifyReleaseFile(const PublicKey& publicKey, const Signature& signature,
                       const std::string& path, std::string_view release,
                       std::string_view listedValue);

std::string EncodeBase64(const unsigned char* data, std::size_t size);
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text);

// "key1,key2,..." of base64 public keys; none when any entry is malformed.
// An empty text is an empty list.
std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated);

}  // namespace zorbit
