/*
 * Checks the exact bytes CLoginServiceT::AddClientInstall sends for given field values, and checks
 * that a missing output place or unusable settings send nothing. Each test starts a SoapStubServer
 * that answers kOkResponse and records the raw requests. The parameterized test compares the
 * single recorded request with the text built by ExpectedBody and ExpectedRequest. It then checks
 * the Content-Length header and the all-ASCII bytes separately. The cases cover nil versus empty
 * values, markup escaping, control and non-BMP characters, and cutting a value at its first NUL.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SoapStubServer.h"
#include "core/stats/LoginServiceT.h"

namespace {

using zorbit::stats::SoapString;
using zorbit::test::HttpResponse;
using zorbit::test::SoapStubServer;

// Serves both as the wrapper's xmlns and as the SOAPAction prefix. Its trailing slash means
// AddClientInstall is appended with no separator.
constexpr char kNamespace[] = "http://stats.test/ns/";
const std::string kOkResponse = HttpResponse(
    200, "OK",
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<AddClientInstallResponse xmlns=\"http://stats.test/ns/\"><AddClientInstallResult>ok"
    "</AddClientInstallResult></AddClientInstallResponse></soap:Body></soap:Envelope>");

// Declares xsi because nil values are written as xsi:nil attributes inside the wrapper content.
std::string ExpectedBody(const std::string& wrapperContent) {
  return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
         "<AddClientInstall xmlns=\"http://stats.test/ns/\">" +
         wrapperContent + "</AddClientInstall></soap:Body></soap:Envelope>";
}

// Content-Length is body.size() in bytes, which equals the character count only because every
// expected body is ASCII.
std::string ExpectedRequest(const std::string& body) {
  return "POST /LoginService.asmx HTTP/1.1\r\n"
         "Content-Length: " +
         std::to_string(body.size()) +
         "\r\n"
         "Content-Type: text/xml; charset=utf-8\r\n"
         "SOAPAction: \"http://stats.test/ns/AddClientInstall\"\r\n"
         "Accept: text/xml\r\n"
         "Host: 127.0.0.1\r\n"
         "User-Agent: Microsoft-ATL-Native/9.00\r\n"
         "\r\n" +
         body;
}

struct RequestCase {
  const char* name;
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
  // std::nullopt is written as a self-closing xsi:nil element, while u"" gives an empty start and
  // end tag pair, as EmptyIsNotNil shows.
  SoapString IP, computerName, IEedition, SysetmInfo;
  std::string wrapperContent;
};

class LoginServiceRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(LoginServiceRequestTest, WritesExactlyTheseBytes) {
  const RequestCase& c = GetParam();
  SoapStubServer server(kOkResponse);
  zorbit::stats::CLoginServiceT service({"127.0.0.1", server.Port(), kNamespace, std::chrono::seconds(5)});
  SoapString result;

  // ASSERT stops the test here, so the byte checks below never run on a failed call.
  ASSERT_EQ(service.AddClientInstall(c.IP, c.computerName, c.IEedition, c.SysetmInfo, &result), zorbit::stats::S_OK);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& raw = requests[0];
  EXPECT_EQ(raw, ExpectedRequest(ExpectedBody(c.wrapperContent)));
  // Independently of the expected text: the length header counts exactly
  // the bytes after the empty line, all of them ASCII.
  const size_t bodyStart = raw.find("\r\n\r\n") + 4;
  // bodyStart points just past the first empty line, so raw.size() - bodyStart is the body length
  // actually sent.
  EXPECT_NE(raw.find("\r\nContent-Length: " + std::to_string(raw.size() - bodyStart) + "\r\n"), std::string::npos);
  // The cast to unsigned char matters: with a signed char, bytes from 0x80 up would be negative
  // and pass the <= 0x7F test.
  EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char b) { return static_cast<unsigned char>(b) <= 0x7F; }));
  EXPECT_EQ(result, SoapString(u"ok"));
}

// In ControlsAndWideCharacters, tab, CR, LF and DEL become four-digit references, and the
// surrogate pair for U+1F600 becomes one six-digit reference. UpToFirstNul builds its string with
// an explicit length of 9, so the NUL and the text after it really reach the call, yet only PC is
// sent.
INSTANTIATE_TEST_SUITE_P(
    Wire, LoginServiceRequestTest,
    testing::Values(
        RequestCase{"Example", u"0", u"PC01", std::nullopt, u"Windows XP",
                    "<IP>0</IP><computerName>PC01</computerName><IEedition xsi:nil=\"1\"/>"
                    "<SysetmInfo>Windows XP</SysetmInfo>"},
        RequestCase{"EmptyIsNotNil", u"0", u"", u"108.0", std::nullopt,
                    "<IP>0</IP><computerName></computerName><IEedition>108.0</IEedition>"
                    "<SysetmInfo xsi:nil=\"1\"/>"},
        RequestCase{"AllNil", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    "<IP xsi:nil=\"1\"/><computerName xsi:nil=\"1\"/><IEedition xsi:nil=\"1\"/>"
                    "<SysetmInfo xsi:nil=\"1\"/>"},
        RequestCase{"MarkupEscaped", u"0", u"R&D <1>", u"say \"hi\" it's", u"a>b",
                    "<IP>0</IP><computerName>R&amp;D &lt;1&gt;</computerName>"
                    "<IEedition>say \"hi\" it's</IEedition><SysetmInfo>a&gt;b</SysetmInfo>"},
        RequestCase{"ControlsAndWideCharacters", u"0", u"a\tb\r\n\x7F", u"\u4E2D\u6587", u"\U0001F600!",
                    "<IP>0</IP><computerName>a&#x0009;b&#x000D;&#x000A;&#x007F;</computerName>"
                    "<IEedition>&#x4E2D;&#x6587;</IEedition><SysetmInfo>&#x01F600;!</SysetmInfo>"},
        RequestCase{"UpToFirstNul", u"0", std::u16string(u"PC\0hidden", 9), u"\u00E9", u"~ ",
                    "<IP>0</IP><computerName>PC</computerName><IEedition>&#x00E9;</IEedition>"
                    "<SysetmInfo>~ </SysetmInfo>"}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// Without a place for the result, the call fails and the server records no request.
TEST(LoginServiceRequest, NoOutputPlaceSendsNothing) {
  SoapStubServer server(kOkResponse);
  zorbit::stats::CLoginServiceT service({"127.0.0.1", server.Port(), kNamespace, std::chrono::seconds(5)});
  EXPECT_TRUE(zorbit::stats::FAILED(service.AddClientInstall(u"0", u"", u"", u"", nullptr)));
  EXPECT_TRUE(server.Requests().empty());
}

TEST(LoginServiceRequest, SettingsThatWouldBreakTheMessageSendNothing) {
  SoapStubServer server(kOkResponse);
  // Each pass carries one setting that would break the message: a namespace holding a quote and
  // markup, or a host holding CR LF plus an extra header line.
  for (const auto& [host, ns] : {std::pair{"127.0.0.1", "http://x/\"><evil/>"},
                                 std::pair{"127.0.0.1\r\nX-Injected: 1", "http://x/"}}) {
    zorbit::stats::CLoginServiceT service({host, server.Port(), ns, std::chrono::seconds(5)});
    SoapString result = u"untouched";
    EXPECT_TRUE(zorbit::stats::FAILED(service.AddClientInstall(u"0", u"", u"", u"", &result))) << host << ns;
    // Both are rejected while the request is being built, and result keeps its sentinel value.
    EXPECT_EQ(service.GetClientError(), zorbit::stats::SoapClientError::GenerateRequest);
    EXPECT_EQ(result, SoapString(u"untouched"));
  }
  // One server serves both passes, so an empty list shows that neither pass sent anything.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
