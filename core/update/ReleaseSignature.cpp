/*
 * Builds and checks Ed25519 signatures over release files and manifests with libsodium, and writes
 * and reads the three-line signature files. A listed file goes through CReleaseFileDigest: the
 * constructor hashes a header of release, value and length, Update streams the content, and the
 * final digest is signed or verified behind the file tag. A manifest is signed directly over its
 * own tag, release and bytes. Base64 decoding underlies both ParseSignatureFile and
 * ParsePublicKeys.
 */
#include "ReleaseSignature.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "core/Utf8Path.h"

namespace zorbit::update {

namespace {

// Separate these signatures from anything else the key might ever sign,
// and from the earlier format, which signed neither length nor manifest.
constexpr std::string_view kFileTag{"ZORBIT release file v2\0", 23};
// The explicit lengths keep the trailing NUL in each tag: 22 visible bytes plus NUL gives 23, and
// 26 plus NUL gives 27.
constexpr std::string_view kManifestTag{"ZORBIT release manifest v2\0", 27};

bool SodiumReady() {
  // sodium_init returns 1 when libsodium was already initialised, so any result of zero or more
  // counts as ready; the static runs it once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

void AppendNumber(std::string& message, std::uint64_t value) {
  // Eight bytes, least significant first: 300 appends 2C 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) message += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Length-prefixed, so ("1.2", "3x") and ("1.23", "x") never sign alike.
void AppendField(std::string& message, std::string_view field) {
  // "1.2" appends 03 00 00 00 00 00 00 00, then the three bytes.
  AppendNumber(message, field.size());
  message += field;
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string ManifestMessage(std::string_view manifestBytes, std::string_view release) {
  // The message is the tag, the length-prefixed release, then the length-prefixed manifest bytes.
  std::string message(kManifestTag);
  AppendField(message, release);
  AppendField(message, manifestBytes);
  return message;
}

std::string_view TrimLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

CReleaseFileDigest::CReleaseFileDigest(std::string_view release, std::string_view listedValue,
                                       std::uint64_t length) {
  std::string header;
  AppendField(header, release);
  AppendField(header, listedValue);
  AppendNumber(header, length);
  // The header goes into the hash before any content, in this order, so the same order is needed
  // on both the signing and the verifying side.
  m_hash.Update(Bytes(header), header.size());
}

void CReleaseFileDigest::Update(const unsigned char* data, std::size_t size) {
  m_hash.Update(data, size);
  // The running count lets a caller compare what arrived against the signed length.
  m_received += size;
}

Digest CReleaseFileDigest::Final() { return m_hash.Final(); }

Signature SignReleaseDigest(const SecretKey& secretKey, const Digest& digest) {
  // What is signed is the tag followed by the 64 digest bytes.
  std::string message(kFileTag);
  message.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr, Bytes(message), message.size(), secretKey.data());
  return signature;
}

bool VerifyReleaseDigest(const PublicKey& publicKey, const Signature& signature, const Digest& digest) {
  if (!SodiumReady()) return false;
  std::string message(kFileTag);
  message.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return crypto_sign_verify_detached(signature.data(), Bytes(message), message.size(), publicKey.data()) == 0;
}

std::optional<SignatureFile> SignReleaseFile(const SecretKey& secretKey, const std::string& path,
                                             std::string_view release, std::string_view listedValue) {
  if (!SodiumReady()) return std::nullopt;
  std::ifstream file(Utf8Path(path), std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  // The stream was opened at its end (ios::ate), so tellg gives the file's length.
  const auto length = static_cast<std::uint64_t>(file.tellg());
  file.seekg(0);
  CReleaseFileDigest digest(release, listedValue, length);
  char buffer[64 * 1024];
  // The final partial chunk makes read fail but still sets gcount: a 100 KiB file feeds 64 KiB and
  // then 36 KiB, and the loop ends when gcount is 0.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    digest.Update(reinterpret_cast<const unsigned char*>(buffer), static_cast<std::size_t>(file.gcount()));
  // A file that changed size while it was read is not signed.
  if (file.bad() || digest.Received() != length) return std::nullopt;
  return SignatureFile{std::string(release), length, SignReleaseDigest(secretKey, digest.Final())};
}

SignatureFile SignManifest(const SecretKey& secretKey, std::string_view manifestBytes, std::string_view release) {
  SodiumReady();
  const std::string message = ManifestMessage(manifestBytes, release);
  // The length is the manifest's byte count; VerifyManifest compares it before building the
  // message.
  SignatureFile file{std::string(release), manifestBytes.size(), {}};
  crypto_sign_detached(file.signature.data(), nullptr, Bytes(message), message.size(), secretKey.data());
  return file;
}

bool VerifyManifest(const PublicKey& publicKey, const SignatureFile& signature, std::string_view manifestBytes) {
  // A length mismatch refuses the manifest without any signature check.
  if (!SodiumReady() || signature.length != manifestBytes.size()) return false;
  const std::string message = ManifestMessage(manifestBytes, signature.release);
  return crypto_sign_verify_detached(signature.signature.data(), Bytes(message), message.size(),
                                     publicKey.data()) == 0;
}

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
  // The encoded length counts a terminating NUL; 64 bytes give 88 characters plus the NUL, which
  // the resize below drops.
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  // libsodium must not see an empty buffer (its pointer would be null), and
  // it reads any byte above 0x7F as a digit: only the alphabet is base64.
  const auto isBase64 = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
  };
  if (text.empty() || !std::ranges::all_of(text, isBase64) || !SodiumReady()) return std::nullopt;
  // Decoded bytes never outnumber the text's characters, so this buffer is large enough.
  std::vector<unsigned char> bytes(text.size());
  std::size_t size = 0;
  const char* end = nullptr;
  // Any text left unconsumed refuses the whole input, not just its tail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

std::string FormatSignatureFile(const SignatureFile& file) {
  return file.release + "\n" + std::to_string(file.length) + "\n" +
         EncodeBase64(file.signature.data(), file.signature.size()) + "\n";
}

std::optional<SignatureFile> ParseSignatureFile(std::string_view text) {
  if (text.size() > kMaxSignatureFileSize) return std::nullopt;
  // One final newline is dropped; "r\n5\nSIG\n" then splits into r, 5 and SIG, while a second
  // trailing newline makes the third line end with '\n' and is refused.
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::string_view lines[3];
  for (int i = 0; i < 3; ++i) {
    const auto end = text.find('\n');
    if ((end == std::string_view::npos) != (i == 2)) return std::nullopt;  // exactly three lines
    lines[i] = TrimLineEnd(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  const std::string_view release = lines[0];
  // No longer than a manifest's VERSION can be, which it must equal.
  if (release.empty() || release.size() > kMaxReleaseSize) return std::nullopt;
  for (const unsigned char c : release)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  SignatureFile file;
  const std::string_view length = lines[1];
  // A sign, a blank or a value beyond 2^64 - 1 fails here or leaves ptr short of the end.
  const auto parsed = std::from_chars(length.data(), length.data() + length.size(), file.length);
  if (length.empty() || parsed.ec != std::errc() || parsed.ptr != length.data() + length.size())
    return std::nullopt;
  const auto bytes = DecodeBase64(lines[2]);
  // crypto_sign_BYTES is 64, the size of an Ed25519 signature.
  if (!bytes || bytes->size() != crypto_sign_BYTES) return std::nullopt;
  file.release = std::string(release);
  std::copy(bytes->begin(), bytes->end(), file.signature.begin());
  return file;
}

std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated) {
  std::vector<PublicKey> keys;
  // Only a wholly empty text is an empty list; "," gives two empty entries, which DecodeBase64
  // refuses.
  if (commaSeparated.empty()) return keys;
  for (bool more = true; more;) {
    const auto comma = commaSeparated.find(',');
    std::string_view entry = commaSeparated.substr(0, comma);
    more = comma != std::string_view::npos;
    if (more) commaSeparated.remove_prefix(comma + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    const auto bytes = DecodeBase64(entry);
    // Each key must decode to exactly crypto_sign_PUBLICKEYBYTES (32) bytes.
    if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    keys.push_back(key);
  }
  return keys;
}

}  // namespace zorbit::update
