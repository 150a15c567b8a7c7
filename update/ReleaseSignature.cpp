/*
 * Signs and checks release files with libsodium's prehashed Ed25519 and reads and writes the
 * two-line signature file. Signing and verifying both call HashReleaseMessage, so both sides feed
 * the tag, release, value and file bytes in the same order. The base64 helpers serve both the
 * signature line and the comma-separated key list. Decoding, signing and verifying first pass
 * SodiumReady.
 */
#include "ReleaseSignature.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace zorbit {

namespace {

// Separates these signatures from anything else the key might ever sign.
constexpr std::string_view kDomainTag{"ZORBIT release file v1\0", 23};

bool SodiumReady() {
  // The function-local static runs sodium_init once, even when first calls happen at the same
  // time. A failed init is remembered, and every later decode, sign or verify then fails.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

void AddField(crypto_sign_state& state, std::string_view field) {
  // Length-prefixed, so ("1.2", "3x") and ("1.23", "x") never sign alike.
  unsigned char length[8];
  // The length goes out as 8 little-endian bytes, so a 3-byte field is preceded by 03 followed by
  // seven zero bytes.
  std::uint64_t size = field.size();
  for (unsigned char& byte : length) {
    byte = static_cast<unsigned char>(size & 0xFF);
    size >>= 8;
  }
  crypto_sign_update(&state, length, sizeof length);
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(field.data()), field.size());
}

// Feeds the domain tag, release, value and the file's bytes; false when the
// file cannot be read to its end.
bool HashReleaseMessage(crypto_sign_state& state, const std::string& path, std::string_view release,
                        std::string_view listedValue) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // The state is only initialised after the file has opened. An unreadable file returns false
  // before any hashing starts.
  crypto_sign_init(&state);
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(kDomainTag.data()), kDomainTag.size());
  AddField(state, release);
  AddField(state, listedValue);
  char buffer[64 * 1024];
  // The condition also takes the last partial chunk. The short read fails, but gcount still holds
  // its bytes, so a 100 KiB file is fed as 64 KiB and then 36 KiB.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(buffer),
                       static_cast<unsigned long long>(file.gcount()));
  }
  // A loop that ends at end-of-file sets eof and returns true. An I/O error sets bad and makes the
  // result false.
  return file.eof() && !file.bad();
}

}  // namespace

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
  // The encoded length includes the terminating NUL, so the text is cut at that NUL after
  // encoding.
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  if (!SodiumReady()) return std::nullopt;
  // Decoded bytes never outnumber the text characters, so text.size() is room enough. The real
  // length comes back in size.
  std::vector<unsigned char> bytes(text.size());
  std::size_t size = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

std::string FormatSignatureFile(const SignatureFile& file) {
  return file.release + "\n" + EncodeBase64(file.signature.data(), file.signature.size()) + "\n";
}

std::optional<SignatureFile> ParseSignatureFile(std::string_view text) {
  const auto trimLine = [](std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
  };
  // The first line must end with '\n', but the second need not: find returns npos, and substr then
  // takes the rest of the text. Trailing '\r' and blanks are trimmed, so CRLF files parse too.
  const auto firstEnd = text.find('\n');
  if (firstEnd == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(firstEnd + 1);
  const std::string_view release = trimLine(text.substr(0, firstEnd));
  const std::string_view encoded = trimLine(rest.substr(0, rest.find('\n')));
  const auto bytes = DecodeBase64(encoded);
  // The release line must be non-empty, and the second line must decode to exactly
  // crypto_sign_BYTES bytes.
  if (release.empty() || !bytes || bytes->size() != crypto_sign_BYTES) return std::nullopt;
  SignatureFile file;
  file.release = std::string(release);
  std::copy(bytes->begin(), bytes->end(), file.signature.begin());
  return file;
}

std::optional<SignatureFile> ReadSignatureFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // A signature file is two short lines; anything larger is not one.
  std::string text(4096, '\0');
  // At most 4096 bytes are read, and gcount tells how many actually arrived.
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return ParseSignatureFile(text);
}

std::optional<Signature> SignReleaseFile(const SecretKey& secretKey, const std::string& path,
                                         std::string_view release, std::string_view listedValue) {
  crypto_sign_state state;
  if (!SodiumReady() || !HashReleaseMessage(state, path, release, listedValue)) return std::nullopt;
  Signature signature{};
  crypto_sign_final_create(&state, signature.data(), nullptr, secretKey.data());
  return signature;
}

bool VerifyReleaseFile(const PublicKey& publicKey, const Signature& signature, const std::string& path,
                       std::string_view release, std::string_view listedValue) {
  crypto_sign_state state;
  if (!SodiumReady() || !HashReleaseMessage(state, path, release, listedValue)) return false;
  Signature copy = signature;  // the verify call takes a non-const pointer
  return crypto_sign_final_verify(&state, copy.data(), publicKey.data()) == 0;
}

std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated) {
  std::vector<PublicKey> keys;
  while (!commaSeparated.empty()) {
    const auto comma = commaSeparated.find(',');
    std::string_view entry = commaSeparated.substr(0, comma);
    // The last entry has no comma, so the rest becomes empty and the loop ends; a trailing comma
    // therefore adds no entry. An empty middle entry, as in "a,,b", fails the size check and
    // refuses the whole list.
    commaSeparated = comma == std::string_view::npos ? std::string_view() : commaSeparated.substr(comma + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    const auto bytes = DecodeBase64(entry);
    if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    keys.push_back(key);
  }
  return keys;
}

}  // namespace zorbit
