/*
 * Drives the release tool as a separate process through RunTool and checks its exit status, its
 * messages and the files it leaves. ReleaseToolTest makes a fresh secret key in SetUp and keeps
 * the printed public key. ExpectClientTakes checks signatures with that key through the same
 * parser and verifier a client uses. VerifyTest adds a published 1.3 release, and each of its
 * cases damages a private copy of it. Refusals are compared with Snapshot, so any written, changed
 * or leftover file shows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "ReleaseToolRunner.h"
#include "TempDir.h"
#include "core/update/Manifest.h"
#include "core/update/SignatureVerifier.h"
#include "core/update/StagedFile.h"

namespace {

using namespace zorbit;
using namespace zorbit::update;
using test::RunTool;
using test::Snapshot;
using test::TempDir;
using Result = test::ToolResult;

class ReleaseToolTest : public testing::Test {
 protected:
  void SetUp() override {
    const Result keygen = RunTool("keygen " + keys / "secret.key");
    ASSERT_EQ(keygen.status, 0) << keygen.output;
    // The public key is the first line keygen prints; anything after the newline is ignored.
    publicKeyText = keygen.output.substr(0, keygen.output.find('\n'));
  }

  std::string Key() const { return keys / "secret.key"; }

  // What a client checks of a release: the manifest signed for `version`
  // over its exact bytes, and each file signed as its value of `version`.
  void ExpectClientTakes(const TempDir& from, const std::string& version,
                         const std::vector<std::pair<std::string, std::string>>& valuesAndPaths) const {
    // The verifier is built from the key list parsed from SetUp's output.
    const CSignatureVerifier verifier(*ParsePublicKeys(publicKeyText));
    const auto manifestSignature = ParseSignatureFile(from.Read("update.ini.sig"));
    ASSERT_TRUE(manifestSignature);
    EXPECT_EQ(manifestSignature->release, version);
    EXPECT_TRUE(verifier.VerifiesManifest(from.Read("update.ini"), *manifestSignature));
    // value is the name as the manifest lists it, with backslashes; path is where the file lies in
    // the folder, with slashes.
    for (const auto& [value, path] : valuesAndPaths) {
      const auto signature = ParseSignatureFile(from.Read(path + ".sig"));
      ASSERT_TRUE(signature) << value;
      EXPECT_EQ(signature->release, version) << value;
      EXPECT_TRUE(verifier.VerifiesFile(from / path, value, *signature)) << value;
    }
  }

  TempDir keys;
  TempDir release;
  std::string publicKeyText;
};

TEST_F(ReleaseToolTest, KeygenWritesPrivateSecretAndPrintsPublicKey) {
  struct stat info {};
  ASSERT_EQ(stat((keys / "secret.key").c_str(), &info), 0);
  // Only the owner may read or write the secret key.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto parsed = ParsePublicKeys(publicKeyText);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 1u);
  // The secret key file must not contain the printed public key text.
  EXPECT_EQ(keys.Read("secret.key").find(publicKeyText), std::string::npos);
  // An existing key is never overwritten.
  const Result again = RunTool("keygen " + keys / "secret.key");
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
}

TEST_F(ReleaseToolTest, KeygenIntoMissingFolderNamesTheFolder) {
  const Result keygen = RunTool("keygen " + keys / "no-such-folder/secret.key");
  EXPECT_NE(keygen.status, 0);
  EXPECT_NE(keygen.output.find("folder " + keys / "no-such-folder does not exist"), std::string::npos)
      << keygen.output;
}

TEST_F(ReleaseToolTest, PubkeyPrintsThePublicKeyOfASecretKey) {
  const Result pubkey = RunTool("pubkey " + Key());
  EXPECT_EQ(pubkey.status, 0);
  EXPECT_EQ(pubkey.output, publicKeyText + "\n");
  keys.Write("not-a-key", "hello\n");
  EXPECT_NE(RunTool("pubkey " + keys / "not-a-key").status, 0);
}

TEST_F(ReleaseToolTest, HelpAndVersionPrintAndSucceed) {
  const Result help = RunTool("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"keygen", "pubkey", "publish", "republish", "verify"})
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
  const Result version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("zorbit-release ") + ZORBIT_EXPECTED_RELEASE_VERSION + "\n");
  // A missing or unknown command exits with status 2.
  EXPECT_EQ(RunTool("").status, 2);
  EXPECT_EQ(RunTool("frobnicate").status, 2);
}

TEST_F(ReleaseToolTest, PublishWritesManifestAndSignaturesThatVerify) {
  release.Write("ZORBIT", "client 1.2");
  release.Write("Skin/kvrWin.smf", "skin 1.2");
  // The single quotes keep the shell from consuming the backslash, so the tool receives
  // Skin\kvrWin.smf as the listed name.
  const Result publish = RunTool("publish " + release.Path() + " 1.2 " + Key() + " ZORBIT 'Skin\\kvrWin.smf'");
  ASSERT_EQ(publish.status, 0) << publish.output;

  EXPECT_EQ(ReadManifestVersion(release / "update.ini"), "1.2");
  // The manifest lists the files in the order given on the command line.
  EXPECT_EQ(ReadManifestFileList(release / "update.ini"), (std::vector<std::string>{"ZORBIT", "Skin\\kvrWin.smf"}));
  ExpectClientTakes(release, "1.2", {{"ZORBIT", "ZORBIT"}, {"Skin\\kvrWin.smf", "Skin/kvrWin.smf"}});
  // No staged .publishing file may remain after a publish that succeeded.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(release.Path()))
    EXPECT_FALSE(entry.path().string().ends_with(".publishing")) << entry.path();

  // What a client checks: the manifest's signature over its exact bytes,
  // and each file's over its release, name and length.
  const CSignatureVerifier verifier(*ParsePublicKeys(publicKeyText));
  const auto manifestSignature = ParseSignatureFile(release.Read("update.ini.sig"));
  ASSERT_TRUE(manifestSignature);
  EXPECT_TRUE(verifier.VerifiesManifest(release.Read("update.ini"), *manifestSignature));
  for (const auto& [value, path] : {std::pair{"ZORBIT", "ZORBIT"}, std::pair{"Skin\\kvrWin.smf", "Skin/kvrWin.smf"}}) {
    const auto signature = ParseSignatureFile(release.Read(std::string(path) + ".sig"));
    ASSERT_TRUE(signature) << value;
    EXPECT_EQ(signature->release, "1.2");
    // The signed length is the file's size in bytes.
    EXPECT_EQ(signature->length, release.Read(path).size());
    EXPECT_TRUE(verifier.VerifiesFile(release / path, value, *signature)) << value;
  }
}

TEST_F(ReleaseToolTest, PublishRefusesBadInput) {
  release.Write("ZORBIT", "x");
  for (const std::string& arguments :
       {"publish " + release.Path() + " 1.2 " + Key() + " ../outside",
        "publish " + release.Path() + " 1.2 " + Key() + " missing-file",
        "publish " + release.Path() + " 1.2 " + keys / "no-such.key" + " ZORBIT", std::string("publish")}) {
    EXPECT_NE(RunTool(arguments).status, 0) << arguments;
  }
  // None of the refused runs may have written a manifest.
  EXPECT_FALSE(release.Exists("update.ini"));
}

// Each refusal leaves a live release folder exactly as it was: no signature
// and no manifest of the refused release, no temporary file.
TEST_F(ReleaseToolTest, RefusedPublishNamesTheCauseAndChangesNothing) {
  release.Write("ZORBIT", "client 1.9");
  release.Write("ZORBITUpdate", "updater 1.9");
  release.Write("Skin/kvrWin.smf", "skin 1.9");
  ASSERT_EQ(RunTool("publish " + release.Path() + " 1.9 " + Key() + " ZORBIT ZORBITUpdate 'Skin\\kvrWin.smf'").status, 0);
  // Changed after 1.9 was published, so any refused 2.0 that still signed or staged this file
  // would alter the snapshot below.
  release.Write("ZORBIT", "client 2.0, not yet published");

  struct Case {
    const char* name;
    std::string version;
    std::string values;
    const char* cause;
  };
  // "1.10 after 1.9" expects versions to be read as decimal numbers, so 1.10 equals 1.1 and is not
  // newer than 1.9. "duplicate by another spelling" expects the backslash and slash forms of one
  // name to count as the same file.
  const Case cases[] = {
      {"missing file", "2.0", "ZORBIT Missing.bin", "Missing.bin: no such file"},
      {"duplicate", "2.0", "ZORBIT ZORBITUpdate ZORBIT", "ZORBIT is listed twice"},
      {"duplicate by another spelling", "2.0", "'Skin\\kvrWin.smf' Skin/kvrWin.smf", "listed twice"},
      {"zero files", "2.0", "", "at least one file"},
      {"1.10 after 1.9", "1.10", "ZORBIT", "1.10 reads as 1.1"},
      {"same version", "1.9", "ZORBIT", "is not newer than 1.9"},
      {"not a plain number", "1.3beta", "ZORBIT", "\"1.3beta\" is not a plain decimal number"},
      {"three parts", "2.0.1", "ZORBIT", "not a plain decimal number"},
      {"a folder listed", "2.0", "ZORBIT Skin", "Skin is a folder"},
      {"outside the folder", "2.0", "ZORBIT ../outside", "not a path inside"},
      {"the manifest listed", "2.0", "ZORBIT update.ini", "is a manifest"},
  };
  // Taken once, so a case that slipped a change through also fails every later case's comparison.
  const auto before = Snapshot(release.Path());
  for (const Case& c : cases) {
    const Result publish = RunTool("publish " + release.Path() + " " + c.version + " " + Key() + " " + c.values);
    EXPECT_NE(publish.status, 0) << c.name;
    EXPECT_NE(publish.output.find(c.cause), std::string::npos) << c.name << ": " << publish.output;
    // Each refusal must also report that nothing was written.
    EXPECT_NE(publish.output.find("nothing written"), std::string::npos) << c.name << ": " << publish.output;
    EXPECT_EQ(Snapshot(release.Path()), before) << c.name;
  }
  // The key path and the file list are joined in one string; the key file does not exist.
  const Result badKey = RunTool("publish " + release.Path() + " 2.0 " + keys / "no-such.key ZORBIT");
  EXPECT_NE(badKey.output.find("holds no secret key"), std::string::npos) << badKey.output;
  EXPECT_EQ(Snapshot(release.Path()), before);
}

TEST_F(ReleaseToolTest, PublishAcceptsANewerPlainVersion) {
  release.Write("ZORBIT", "client");
  ASSERT_EQ(RunTool("publish " + release.Path() + " 1.9 " + Key() + " ZORBIT").status, 0);
  // 2.0 is newer than 1.9 as a decimal number, so the publish is accepted.
  const Result next = RunTool("publish " + release.Path() + " 2.0 " + Key() + " ZORBIT");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(ReadManifestVersion(release / "update.ini"), "2.0");
  ExpectClientTakes(release, "2.0", {{"ZORBIT", "ZORBIT"}});
}

class VerifyTest : public ReleaseToolTest {
 protected:
  void SetUp() override {
    ReleaseToolTest::SetUp();
    release.Write("ZORBIT", "client 1.3");
    release.Write("Skin/kvrWin.smf", "skin 1.3");
    // Every VerifyTest case starts from this signed 1.3 release of two files.
    ASSERT_EQ(RunTool("publish " + release.Path() + " 1.3 " + Key() + " ZORBIT 'Skin\\kvrWin.smf'").status, 0);
  }
};

TEST_F(VerifyTest, AcceptsAGoodReleaseWithOneLinePerFile) {
  keys.Write("public.key", publicKeyText + "\n");
  // verify takes the public key either as its text or as the path of a file holding it.
  for (const std::string& key : {publicKeyText, keys / "public.key"}) {
    const Result verify = RunTool("verify " + release.Path() + " " + key);
    EXPECT_EQ(verify.status, 0) << verify.output;
    // Everything before the first "release" is one ok line per file, in manifest order and with
    // the manifest's backslash spelling.
    EXPECT_EQ(verify.output.substr(0, verify.output.find("release")), "ok    ZORBIT\nok    Skin\\kvrWin.smf\n");
  }
}

TEST_F(VerifyTest, NamesTheFileThatFails) {
  // A second key pair, whose public key must fail against this release's manifest.
  const Result otherKey = RunTool("keygen " + keys / "other.key");
  const std::string otherPublic = otherKey.output.substr(0, otherKey.output.find('\n'));
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> damage;
    std::string key;
    const char* failure;
  };
  // The "signature of another release" case relies on a .sig file starting with its release line,
  // here the four characters "1.3\n", and swaps that line for "1.2\n". Each failure text is
  // expected right after "does not verify: ".
  const Case cases[] = {
      {"changed byte", [](const TempDir& d) { d.Write("Skin/kvrWin.smf", "skin 1.4"); }, publicKeyText,
       "Skin\\kvrWin.smf: signature does not verify"},
      {"missing signature", [](const TempDir& d) { std::filesystem::remove(d / "ZORBIT.sig"); }, publicKeyText,
       "ZORBIT: signature missing"},
      {"missing file", [](const TempDir& d) { std::filesystem::remove(d / "ZORBIT"); }, publicKeyText,
       "ZORBIT: file missing"},
      {"wrong key", [](const TempDir&) {}, otherPublic, "update.ini does not verify"},
      {"manifest changed", [](const TempDir& d) { d.Write("update.ini", d.Read("update.ini") + "FILE9=x\n"); },
       publicKeyText, "update.ini does not verify"},
      {"manifest unsigned", [](const TempDir& d) { std::filesystem::remove(d / "update.ini.sig"); }, publicKeyText,
       "update.ini.sig missing"},
      {"signature of another release",
       [](const TempDir& d) { d.Write("ZORBIT.sig", "1.2\n" + d.Read("ZORBIT.sig").substr(4)); }, publicKeyText,
       "ZORBIT: signature is for release 1.2, update.ini says 1.3"},
      {"no manifest", [](const TempDir& d) { std::filesystem::remove(d / "update.ini"); }, publicKeyText,
       "no update.ini"},
  };
  for (const Case& c : cases) {
    TempDir copy;
    // Each case damages its own copy, so no damage carries over to the next case.
    std::filesystem::copy(release.Path(), copy.Path(), std::filesystem::copy_options::recursive);
    c.damage(copy);
    const Result verify = RunTool("verify " + copy.Path() + " " + c.key);
    EXPECT_NE(verify.status, 0) << c.name;
    EXPECT_NE(verify.output.find("does not verify: " + std::string(c.failure)), std::string::npos)
        << c.name << ": " << verify.output;
  }
  // The undamaged original still verifies after all cases.
  EXPECT_EQ(RunTool("verify " + release.Path() + " " + publicKeyText).status, 0);
}

// Withdrawing a bad release: the earlier release's files, published again
// under a version above the bad one, are what clients take next.
TEST_F(ReleaseToolTest, RepublishWithdrawsABadRelease) {
  TempDir good;
  good.Write("ZORBIT", "client 1.3");
  good.Write("Skin/kvrWin.smf", "skin 1.3");
  ASSERT_EQ(RunTool("publish " + good.Path() + " 1.3 " + Key() + " ZORBIT 'Skin\\kvrWin.smf'").status, 0);
  release.Write("ZORBIT", "client 1.4, broken");
  release.Write("extra.txt", "only in 1.4");
  ASSERT_EQ(RunTool("publish " + release.Path() + " 1.4 " + Key() + " ZORBIT extra.txt").status, 0);

  const auto before = Snapshot(release.Path());
  // Republishing at 1.4, equal to the live release, must be refused and leave the folder
  // unchanged.
  const Result notNewer = RunTool("republish " + good.Path() + " " + release.Path() + " 1.4 " + Key());
  EXPECT_NE(notNewer.status, 0);
  EXPECT_NE(notNewer.output.find("not newer than 1.4"), std::string::npos) << notNewer.output;
  EXPECT_EQ(Snapshot(release.Path()), before);

  // The target takes good's files and file list under 1.5, so extra.txt drops out of the manifest.
  const Result republish = RunTool("republish " + good.Path() + " " + release.Path() + " 1.5 " + Key());
  ASSERT_EQ(republish.status, 0) << republish.output;
  EXPECT_EQ(ReadManifestVersion(release / "update.ini"), "1.5");
  EXPECT_EQ(ReadManifestFileList(release / "update.ini"), (std::vector<std::string>{"ZORBIT", "Skin\\kvrWin.smf"}));
  // The file bytes come from good, not from the bad 1.4 release.
  EXPECT_EQ(release.Read("ZORBIT"), "client 1.3");
  ExpectClientTakes(release, "1.5", {{"ZORBIT", "ZORBIT"}, {"Skin\\kvrWin.smf", "Skin/kvrWin.smf"}});
  EXPECT_EQ(RunTool("verify " + release.Path() + " " + publicKeyText).status, 0);
  // The kept release it came from is untouched.
  EXPECT_EQ(RunTool("verify " + good.Path() + " " + publicKeyText).status, 0);
}

}  // namespace
