// Every core reader and writer of files, given a UTF-8 path through a
// folder with a Chinese name: on Windows such a path opens only as UTF-16,
// never through the narrow code page.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/Utf8Path.h"
#include "core/update/FailedUpdate.h"
#include "core/update/Manifest.h"
#include "core/update/ProfileReader.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/SignatureVerifier.h"

namespace {

using namespace zorbit::update;
using zorbit::test::TempDir;

constexpr char kFolder[] = "筑标讯/";

struct PathCase {
  const char* name;
  // Runs the reader or writer on files below dir / kFolder.
  std::function<void(const TempDir& dir)> run;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string InFolder(const TempDir& dir, const std::string& name) { return dir / (kFolder + name); }

const PathCase kCases[] = {
    {"ManifestVersion",
     [](const TempDir& dir) {
       dir.Write(std::string(kFolder) + "updatecfg.ini", "[zorbit]\nVERSION=1.2\nFILE1=ZORBIT.exe\n");
       EXPECT_EQ(ReadManifestVersion(InFolder(dir, "updatecfg.ini")), "1.2");
       EXPECT_EQ(ReadManifestFileList(InFolder(dir, "updatecfg.ini")), std::vector<std::string>{"ZORBIT.exe"});
     }},
    {"SmallFile",
     [](const TempDir& dir) {
       dir.Write(std::string(kFolder) + "update.ini.sig", "three\nlines\nhere\n");
       std::string text;
       EXPECT_TRUE(ReadSmallFile(InFolder(dir, "update.ini.sig"), 64, text));
       EXPECT_EQ(text, "three\nlines\nhere\n");
     }},
    {"SignAndVerifyFile",
     [](const TempDir& dir) {
       ASSERT_GE(sodium_init(), 0);
       PublicKey publicKey{};
       SecretKey secretKey{};
       crypto_sign_keypair(publicKey.data(), secretKey.data());
       dir.Write(std::string(kFolder) + "ZORBIT.exe", std::string(100000, 'z'));
       const auto signature = SignReleaseFile(secretKey, InFolder(dir, "ZORBIT.exe"), "1.2", "ZORBIT.exe");
       ASSERT_TRUE(signature);
       EXPECT_EQ(signature->length, 100000u);
       EXPECT_TRUE(CSignatureVerifier({publicKey}).VerifiesFile(InFolder(dir, "ZORBIT.exe"), "ZORBIT.exe", *signature));
     }},
    {"FailedUpdateRecord",
     [](const TempDir& dir) {
       // The record's own folder is made below the Chinese one; a second
       // record replaces the first.
       const CFailedUpdateRecord record(InFolder(dir, "state/failed-update"));
       record.Record("1.1");
       record.Record("1.2");
       EXPECT_TRUE(dir.Exists(std::string(kFolder) + "state/failed-update"));
       EXPECT_FALSE(dir.Exists(std::string(kFolder) + "state/failed-update.tmp"));
       EXPECT_TRUE(record.HoldsBack("1.2"));
       EXPECT_FALSE(record.HoldsBack("1.1"));
       record.Clear();
       EXPECT_FALSE(dir.Exists(std::string(kFolder) + "state/failed-update"));
     }},
};

class NonAsciiPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(NonAsciiPathTest, OpensThroughTheChineseFolderAndNothingElse) {
  TempDir dir;
  GetParam().run(dir);
  // Nothing was made under a name the narrow code page mangled.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(zorbit::Utf8Path(dir.Path()))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  EXPECT_EQ(names, std::vector<std::string>{"筑标讯"});
}

INSTANTIATE_TEST_SUITE_P(Readers, NonAsciiPathTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
