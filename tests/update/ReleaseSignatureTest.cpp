/*
 * Tests the signing and verification of staged release files and of the manifest with libsodium
 * key pairs. The fixture writes a file's content as "<value>.upg", beside a "<value>.upg.sig"
 * signed for a release and a listed value. It then opens the directory and asks
 * StagedContentVerifies whether the pair matches the listed value, release "1.2" and the
 * verifier's keys. Further tests cover the three-line signature file format, the public-key list
 * parser and the hash class against libsodium's generic hash.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "core/update/InstallDirectory.h"
#include "core/update/Blake2b512.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/SignatureVerifier.h"
#include "core/update/StagedFile.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using test::TempDir;

// Each construction draws a fresh key pair, so the two fixture members hold different keys.
struct KeyPair {
  KeyPair() { crypto_sign_keypair(publicKey.data(), secretKey.data()); }
  PublicKey publicKey{};
  SecretKey secretKey{};
};

class SignatureTest : public testing::Test {
 public:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }

  // Stages `content` for `value` with its stored signature, signed as (release, signedValue) by key.
  void Stage(const std::string& value, const std::string& content, const KeyPair& key,
             const std::string& release = "1.2", std::optional<std::string> signedValue = {}) {
    dir.Write(value + ".upg", content);
    const auto signature = SignReleaseFile(key.secretKey, dir / (value + ".upg"), release, signedValue.value_or(value));
    ASSERT_TRUE(signature);
    dir.Write(value + ".upg.sig", FormatSignatureFile(*signature));
  }
  bool Verifies(const std::string& value, const CSignatureVerifier& with) {
    // A directory that fails to open counts as not verifying. The expected release is always "1.2"
    // and the expected value is the name without ".upg".
    auto directory = CInstallDirectory::Open(dir.Path());
    return directory && StagedContentVerifies(*directory, value + ".upg", value + ".upg.sig", value, "1.2", with);
  }
  bool Verifies(const std::string& value) { return Verifies(value, verifier); }

  TempDir dir;
  KeyPair operatorKey;
  KeyPair otherKey;
  // The default verifier trusts only operatorKey, so otherKey stands for a signer outside the
  // trusted set.
  CSignatureVerifier verifier{{operatorKey.publicKey}};
};

TEST_F(SignatureTest, GenuineFilesVerifyAsListed) {
  Stage("app", "new", operatorKey);
  // The file lies at Skin/kvrWin.smf but is signed under the backslashed listed value. It verifies
  // when StagedContentVerifies is given that same spelling.
  Stage("Skin/kvrWin.smf", "skin", operatorKey, "1.2", "Skin\\kvrWin.smf");
  // An empty file still gets a signature that verifies.
  Stage("empty", "", operatorKey);
  EXPECT_TRUE(Verifies("app"));
  EXPECT_TRUE(Verifies("empty"));
  auto directory = CInstallDirectory::Open(dir.Path());
  EXPECT_TRUE(StagedContentVerifies(*directory, "Skin/kvrWin.smf.upg", "Skin/kvrWin.smf.upg.sig", "Skin\\kvrWin.smf",
                                    "1.2", verifier));
}

// Every way a file or its signature can be wrong.
struct RejectCase {
  const char* name;
  std::function<void(SignatureTest&)> stage;
};

class SignatureRejectTest : public SignatureTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(SignatureRejectTest, DoesNotVerify) {
  GetParam().stage(*this);
  EXPECT_FALSE(Verifies("app"));
}

// Stages a genuine signature, parses it back, lets the case change one claim, and writes it out
// again, so only the edited field differs.
void EditSignature(SignatureTest& t, const std::function<void(SignatureFile&)>& edit) {
  t.Stage("app", "new", t.operatorKey);
  auto signature = ParseSignatureFile(t.dir.Read("app.upg.sig"));
  ASSERT_TRUE(signature);
  edit(*signature);
  t.dir.Write("app.upg.sig", FormatSignatureFile(*signature));
}

// Changed, shortened or lengthened content breaks the hash or the length claim. OlderRelease and
// OtherName show that the release and the listed value are both part of what is signed. A manifest
// signature over the same bytes does not pass as a file signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureRejectTest,
    testing::Values(
        RejectCase{"Unsigned", [](SignatureTest& t) { t.dir.Write("app.upg", "new"); }},
        RejectCase{"Tampered",
                   [](SignatureTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     t.dir.Write("app.upg", "neW");
                   }},
        RejectCase{"Truncated",
                   [](SignatureTest& t) {
                     t.Stage("app", std::string(10000, 'x'), t.operatorKey);
                     std::filesystem::resize_file(t.dir / "app.upg", 5000);
                   }},
        RejectCase{"Extended",
                   [](SignatureTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     t.dir.Write("app.upg", "new and more");
                   }},
        RejectCase{"LengthClaimChanged", [](SignatureTest& t) { EditSignature(t, [](SignatureFile& s) { ++s.length; }); }},
        RejectCase{"ReleaseClaimChanged",
                   [](SignatureTest& t) { EditSignature(t, [](SignatureFile& s) { s.release = "1.3"; }); }},
        RejectCase{"WrongKey", [](SignatureTest& t) { t.Stage("app", "new", t.otherKey); }},
        RejectCase{"OlderRelease",  // a genuine old file served again under a newer version
                   [](SignatureTest& t) { t.Stage("app", "new", t.operatorKey, "1.1"); }},
        RejectCase{"OtherName",  // a genuine file planted under another name
                   [](SignatureTest& t) { t.Stage("app", "new", t.operatorKey, "1.2", "other"); }},
        RejectCase{"ManifestSignatureAsFileSignature",
                   [](SignatureTest& t) {
                     t.dir.Write("app.upg", "new");
                     t.dir.Write("app.upg.sig", FormatSignatureFile(SignManifest(t.operatorKey.secretKey, "new", "1.2")));
                   }},
        RejectCase{"GarbledSignatureFile",
                   [](SignatureTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     t.dir.Write("app.upg.sig", "1.2\n3\nnot base64 at all\n");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignatureTest, KeysDecideWhatVerifies) {
  Stage("app", "new", operatorKey);
  // An empty key list verifies nothing. A list verifies when any of its keys signed, whatever its
  // position.
  EXPECT_FALSE(Verifies("app", CSignatureVerifier({})));
  EXPECT_TRUE(Verifies("app", CSignatureVerifier({otherKey.publicKey, operatorKey.publicKey})));
}

// The manifest signature binds the exact bytes and the release: an added line, one removed byte, a
// changed release field or an untrusted key each fail.
TEST_F(SignatureTest, ManifestSignatureCoversReleaseAndExactBytes) {
  const std::string manifest = "[zorbit]\nVERSION=1.2\nFILE1=ZORBIT\n";
  const SignatureFile signature = SignManifest(operatorKey.secretKey, manifest, "1.2");
  EXPECT_TRUE(verifier.VerifiesManifest(manifest, signature));
  EXPECT_FALSE(verifier.VerifiesManifest(manifest + "FILE2=x\n", signature));
  EXPECT_FALSE(verifier.VerifiesManifest(manifest.substr(0, manifest.size() - 1), signature));
  SignatureFile otherRelease = signature;
  otherRelease.release = "9";
  EXPECT_FALSE(verifier.VerifiesManifest(manifest, otherRelease));
  EXPECT_FALSE(CSignatureVerifier({otherKey.publicKey}).VerifiesManifest(manifest, signature));
}

TEST(SignatureFileTest, ParsesOnlyTheThreeLineFormat) {
  KeyPair key;
  const SignatureFile genuine = SignManifest(key.secretKey, "x", "1.2");
  const std::string text = FormatSignatureFile(genuine);
  // Takes the text after the second-last newline, which is the encoded signature line with its
  // newline, so variants can be built around it.
  const std::string encoded = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_TRUE(ParseSignatureFile(text));
  // CRLF line ends are accepted.
  EXPECT_TRUE(ParseSignatureFile("1.2\r\n1\r\n" + encoded));
  // Rejected: empty text, missing or empty lines, a negative or non-numeric length, an extra
  // trailing line, an embedded NUL in the release, a cut encoding, and 5000 bytes of one letter.
  for (const std::string& bad : std::vector<std::string>{
       std::string(), std::string("1.2\n"), std::string("1.2\n1\n"), std::string("1.2\n1\n\n"), "\n1\n" + encoded, "1.2\n\n" + encoded,
        "1.2\n-1\n" + encoded, "1.2\n1x\n" + encoded, "1.2\n1\n" + encoded + "extra\n",
        std::string("1\0002\n1\n", 7) + encoded, "1.2\n1\n" + encoded.substr(4), std::string(5000, 'a')}) {
    EXPECT_FALSE(ParseSignatureFile(bad)) << bad;
  }
}

TEST(ReleaseSignatureTest, PublicKeyListParsing) {
  ASSERT_GE(sodium_init(), 0);
  KeyPair a, b;
  const std::string textA = EncodeBase64(a.publicKey.data(), a.publicKey.size());
  const std::string textB = EncodeBase64(b.publicKey.data(), b.publicKey.size());
  // Keys are separated by commas, with blanks allowed after a comma. Empty input yields an empty
  // list, which differs from the failure returned for a bad entry, an empty entry or blank-only
  // text.
  EXPECT_EQ(ParsePublicKeys(textA + ", " + textB), (std::vector<PublicKey>{a.publicKey, b.publicKey}));
  EXPECT_EQ(ParsePublicKeys(""), std::vector<PublicKey>{});
  for (const std::string& bad : {textA + ",garbage", textA.substr(4), std::string(","), textA + ",", "," + textA,
                                 textA + ",," + textB, std::string(" ")})
    EXPECT_FALSE(ParsePublicKeys(bad)) << bad;
  // Empty text decodes to failure, not to zero bytes.
  EXPECT_FALSE(DecodeBase64(""));
}


// Whichever implementation this build hashes with, its bytes are libsodium's
// (what every other platform's build verifies with), however the input is cut.
TEST(Blake2b512Test, EqualsLibsodiumForEveryLengthAndSplit) {
  ASSERT_GE(sodium_init(), 0);
  // Gives 128 lowercase hex characters. The size passed counts the terminator, which std::string
  // keeps past its end.
  const auto hex = [](const std::array<unsigned char, 64>& digest) {
    std::string text(128, '\0');
    sodium_bin2hex(text.data(), text.size() + 1, digest.data(), digest.size());
    return text;
  };
  CBlake2b512 abc;
  abc.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
  // A fixed expected digest for the three input bytes, checked before the random comparisons.
  EXPECT_EQ(hex(abc.Final()),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");

  std::vector<unsigned char> bytes(300000);
  randombytes_buf(bytes.data(), bytes.size());
  // 127, 128 and 129 straddle one 128-byte block, and 0 covers empty input.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128},
                                   std::size_t{129}, std::size_t{65536}, bytes.size()}) {
    std::array<unsigned char, 64> expected{};
    crypto_generichash(expected.data(), expected.size(), bytes.data(), length, nullptr, 0);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{128}, std::size_t{1000}, std::size_t{65536}}) {
      // Only the 300000-byte input skips one-byte pieces. Every other length is also fed one byte
      // at a time.
      if (piece == 1 && length > 65536) continue;
      CBlake2b512 hash;
      // The last piece is cut to what remains. For example, 129 bytes in pieces of 128 gives
      // Update calls of 128 and then 1.
      for (std::size_t at = 0; at < length; at += piece) hash.Update(bytes.data() + at, std::min(piece, length - at));
      EXPECT_EQ(hex(hash.Final()), hex(expected)) << length << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
