#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "TempDir.h"
#include "update/Manifest.h"
#include "update/SignatureVerifier.h"
#include "update/StagedFile.h"

namespace {

using namespace zorbit;
using test::TempDir;

struct Result {
  int status;
  std::string output;
};

Result RunTool(const std::string& arguments) {
  const std::string command = std::string(ZORBIT_RELEASE_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  return {WEXITSTATUS(pclose(pipe)), output};
}

class ReleaseToolTest : public testing::Test {
 protected:
  void SetUp() override {
    const Result keygen = RunTool("keygen " + keys / "secret.key");
    ASSERT_EQ(keygen.status, 0) << keygen.output;
    publicKeyText = keygen.output.substr(0, keygen.output.find('\n'));
  }

  TempDir keys;
  TempDir release;
  std::string publicKeyText;
};

TEST_F(ReleaseToolTest, KeygenWritesPrivateSecretAndPrintsPublicKey) {
  struct stat info {};
  ASSERT_EQ(stat((keys / "secret.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto parsed = ParsePublicKeys(publicKeyText);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 1u);
  EXPECT_EQ(keys.Read("secret.key").find(publicKeyText), std::string::npos);
  // An existing key is never overwritten.
  EXPECT_NE(RunTool("keygen " + keys / "secret.key").status, 0);
}

TEST_F(ReleaseToolTest, PublishWritesManifestAndSignaturesThatVerify) {
  release.Write("ZORBIT", "client 1.2");
  release.Write("Skin/kvrWin.smf", "skin 1.2");
  const Result publish = RunTool("publish " + release.Path() + " 1.2 " + keys / "secret.key" + " ZORBIT 'Skin\\kvrWin.smf'");
  ASSERT_EQ(publish.status, 0) << publish.output;

  EXPECT_EQ(ReadManifestVersion(release / "update.ini"), "1.2");
  EXPECT_EQ(ReadManifestFileList(release / "update.ini"), (std::vector<std::string>{"ZORBIT", "Skin\\kvrWin.smf"}));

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
    EXPECT_EQ(signature->length, release.Read(path).size());
    EXPECT_TRUE(verifier.VerifiesFile(release / path, value, *signature)) << value;
  }
}

TEST_F(ReleaseToolTest, PublishRefusesBadInput) {
  release.Write("ZORBIT", "x");
  for (const std::string& arguments :
       {"publish " + release.Path() + " 1.2 " + keys / "secret.key" + " ../outside",
        "publish " + release.Path() + " 1.2 " + keys / "secret.key" + " missing-file",
        "publish " + release.Path() + " 1.2 " + keys / "no-such.key" + " ZORBIT", std::string("publish")}) {
    EXPECT_NE(RunTool(arguments).status, 0) << arguments;
  }
  EXPECT_FALSE(release.Exists("update.ini"));
}

}  // namespace
