#include <gtest/gtest.h>

#include "core/update/ServerHost.h"

namespace {

struct HostCase {
  const char* url;
  bool loopback;
};

class ServerHostTest : public testing::TestWithParam<HostCase> {};

// A loopback server needs only loopback up; any other needs a network.
TEST_P(ServerHostTest, TellsLoopbackServersFromOthers) {
  EXPECT_EQ(zorbit::update::IsLoopbackUrl(GetParam().url), GetParam().loopback) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerHostTest,
    testing::Values(HostCase{"http://127.0.0.1:18480/zorbit/", true}, HostCase{"http://127.5.6.7/", true},
                    HostCase{"http://[::1]:8080/a", true}, HostCase{"http://localhost/x", true},
                    HostCase{"http://user@127.0.0.1/", true}, HostCase{"http://updates.example.com/", false},
                    HostCase{"http://128.0.0.1/", false}, HostCase{"http://127.0.0.1.example.com/", false},
                    HostCase{"http://[::2]/", false}, HostCase{"not a url", false}));

}  // namespace
