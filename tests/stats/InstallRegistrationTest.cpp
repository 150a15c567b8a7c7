#include <gtest/gtest.h>

#include <atomic>

#include "SoapStubServer.h"
#include "support/TempDir.h"
#include "core/stats/InstallRegistration.h"
#include "core/platform/InstallMarkerStore.h"
#include "core/platform/ProgramLog.h"
#include "core/log/Log.h"

using namespace zorbit::stats;

namespace {

using zorbit::test::HttpResponse;
using zorbit::test::RefusingPort;
using zorbit::test::SoapStubServer;
using zorbit::test::TempDir;

// The result 1 is what the delivered log line quotes as '1'.
const std::string kOkResponse = HttpResponse(
    200, "OK",
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<AddClientInstallResponse><AddClientInstallResult>1</AddClientInstallResult>"
    "</AddClientInstallResponse></soap:Body></soap:Envelope>");
// An explicit length keeps the trailing NUL, which a plain literal would cut off.
const std::string kVersionValue("1.2\0", 4);

// Each call of the reader yields the captured value; nullopt stands for a source that could not be
// read.
SystemTextReader Text(std::optional<std::string> value) {
  return [value] { return value; };
}

// The request's wrapper content, between the operation's start and end tags.
std::string WrapperContent(const std::string& request) {
  // The namespace in the tag matches the one Settings passes, so only requests built from those
  // settings match.
  const std::string start = "<AddClientInstall xmlns=\"http://stats.test/\">";
  const size_t from = request.find(start);
  const size_t to = request.find("</AddClientInstall>");
  // Returning the whole request marked lets a failed EXPECT_EQ show what was actually sent.
  if (from == std::string::npos || to == std::string::npos) return "(no wrapper) " + request;
  return request.substr(from + start.size(), to - from - start.size());
}

class InstallRegistrationTest : public testing::Test {
 protected:
  InstallRegistrationSettings Settings(unsigned short port) const {
    // The sources are host name, engine version and product name, in the order their elements
    // appear in the request.
    return {m_dir / "state/zorbit/",
            {"127.0.0.1", port, "http://stats.test/", std::chrono::seconds(1)},
            {Text("PC01"), Text("108.0.5359.220"), Text("Debian GNU/Linux 12 (bookworm)")}};
  }
  // A fresh store on the same directory, so reads see whatever RegisterInstall wrote to disk.
  zorbit::platform::InstallMarkerStore Store() const { return zorbit::platform::InstallMarkerStore(m_dir / "state/zorbit/"); }
  // nullopt when the key or its value is absent.
  std::optional<std::string> Value() const { return Store().QueryValue(kInstallMarkerKey, kInstallMarkerValueName); }

  TempDir m_dir;
};

TEST_F(InstallRegistrationTest, FirstStartReportsOnceBeforeWritingTheValue) {
  SoapStubServer server(kOkResponse);
  // These start at the values that fail the later checks, so the checks pass only if the callback
  // actually ran during the request.
  std::atomic<bool> keyAtReport{false}, valueAtReport{true};
  // Runs while the stub handles the request, so it sees the store exactly as it was at the moment
  // of the report.
  server.OnRequest([&] {
    keyAtReport = m_dir.Exists("state/zorbit/ZORHUB");
    valueAtReport = Value().has_value();
  });

  EXPECT_TRUE(RegisterInstall(Settings(server.Port())));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(WrapperContent(requests[0]),
            "<IP>0</IP><computerName>PC01</computerName><IEedition>108.0.5359.220</IEedition>"
            "<SysetmInfo>Debian GNU/Linux 12 (bookworm)</SysetmInfo>");
  EXPECT_TRUE(keyAtReport);
  // The key already existed when the report arrived, but the value did not yet.
  EXPECT_FALSE(valueAtReport);
  EXPECT_EQ(Value(), kVersionValue);
}

TEST_F(InstallRegistrationTest, LaterStartsSendNothingAndLeaveTheValue) {
  SoapStubServer server(kOkResponse);
  ASSERT_TRUE(RegisterInstall(Settings(server.Port())));
  // Two more starts find the value and send nothing.
  for (int start = 0; start < 2; ++start) EXPECT_TRUE(RegisterInstall(Settings(server.Port())));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Value(), kVersionValue);
}

TEST_F(InstallRegistrationTest, MarkerWithoutValueSuppressesTheReport) {
  SoapStubServer server(kOkResponse);
  // Only the key is made, with no value; that alone counts as already registered.
  ASSERT_EQ(Store().CreateKey(kInstallMarkerKey), zorbit::platform::MarkerKeyDisposition::CreatedNew);
  EXPECT_TRUE(RegisterInstall(Settings(server.Port())));
  EXPECT_TRUE(server.Requests().empty());
  // With no report sent, no value is written either.
  EXPECT_EQ(Value(), std::nullopt);
}

TEST_F(InstallRegistrationTest, StoreThatCannotBeWrittenSendsNothingEveryTime) {
  SoapStubServer server(kOkResponse);
  // A regular file at "state" keeps state/zorbit/ from being made, so the marker cannot be
  // written.
  m_dir.Write("state", "a file where the store's parent should be");
  // False each time, and nothing is sent: a report is never sent without a marker recorded first.
  for (int start = 0; start < 2; ++start) EXPECT_FALSE(RegisterInstall(Settings(server.Port())));
  EXPECT_TRUE(server.Requests().empty());
}

// However the report fails, the marker and its value are written, the
// report is not sent again once the service is back, and the log names the
// step that failed and why.
enum class ServiceState { Down, Fault, NotFound, Silent, Garbage };

struct FailedReportCase {
  const char* name;
  friend void PrintTo(const FailedReportCase& c, std::ostream* os) { *os << c.name; }
  ServiceState state;
  std::string step;   // "install report not delivered: failed at <step>"
  std::string cause;  // the detail line's text after "failed at <step>: "
};

class FailedReportTest : public InstallRegistrationTest, public testing::WithParamInterface<FailedReportCase> {
 protected:
  void SetUp() override {
    // Built in SetUp, once m_dir exists, which is why it is an optional.
    m_log.emplace(m_dir / "ZORBIT.log");
    // Every log call in the test goes to ZORBIT.log under the temp dir.
    zorbit::log::SetSink([this](zorbit::log::Level level, std::string_view category, std::string_view message) {
      m_log->Append(level, category, message);
    });
  }
  // Removes the sink, whose lambda points at this fixture, before the fixture is destroyed.
  void TearDown() override { zorbit::log::SetSink(nullptr); }
  std::optional<zorbit::platform::CLogFile> m_log;
};

TEST_P(FailedReportTest, MarkerAndValueWrittenNeverRetriedAndCauseLogged) {
  const FailedReportCase& c = GetParam();
  unsigned short port = 0;
  {
    // The Down row uses its port, where no connection is accepted.
    RefusingPort refusing;
    std::optional<SoapStubServer> failing;
    switch (c.state) {
      case ServiceState::Down:
        break;
      case ServiceState::Fault:
        failing.emplace(HttpResponse(
            500, "Internal Server Error",
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
            "<faultcode>soap:Server</faultcode><faultstring>database down</faultstring>"
            "</soap:Fault></soap:Body></soap:Envelope>"));
        break;
      case ServiceState::NotFound:
        failing.emplace(HttpResponse(404, "Not Found", ""));
        break;
      case ServiceState::Silent:
        // An empty response with Hold: the stub never answers, so the 1 s limit ends the read.
        failing.emplace("", SoapStubServer::AfterResponse::Hold);
        break;
      case ServiceState::Garbage:
        failing.emplace(HttpResponse(200, "OK", "<not-soap>"));
        break;
    }
    port = failing ? failing->Port() : refusing.Port();
    // True despite the failure, since the marker and value are still written.
    EXPECT_TRUE(RegisterInstall(Settings(port)));
    if (failing) {
      // Exactly one attempt per failure.
      EXPECT_EQ(failing->Requests().size(), 1u);
    }
  }
  EXPECT_EQ(Value(), kVersionValue);

  const std::string log = m_dir.Read("ZORBIT.log");
  // Both log lines name the service as host:port.
  const std::string service = "127.0.0.1:" + std::to_string(port);
  EXPECT_NE(log.find("ERROR [stats] SOAP call to " + service), std::string::npos) << log;
  EXPECT_NE(log.find(" failed at " + c.step + ": " + c.cause), std::string::npos) << log;
  // The summary line ends at the step name, followed by the newline.
  EXPECT_NE(log.find("ERROR [stats] install report not delivered: failed at " + c.step + "\n"), std::string::npos)
      << log;

  // The failing service is gone by now; a working one gets no request, so a failed report is never
  // retried.
  SoapStubServer server(kOkResponse);
  EXPECT_TRUE(RegisterInstall(Settings(server.Port())));
  EXPECT_TRUE(server.Requests().empty());
}

// Each row pairs a failure with its step and the detail text, e.g. the 10 bytes of "<not-soap>"
// are quoted by size.
INSTANTIATE_TEST_SUITE_P(
    States, FailedReportTest,
    testing::Values(FailedReportCase{"Down", ServiceState::Down, "connect", "Connection refused"},
                    FailedReportCase{"Fault", ServiceState::Fault, "fault",
                                     "HTTP 500, faultcode 'soap:Server', faultstring 'database down'"},
                    FailedReportCase{"NotFound", ServiceState::NotFound, "status", "HTTP 404"},
                    FailedReportCase{"Silent", ServiceState::Silent, "read", "The socket was closed due to a timeout"},
                    FailedReportCase{"Garbage", ServiceState::Garbage, "parse", "the 10-byte response"}),
    [](const testing::TestParamInfo<FailedReportCase>& info) { return std::string(info.param.name); });

TEST_F(InstallRegistrationTest, DeliveredReportIsLogged) {
  zorbit::platform::CLogFile log(m_dir / "ZORBIT.log");
  // The lambda holds log by reference, so the sink is reset before log goes out of scope.
  zorbit::log::SetSink([&log](zorbit::log::Level level, std::string_view category, std::string_view message) {
    log.Append(level, category, message);
  });
  SoapStubServer server(kOkResponse);
  EXPECT_TRUE(RegisterInstall(Settings(server.Port())));
  zorbit::log::SetSink(nullptr);
  // '1' is the AddClientInstallResult from kOkResponse.
  EXPECT_NE(m_dir.Read("ZORBIT.log").find("INFO [stats] install report delivered; the service answered '1'\n"),
            std::string::npos);
}

struct SourcesCase {
  const char* name;
  friend void PrintTo(const SourcesCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> hostName, engineVersion, productName;
  std::string wrapperContent;
};

class ReportValuesTest : public InstallRegistrationTest, public testing::WithParamInterface<SourcesCase> {};

TEST_P(ReportValuesTest, GoOutAsStringOrNil) {
  const SourcesCase& c = GetParam();
  SoapStubServer server(kOkResponse);
  InstallRegistrationSettings settings = Settings(server.Port());
  // Only the sources differ from the default settings.
  settings.sources = {Text(c.hostName), Text(c.engineVersion), Text(c.productName)};

  EXPECT_TRUE(RegisterInstall(settings));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(WrapperContent(requests[0]), c.wrapperContent);
}

// 79 bytes still go out whole; 80 is the first length sent as nil.
const std::string k79(79, 'p');
const std::string k80(80, 'p');

// A missing engine version goes as xsi:nil while an empty one goes as an empty element; a missing
// host name goes empty, not nil; non-ASCII host name characters become hexadecimal character
// references.
INSTANTIATE_TEST_SUITE_P(
    Sources, ReportValuesTest,
    testing::Values(
        SourcesCase{"ProductName79BytesGoesWhole", "PC01", "1.0", k79,
                    "<IP>0</IP><computerName>PC01</computerName><IEedition>1.0</IEedition><SysetmInfo>" + k79 +
                        "</SysetmInfo>"},
        SourcesCase{"ProductName80BytesGoesNil", "PC01", "1.0", k80,
                    "<IP>0</IP><computerName>PC01</computerName><IEedition>1.0</IEedition>"
                    "<SysetmInfo xsi:nil=\"1\"/>"},
        SourcesCase{"NoEngineVersion", "PC01", std::nullopt, "Debian",
                    "<IP>0</IP><computerName>PC01</computerName><IEedition xsi:nil=\"1\"/>"
                    "<SysetmInfo>Debian</SysetmInfo>"},
        SourcesCase{"EmptyEngineVersionIsNotNil", "PC01", "", "Debian",
                    "<IP>0</IP><computerName>PC01</computerName><IEedition></IEedition>"
                    "<SysetmInfo>Debian</SysetmInfo>"},
        SourcesCase{"NoHostNameGoesEmpty", std::nullopt, "1.0", "Debian",
                    "<IP>0</IP><computerName></computerName><IEedition>1.0</IEedition>"
                    "<SysetmInfo>Debian</SysetmInfo>"},
        SourcesCase{"HostNameBeyondAscii", "\xE5\xB7\xA5\xE4\xBD\x9C\xE7\xAB\x99-1", "1.0", "Debian",
                    "<IP>0</IP><computerName>&#x5DE5;&#x4F5C;&#x7AD9;-1</computerName><IEedition>1.0</IEedition>"
                    "<SysetmInfo>Debian</SysetmInfo>"}),
    [](const testing::TestParamInfo<SourcesCase>& info) { return std::string(info.param.name); });

// Builds the multibyte rows: count copies of text, end to end.
std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

struct RegistryTextCase {
  const char* name;
  friend void PrintTo(const RegistryTextCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> value;
  // nullopt when the value is unreadable or too long.
  std::optional<std::u16string> text;
};

class ReadRegistryTextTest : public testing::TestWithParam<RegistryTextCase> {};

TEST_P(ReadRegistryTextTest, AppliesThe80ByteBuffer) {
  EXPECT_EQ(ReadRegistryText(Text(GetParam().value)), GetParam().text);
}

// The limit is in UTF-8 bytes, not characters: 27 three-byte characters are 81 bytes and refused.
// Reading stops at the first NUL, and bad bytes become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadRegistryTextTest,
    testing::Values(RegistryTextCase{"Unreadable", std::nullopt, std::nullopt},
                    RegistryTextCase{"Empty", "", u""},
                    RegistryTextCase{"Bytes79", std::string(79, 'a'), std::u16string(79, u'a')},
                    RegistryTextCase{"Bytes80", std::string(80, 'a'), std::nullopt},
                    RegistryTextCase{"Bytes500", std::string(500, 'a'), std::nullopt},
                    // 26 three-byte characters and one byte: 79 bytes, 27 characters.
                    // 26 three-byte characters and one byte: 79 bytes.
                    RegistryTextCase{"Multibyte79", Repeat("\xE4\xB8\xAD", 26) + "x",
                                     std::u16string(26, u'\u4E2D') + u"x"},
                    RegistryTextCase{"Multibyte81", Repeat("\xE4\xB8\xAD", 27), std::nullopt},
                    RegistryTextCase{"UpToFirstNul", std::string("ab\0cd", 5), u"ab"},
                    RegistryTextCase{"NotUtf8", "a\xFF" "b", u"a\uFFFDb"}),
    [](const testing::TestParamInfo<RegistryTextCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct ReportCase {
  const char* name;
  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
  std::string response;  // empty: the port refuses the connection
  bool delivered;
};

class SendInstallReportTest : public testing::TestWithParam<ReportCase> {};

// True means the service took the report, and nothing else does.
TEST_P(SendInstallReportTest, TrueOnlyWhenDelivered) {
  const ReportCase& c = GetParam();
  std::optional<SoapStubServer> server;
  std::optional<RefusingPort> refusing;
  unsigned short port;
  if (c.response.empty()) {
    // emplace returns the new object, so one line both builds it and takes its port.
    port = refusing.emplace().Port();
  } else {
    port = server.emplace(c.response).Port();
  }
  const InstallReportSources sources{Text("PC01"), Text("1.0"), Text("Linux")};

  // Calls the sender directly, with no marker store involved.
  EXPECT_EQ(SendInstallReport({"127.0.0.1", port, "http://stats.test/", std::chrono::seconds(1)}, sources),
            c.delivered);
  if (server) {
    EXPECT_EQ(server->Requests().size(), 1u);
  }
}

// Only a parsed answer counts: a 200 whose body is not the expected SOAP reply is as undelivered
// as a fault or a refused connection.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendInstallReportTest,
    testing::Values(ReportCase{"Answered", kOkResponse, true},
                    ReportCase{"Fault", HttpResponse(500, "Internal Server Error", ""), false},
                    ReportCase{"NotFound", HttpResponse(404, "Not Found", ""), false},
                    ReportCase{"BrokenAnswer", HttpResponse(200, "OK", "<x/>"), false},
                    ReportCase{"Refused", "", false}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
