/*
 * Checks IsNewerVersion. By these cases it reads each version as a leading decimal number, as atof
 * does, and reports newer only when remote is strictly greater and installed is not empty. So 1.10
 * reads as 1.1, 1.2.1 as 1.2, text with no number as 0, and 1e1 as 10.
 */
#include <gtest/gtest.h>

#include "core/update/VersionRule.h"

namespace {

struct VersionCase {
  const char* remote;
  const char* installed;
  bool newer;
};

class VersionRuleTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionRuleTest, ComparesAsDecimalNumbers) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(zorbit::update::IsNewerVersion(c.remote, c.installed), c.newer) << c.remote << " vs " << c.installed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionRuleTest,
    testing::Values(VersionCase{"1.2", "1.0", true}, VersionCase{"1.0", "1.2", false},
                    VersionCase{"1.2", "1.2", false},
                    VersionCase{"1.10", "1.9", false},   // 1.10 reads as 1.1
                    VersionCase{"1.2.1", "1.2", false},  // reads as 1.2
                    VersionCase{"2", "2.0", false}, VersionCase{"2.0", "1.99", true},
                    VersionCase{"9", "", false},          // empty installed: never compared
                    VersionCase{"abc", "0.5", false},     // no number reads as 0
                    VersionCase{"1.2", "beta", true},     // installed text no number: 0
                    VersionCase{" 1.5", "1.4", true},     // atof skips leading blanks
                    VersionCase{"1e1", "9.5", true}));    // exponent form

}  // namespace
