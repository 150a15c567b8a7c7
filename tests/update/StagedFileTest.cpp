/*
 * Tests InstallStagedFile, which replaces a target with its staged ".upg" copy only when the
 * ".upg.sig" beside it verifies for the expected value and release. The fixture writes and signs
 * staged files in a temporary directory and builds a StagedFileCheck around its verifier.
 * Parameterised reject cases show that each failure deletes the staged file and its signature and
 * leaves the target as it was. Other tests cover a keyless verifier, an unchecked release, rotated
 * keys, backslash listed values, a target that cannot be replaced, file modes and parsing of
 * public key lists.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"
#include "update/ListedFile.h"
#include "update/ReleaseSignature.h"
#include "update/SignatureVerifier.h"
#include "update/StagedFile.h"

namespace {

using namespace zorbit;
using test::TempDir;

struct KeyPair {
  KeyPair() { crypto_sign_keypair(publicKey.data(), secretKey.data()); }
  PublicKey publicKey{};
  SecretKey secretKey{};
};

class StagedFileTest : public testing::Test {
 public:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }

  // Stages `content` for target `value`, signed as (release, signedValue) by key.
  void Stage(const std::string& value, const std::string& content, const KeyPair& key,
             const std::string& release = "1.2", std::optional<std::string> signedValue = {}) {
    // The full path of the staged copy, which is the file that gets signed. It must name the same
    // file as value + kStagedSuffix, or the signature would cover nothing that was written.
    const std::string staged = StagedPathOf(dir / value);
    dir.Write(value + kStagedSuffix, content);
    // Binds signedValue when given, so a case can sign under a name other than the target's, as
    // OtherName and the subdirectory test do.
    const auto signature = SignReleaseFile(key.secretKey, staged, release, signedValue.value_or(value));
    ASSERT_TRUE(signature);
    // The .upg.sig text starts with the release line and then holds the encoded signature;
    // GarbledSignatureFile and SignatureTextSwapped both edit it on that layout.
    dir.Write(value + ".upg.sig", FormatSignatureFile({release, *signature}));
  }

  void Stage(const std::string& value, const std::string& content) { Stage(value, content, operatorKey); }

  // Expects release 1.2 unless told otherwise; std::nullopt accepts whatever release the file was
  // signed for.
  StagedFileCheck Check(const std::string& value, std::optional<std::string> release = "1.2") const {
    return {&verifier, value, std::move(release)};
  }

  TempDir dir;
  KeyPair operatorKey;
  KeyPair otherKey;
  // Declared after the key pairs, so operatorKey is already generated when its public key is taken
  // here; members initialise in declaration order.
  CSignatureVerifier verifier{{operatorKey.publicKey}};
};

TEST_F(StagedFileTest, SignedFileReplacesTargetAndSignatureGoes) {
  dir.Write("ZORBIT", "old");
  Stage("ZORBIT", "new");
  EXPECT_TRUE(InstallStagedFile(dir / "ZORBIT", Check("ZORBIT")));
  EXPECT_EQ(dir.Read("ZORBIT"), "new");
  EXPECT_FALSE(dir.Exists("ZORBIT.upg"));
  EXPECT_FALSE(dir.Exists("ZORBIT.upg.sig"));
}

// Every way a staged file can fail its check: it is deleted with its
// signature, the target keeps its content, and the result is false.
struct RejectCase {
  const char* name;
  std::function<void(StagedFileTest&)> stage;
};

class StagedFileRejectTest : public StagedFileTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(StagedFileRejectTest, DeletesStagedFileAndKeepsTarget) {
  dir.Write("app", "old");
  GetParam().stage(*this);
  EXPECT_FALSE(InstallStagedFile(dir / "app", Check("app")));
  EXPECT_EQ(dir.Read("app"), "old");
  EXPECT_FALSE(dir.Exists("app.upg"));
  EXPECT_FALSE(dir.Exists("app.upg.sig"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StagedFileRejectTest,
    testing::Values(
        RejectCase{"Unsigned", [](StagedFileTest& t) { t.dir.Write("app.upg", "new"); }},
        RejectCase{"Tampered",
                   [](StagedFileTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     // Signs "new" and then overwrites the staged copy, so the signature covers
                     // bytes that are no longer there.
                     t.dir.Write("app.upg", "new, changed after signing");
                   }},
        RejectCase{"Truncated",
                   [](StagedFileTest& t) {
                     t.Stage("app", std::string(10000, 'x'), t.operatorKey);
                     // Cuts the signed 10000 bytes down to 5000, so the staged file no longer has
                     // the length and content that were signed.
                     std::filesystem::resize_file(t.dir / "app.upg", 5000);
                   }},
        RejectCase{"WrongKey", [](StagedFileTest& t) { t.Stage("app", "new", t.otherKey); }},
        RejectCase{"OlderRelease",  // a genuine old file served again under a newer version
                   [](StagedFileTest& t) { t.Stage("app", "new", t.operatorKey, "1.1"); }},
        RejectCase{"OtherName",  // a genuine file planted under another name
                   [](StagedFileTest& t) { t.Stage("app", "new", t.operatorKey, "1.2", "other"); }},
        RejectCase{"GarbledSignatureFile",
                   [](StagedFileTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     t.dir.Write("app.upg.sig", "1.2\nnot base64 at all\n");
                   }},
        RejectCase{"SignatureTextSwapped",
                   [](StagedFileTest& t) {
                     t.Stage("app", "new", t.operatorKey);
                     std::string sig = t.dir.Read("app.upg.sig");
                     sig.replace(0, 3, "1.3");  // claims another release
                     t.dir.Write("app.upg.sig", sig);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagedFileTest, VerifierWithoutKeysAcceptsNothing) {
  // No key is trusted at all, so even the operator's genuine signature fails, and the staged file
  // is still deleted.
  const CSignatureVerifier noKeys({});
  Stage("app", "new", operatorKey);
  EXPECT_FALSE(InstallStagedFile(dir / "app", {&noKeys, "app", "1.2"}));
  EXPECT_FALSE(dir.Exists("app.upg"));
}

TEST_F(StagedFileTest, AnyReleaseAcceptedWhenNoneExpected) {
  Stage("ZORBITUpdate", "updater 1.3", operatorKey, "1.3");
  // Signed for 1.3 with no release expected, and the install goes ahead.
  EXPECT_TRUE(InstallStagedFile(dir / "ZORBITUpdate", Check("ZORBITUpdate", std::nullopt)));
  EXPECT_EQ(dir.Read("ZORBITUpdate"), "updater 1.3");
}

TEST_F(StagedFileTest, SecondOfRotatedKeysVerifies) {
  // The operator's key is second in the list, so install succeeds only if keys after the first are
  // tried.
  const CSignatureVerifier rotated({otherKey.publicKey, operatorKey.publicKey});
  Stage("app", "new", operatorKey);
  EXPECT_TRUE(InstallStagedFile(dir / "app", {&rotated, "app", "1.2"}));
}

TEST_F(StagedFileTest, SubdirectoryValueSignsAsListed) {
  Stage("Skin/kvrWin.smf", "skin", operatorKey, "1.2", "Skin\\kvrWin.smf");
  // The target path uses a slash and the listed value a backslash; the check goes by the listed
  // value the file was signed under.
  EXPECT_TRUE(InstallStagedFile(dir / "Skin/kvrWin.smf", Check("Skin\\kvrWin.smf")));
  EXPECT_EQ(dir.Read("Skin/kvrWin.smf"), "skin");
}

TEST_F(StagedFileTest, TargetThatCannotBeReplacedKeepsBothFiles) {
  // A non-empty directory in the target's place cannot be renamed over.
  dir.Write("app/inside", "x");
  Stage("app", "new", operatorKey);
  // The install still reports true, while the directory stays in the target's place and both
  // staged files stay on disk.
  EXPECT_TRUE(InstallStagedFile(dir / "app", Check("app")));
  EXPECT_EQ(dir.Read("app/inside"), "x");
  EXPECT_EQ(dir.Read("app.upg"), "new");
  EXPECT_TRUE(dir.Exists("app.upg.sig"));
}

TEST_F(StagedFileTest, KeepsTargetModeAndMakesNewProgramsExecutable) {
  dir.Write("script", "old");
  // An existing target's mode of 0750 must carry over to its replacement.
  chmod((dir / "script").c_str(), 0750);
  Stage("script", "new", operatorKey);
  ASSERT_TRUE(InstallStagedFile(dir / "script", Check("script")));
  Stage("newtool", "#!/bin/sh\necho hi\n", operatorKey);
  ASSERT_TRUE(InstallStagedFile(dir / "newtool", Check("newtool")));
  Stage("data.txt", "plain", operatorKey);
  ASSERT_TRUE(InstallStagedFile(dir / "data.txt", Check("data.txt")));

  const auto mode = [&](const std::string& name) {
    struct stat info {};
    stat((dir / name).c_str(), &info);
    // Masks off the file type bits, leaving only the permission bits that are compared below.
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode("script"), 0750u);
  // Both files are new: here the one beginning with "#!" comes out 0755 and the plain text 0644.
  EXPECT_EQ(mode("newtool"), 0755u);
  EXPECT_EQ(mode("data.txt"), 0644u);
}

TEST(ReleaseSignatureTest, PublicKeyListParsing) {
  ASSERT_GE(sodium_init(), 0);
  KeyPair a, b;
  const std::string textA = EncodeBase64(a.publicKey.data(), a.publicKey.size());
  const std::string textB = EncodeBase64(b.publicKey.data(), b.publicKey.size());
  // Keys are base64, separated by commas, with a space allowed after the comma; the result keeps
  // their order.
  EXPECT_EQ(ParsePublicKeys(textA + ", " + textB), (std::vector<PublicKey>{a.publicKey, b.publicKey}));
  // Empty text gives an empty list rather than a failure.
  EXPECT_EQ(ParsePublicKeys(""), std::vector<PublicKey>{});
  EXPECT_FALSE(ParsePublicKeys(textA + ",garbage"));
  // One bad entry fails the whole list. Dropping the first four characters of a 32-byte key's 44
  // base64 characters leaves 40, which decode to 30 bytes, the wrong size for a key.
  EXPECT_FALSE(ParsePublicKeys(textA.substr(4)));
}

}  // namespace
