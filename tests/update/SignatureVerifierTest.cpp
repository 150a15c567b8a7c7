// The verifier asked about a file on disk, as the swap asks it: the file is
// several read buffers long, so the digest is fed in pieces.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/SignatureVerifier.h"

namespace {

using namespace zorbit::update;
using zorbit::test::TempDir;

// Makes a fresh libsodium signing key pair on construction. The test body builds these only after
// SetUp has run sodium_init.
struct KeyPair {
  KeyPair() { crypto_sign_keypair(publicKey.data(), secretKey.data()); }
  PublicKey publicKey{};
  SecretKey secretKey{};
};

// What a case changes after the genuine file was signed as "Skin\kvrWin.smf" of 1.2.
struct Alteration {
  // Starts as the genuine bytes; a case edits it before it is written back over the signed file.
  std::string content;
  // Passed to VerifiesFile as the name the file is listed under, so it must match the signed value
  // byte for byte: a forward slash differs from a backslash.
  std::string listedValue = "Skin\\kvrWin.smf";
  SignatureFile signature;
  // The verifier's trusted keys, the operator's public key unless a case replaces, clears or
  // extends the list.
  std::vector<PublicKey> keys;
  bool removeFile = false;
};

struct FileCase {
  const char* name;
  // The second argument lets a case trust, or put in front, a key that did not sign the file.
  std::function<void(Alteration&, const KeyPair& other)> alter;
  bool verifies;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class VerifiesFileTest : public testing::TestWithParam<FileCase> {
 public:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

TEST_P(VerifiesFileTest, OnlyTheSignedBytesAsSignedVerify) {
  const KeyPair operatorKey, otherKey;
  std::string genuine;
  // Appends decimal multiples of 7919 until the text reaches 200 KiB, so the byte flipped at 150
  // KiB lies well past the start of the file.
  for (int i = 0; genuine.size() < 200 * 1024; ++i) genuine += std::to_string(i * 7919) + ";";
  TempDir dir;
  dir.Write("file", genuine);
  // Signs the genuine file once, binding release 1.2 and the listed value; every case starts from
  // this signature and these keys.
  const auto signature = SignReleaseFile(operatorKey.secretKey, dir / "file", "1.2", "Skin\\kvrWin.smf");
  ASSERT_TRUE(signature);

  Alteration a{genuine, "Skin\\kvrWin.smf", *signature, {operatorKey.publicKey}};
  GetParam().alter(a, otherKey);
  dir.Write("file", a.content);
  // The file is written even for FileMissing and then removed, so the verifier finds nothing at
  // that path.
  if (a.removeFile) std::filesystem::remove(dir / "file");
  // A fresh verifier over the case's keys answers. AmongOtherKeys shows that a key later in the
  // list can still match.
  EXPECT_EQ(CSignatureVerifier(a.keys).VerifiesFile(dir / "file", a.listedValue, a.signature), GetParam().verifies);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifiesFileTest,
    testing::Values(
        FileCase{"Genuine", [](Alteration&, const KeyPair&) {}, true},
        FileCase{"AmongOtherKeys",
                 [](Alteration& a, const KeyPair& other) { a.keys.insert(a.keys.begin(), other.publicKey); }, true},
        FileCase{"ByteAppended", [](Alteration& a, const KeyPair&) { a.content += 'x'; }, false},
        FileCase{"LastByteCut", [](Alteration& a, const KeyPair&) { a.content.pop_back(); }, false},
        FileCase{"ByteChangedInLaterBuffer", [](Alteration& a, const KeyPair&) { a.content[150 * 1024] ^= 1; },
                 false},
        FileCase{"OtherListedValue", [](Alteration& a, const KeyPair&) { a.listedValue = "Skin/kvrWin.smf"; },
                 false},
        FileCase{"OtherRelease", [](Alteration& a, const KeyPair&) { a.signature.release = "1.3"; }, false},
        FileCase{"LengthClaimsLess", [](Alteration& a, const KeyPair&) { a.signature.length -= 1; }, false},
        FileCase{"SignatureByteFlipped", [](Alteration& a, const KeyPair&) { a.signature.signature[10] ^= 1; },
                 false},
        FileCase{"OnlyAnotherKeyTrusted", [](Alteration& a, const KeyPair& other) { a.keys = {other.publicKey}; },
                 false},
        FileCase{"NoKeyTrusted", [](Alteration& a, const KeyPair&) { a.keys.clear(); }, false},
        FileCase{"FileMissing", [](Alteration& a, const KeyPair&) { a.removeFile = true; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
