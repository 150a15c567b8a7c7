/*
 * Tests a file-backed key/value store in which each key is a folder under the root and each value
 * is a file inside it, as the read of ZORHUB/Version shows. The tests cover what CreateKey reports
 * for new and existing keys, values that are replaced whole and may hold a NUL byte, and stores
 * that fail because of a file or a bad key name in the way. They also check how DefaultRoot is
 * derived from XDG_STATE_HOME and HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"
#include "core/platform/InstallMarkerStore.h"

namespace {

using zorbit::platform::InstallMarkerStore;
using zorbit::platform::MarkerKeyDisposition;

TEST(InstallMarkerStore, KeyIsCreatedOnceThenFound) {
  zorbit::test::TempDir dir;
  // The missing parent folders a/b are created along with the root.
  const InstallMarkerStore store(dir / "a/b/zorbit");
  EXPECT_EQ(store.CreateKey("ZORHUB"), MarkerKeyDisposition::CreatedNew);
  EXPECT_EQ(store.CreateKey("ZORHUB"), MarkerKeyDisposition::OpenedExisting);
  // A trailing slash on the root names the same store, so the key is found rather than created.
  EXPECT_EQ(InstallMarkerStore(dir / "a/b/zorbit/").CreateKey("ZORHUB"), MarkerKeyDisposition::OpenedExisting);
  EXPECT_EQ(store.CreateKey("OTHER"), MarkerKeyDisposition::CreatedNew);
}

TEST(InstallMarkerStore, ValuesAreReplacedWhole) {
  zorbit::test::TempDir dir;
  const InstallMarkerStore store(dir.Path());
  // SetValue needs an existing key. It does not create one.
  EXPECT_FALSE(store.SetValue("ZORHUB", "Version", "1.2")) << "no key yet";
  ASSERT_TRUE(store.CreateKey("ZORHUB"));
  EXPECT_EQ(store.QueryValue("ZORHUB", "Version"), std::nullopt);
  // The length-4 constructor keeps the trailing NUL, so the value must be stored byte for byte.
  ASSERT_TRUE(store.SetValue("ZORHUB", "Version", std::string("1.2\0", 4)));
  EXPECT_EQ(store.QueryValue("ZORHUB", "Version"), std::string("1.2\0", 4));
  ASSERT_TRUE(store.SetValue("ZORHUB", "Version", "9"));
  // Replacing the 4-byte value with "9" leaves a file of exactly "9", with no old bytes left over.
  EXPECT_EQ(dir.Read("ZORHUB/Version"), "9");
}

struct BadStoreCase {
  const char* name;
  // Prints only the case name in gtest output.
  friend void PrintTo(const BadStoreCase& c, std::ostream* os) { *os << c.name; }
  const char* root;  // below the temp dir
  const char* key;
};

class InstallMarkerStoreFailureTest : public testing::TestWithParam<BadStoreCase> {};

// Permissions do not stop root, so these stores fail by their shape.
TEST_P(InstallMarkerStoreFailureTest, NeitherCreatedNorOpened) {
  zorbit::test::TempDir dir;
  dir.Write("file", "x");
  dir.Write("store/TAKEN", "a file, not a key");
  const InstallMarkerStore store(dir / GetParam().root);
  EXPECT_EQ(store.CreateKey(GetParam().key), std::nullopt);
  EXPECT_FALSE(store.SetValue(GetParam().key, "Version", "1.2"));
}

INSTANTIATE_TEST_SUITE_P(Stores, InstallMarkerStoreFailureTest,
                         testing::Values(BadStoreCase{"RootBelowAFile", "file/zorbit/", "ZORHUB"},
                                         BadStoreCase{"RootIsAFile", "file", "ZORHUB"},
                                         BadStoreCase{"KeyNameTakenByAFile", "store/", "TAKEN"},
                                         BadStoreCase{"KeyNameWithSlash", "store/", "a/b"},
                                         BadStoreCase{"KeyNameDotDot", "store/", ".."},
                                         BadStoreCase{"EmptyKeyName", "store/", ""}),
                         [](const testing::TestParamInfo<BadStoreCase>& info) { return std::string(info.param.name); });

// An empty root gives a store in which CreateKey fails.
TEST(InstallMarkerStore, EmptyRootIsNoStore) {
  EXPECT_EQ(InstallMarkerStore("").CreateKey("ZORHUB"), std::nullopt);
}

struct RootCase {
  const char* name;
  friend void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }
  // nullptr unsets XDG_STATE_HOME, while "" sets it to empty; the two are tested separately.
  const char* stateHome;  // nullptr: unset
  const char* home;
  std::string root;
};

class InstallMarkerStoreRootTest : public testing::TestWithParam<RootCase> {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_STATE_HOME", "HOME"}) {
      if (const char* value = std::getenv(name)) m_saved.emplace_back(name, value);
    }
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    for (const auto& [name, value] : m_saved) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_P(InstallMarkerStoreRootTest, FollowsTheBaseDirectoryRules) {
  const RootCase& c = GetParam();
  if (c.stateHome)
    ::setenv("XDG_STATE_HOME", c.stateHome, 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", c.home, 1);
  EXPECT_EQ(InstallMarkerStore::DefaultRoot(), c.root);
}

// An absolute XDG_STATE_HOME is used, with a trailing slash not doubled. An unset, empty or
// relative one falls back to HOME/.local/state. For example, "state" with HOME /home/u gives
// /home/u/.local/state/zorbit/, and every expected root ends in a slash.
INSTANTIATE_TEST_SUITE_P(
    Environment, InstallMarkerStoreRootTest,
    testing::Values(RootCase{"StateHome", "/var/tmp/st", "/home/u", "/var/tmp/st/zorbit/"},
                    RootCase{"StateHomeWithSlash", "/var/tmp/st/", "/home/u", "/var/tmp/st/zorbit/"},
                    RootCase{"Unset", nullptr, "/home/u", "/home/u/.local/state/zorbit/"},
                    RootCase{"Empty", "", "/home/u/", "/home/u/.local/state/zorbit/"},
                    RootCase{"RelativeIsIgnored", "state", "/home/u", "/home/u/.local/state/zorbit/"}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

}  // namespace
