/*
 * Runs the no-argument RegisterInstall the start-up uses against a SOAP stub on the compiled-in
 * statistics port. The test is skipped unless the build's statistics host is a loopback address.
 * XDG_STATE_HOME points into a temp dir, so the marker store lands there. Two calls must send
 * exactly one request, and that request carries the configured Host, a SOAPAction made of the
 * namespace plus AddClientInstall, and the engine version ReadEngineVersion gives. The marker's
 * Version value then holds "1.2" with a trailing NUL.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "BuildSettings.h"
#include "SoapStubServer.h"
#include "support/TempDir.h"
#include "client/stats/EngineVersion.h"
#include "core/stats/BuiltInRegistration.h"

using namespace zorbit::stats;

namespace {

// The start-up's own call: built-in service, the user's store, the
// system's values.
TEST(BuiltInRegistration, ReportsOnceToTheBuiltInServiceWithTheSystemsValues) {
  const std::string_view host = zorbit::settings::kStatsHost;
  // Only a test build points the service at this machine.
  if (!host.starts_with("127.")) GTEST_SKIP() << "statistics host is not a loopback address: " << host;

  zorbit::test::TempDir dir;
  // The store's directory comes from XDG_STATE_HOME, here dir/state.
  ASSERT_EQ(::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1), 0);
  // The stub answers every request with an empty SOAP body, then closes the connection.
  zorbit::test::SoapStubServer server(
      zorbit::test::HttpResponse(200, "OK",
                                 "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                 "<soap:Body><R/></soap:Body></soap:Envelope>"),
      zorbit::test::SoapStubServer::AfterResponse::Close, zorbit::settings::kStatsPort);

  EXPECT_TRUE(RegisterInstall());
  // The second call finds the marker, sends nothing and still returns true.
  EXPECT_TRUE(RegisterInstall());

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  // The Host header carries the configured host exactly, bounded by CRLFs on both sides.
  EXPECT_NE(request.find("\r\nHost: " + std::string(host) + "\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nSOAPAction: \"" + std::string(zorbit::settings::kStatsNamespace) +
                         "AddClientInstall\"\r\n"),
            std::string::npos);
  // The expected version comes from the same reader, so the test holds on any machine that has
  // one.
  const auto engineVersion = ReadEngineVersion();
  ASSERT_TRUE(engineVersion.has_value());
  EXPECT_NE(request.find("<IEedition>" + *engineVersion + "</IEedition>"), std::string::npos) << request;
  EXPECT_NE(request.find("<IP>0</IP><computerName>"), std::string::npos) << request;
  // The marker key is a directory and its value a file holding four bytes, the NUL included.
  EXPECT_EQ(dir.Read("state/zorbit/ZORHUB/Version"), std::string("1.2\0", 4));
}

}  // namespace
