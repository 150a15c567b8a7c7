/*
 * Runs CLoginServiceT::AddClientInstall against canned or misbehaving servers. It checks the error
 * kind from GetClientError, the returned HRESULT and the output value. Helpers build SOAP 1.1
 * envelopes, header entries, faults, chunked framing and hostile documents, which the
 * LoginServiceResponseTest table pairs with an expected outcome. Every failing case requires the
 * output to keep the kUntouched sentinel. The stall and endless suites also time the call: a
 * single stalled wait must end after one time-out, and a server that never finishes must be cut
 * off at three.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "SoapStubServer.h"
#include "core/stats/LoginServiceT.h"

namespace {

using zorbit::stats::SoapClientError;
using zorbit::stats::SoapString;
using zorbit::test::HttpResponse;
using zorbit::test::RefusingPort;
using zorbit::test::SoapStubServer;
using Clock = std::chrono::steady_clock;

// The same namespace the Wrapped responses use, so their wrapper matches the call.
constexpr char kNamespace[] = "http://stats.test/ns/";
// Output sentinel: a failing call must leave it as it is, which shows the output was never
// written.
const SoapString kUntouched = u"untouched";

// Declares xsi so that nil attributes inside the body content resolve. Header text goes before
// Body, and ns replaces the SOAP 1.1 envelope namespace for the wrong-version case.
std::string Envelope(const std::string& body, const std::string& header = "",
                     const std::string& ns = "http://schemas.xmlsoap.org/soap/envelope/") {
  return "<soap:Envelope xmlns:soap=\"" + ns +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + header + "<soap:Body>" + body +
         "</soap:Body></soap:Envelope>";
}

// Wraps content in the response element under the test namespace.
std::string Wrapped(const std::string& content) {
  return Envelope("<AddClientInstallResponse xmlns=\"http://stats.test/ns/\">" + content +
                  "</AddClientInstallResponse>");
}

// A 200 OK response carrying body, with the status line and headers built by HttpResponse.
std::string Ok(const std::string& body) { return HttpResponse(200, "OK", body); }

std::string Result(const std::string& text) {
  return "<AddClientInstallResult>" + text + "</AddClientInstallResult>";
}

// Splits the body into 37-byte chunks with hexadecimal sizes. For example, an 80-byte body gives
// chunks of size 25, 25 and 6 in hex, then the final 0 chunk and an empty trailer.
std::string Chunked(const std::string& body) {
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < body.size(); at += 37) {
    const std::string part = body.substr(at, 37);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    response += size + part + "\r\n";
  }
  return response + "0\r\n\r\n";
}

// An empty argument leaves out the soap:mustUnderstand attribute. Any other value is written as
// given.
std::string Header(const std::string& mustUnderstand) {
  return "<soap:Header><h:Trace xmlns:h=\"urn:trace\"" +
         (mustUnderstand.empty() ? std::string() : " soap:mustUnderstand=\"" + mustUnderstand + "\"") +
         "><h:Id>7</h:Id></h:Trace></soap:Header>";
}

// A SOAP 1.1 fault with a code, a string and a detail element. Under status 200 it must fail
// parsing; under 500 it is recorded as a fault.
std::string Fault() {
  return Envelope(
      "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>database is down</faultstring>"
      "<detail><e>1</e></detail></soap:Fault>");
}

// Nested entities, each holding ten references to the one below, so lol9 would expand to 10^9
// copies of lol, about 3 GB. The parser must refuse it rather than expand it.
std::string Bomb() {
  std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    doc += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) doc += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
    doc += "\">";
  }
  return doc + "]>" + Wrapped(Result("&lol9;"));
}

// Puts depth nested empty a elements inside a header entry, in front of a valid body. With 100000
// levels the document must be refused.
std::string DeepHeader(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return Envelope("<R>" + Result("x") + "</R>", "<soap:Header><h:E xmlns:h=\"urn:h\">" + open + close + "</h:E></soap:Header>");
}

struct ResponseCase {
  const char* name;
  friend void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }
  std::string response;
  SoapClientError error;  // None: the call succeeds with `result`
  // The expected output when error is None. It is std::nullopt when the result element is absent
  // or nil.
  SoapString result;
};

// The table's hostile cases end in Receive for the 20 MiB body, the 200 KiB header line, a
// non-HTTP banner and a close without an answer. They end in ParseResponse for the entity bomb,
// deep nesting and plain text.
class LoginServiceResponseTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(LoginServiceResponseTest, Outcome) {
  const ResponseCase& c = GetParam();
  SoapStubServer server(c.response);
  zorbit::stats::CLoginServiceT service({"127.0.0.1", server.Port(), kNamespace, std::chrono::seconds(5)});
  SoapString output = kUntouched;

  // IEedition is nil and the other fields are plain text. The request bytes themselves are checked
  // in LoginServiceRequestTest.
  const zorbit::stats::HRESULT status = service.AddClientInstall(u"0", u"PC01", std::nullopt, u"x", &output);

  EXPECT_EQ(service.GetClientError(), c.error);
  // On success the status must be S_OK with the expected value. On any error the status must fail
  // and the output must stay at the sentinel.
  if (c.error == SoapClientError::None) {
    EXPECT_EQ(status, zorbit::stats::S_OK);
    EXPECT_EQ(output, c.result);
  } else {
    EXPECT_TRUE(zorbit::stats::FAILED(status));
    EXPECT_EQ(output, kUntouched);
  }
  // Every case, good or bad, expects exactly one request, so a failure is not followed by a retry.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The successes show that the result is found by local name in any namespace and under any
// wrapper. Header entries are skipped unless mustUnderstand is 1 or true, and an absent or nil
// result gives nullopt. A fault under 200 is a parse error but under 500 is a Fault, while 404 and
// 302 give HttpStatus. XmlCutHalfWay sends a complete HTTP message with truncated XML, so it fails
// parsing. ConnectionDropsHalfWay truncates the HTTP message itself, so it fails while receiving.
INSTANTIATE_TEST_SUITE_P(
    Responses, LoginServiceResponseTest,
    testing::Values(
        ResponseCase{"Result", Ok(Wrapped(Result("R&amp;D &#x4E2D;\xE6\x96\x87"))), SoapClientError::None,
                     u"R&D \u4E2D\u6587"},
        ResponseCase{"XmlDeclaration", Ok("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Wrapped(Result("d"))),
                     SoapClientError::None, u"d"},
        ResponseCase{"EmptyResult", Ok(Wrapped("<AddClientInstallResult/>")), SoapClientError::None, u""},
        ResponseCase{"NoResult", Ok(Wrapped("")), SoapClientError::None, std::nullopt},
        ResponseCase{"NilResult", Ok(Wrapped("<AddClientInstallResult xsi:nil=\"1\"/>")), SoapClientError::None,
                     std::nullopt},
        ResponseCase{"NilTrueResult", Ok(Wrapped("<AddClientInstallResult xsi:nil=\"true\"></AddClientInstallResult>")),
                     SoapClientError::None, std::nullopt},
        ResponseCase{"ResultMatchedByLocalName",
                     Ok(Wrapped("<r:AddClientInstallResult xmlns:r=\"urn:other\">x</r:AddClientInstallResult>")),
                     SoapClientError::None, u"x"},
        ResponseCase{"WrapperNameNotChecked", Ok(Envelope("<Anything xmlns=\"urn:a\">" + Result("y") + "</Anything>")),
                     SoapClientError::None, u"y"},
        ResponseCase{"HeaderEntrySkipped", Ok(Envelope("<R>" + Result("z") + "</R>", Header(""))),
                     SoapClientError::None, u"z"},
        ResponseCase{"MustUnderstandZero", Ok(Envelope("<R>" + Result("z") + "</R>", Header("0"))),
                     SoapClientError::None, u"z"},
        ResponseCase{"MustUnderstandFalse", Ok(Envelope("<R/>", Header("false"))), SoapClientError::None,
                     std::nullopt},
        ResponseCase{"Chunked", Chunked(Wrapped(Result("chunked result"))), SoapClientError::None,
                     u"chunked result"},
        ResponseCase{"BodyUntilClose",
                     "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Wrapped(Result("eof")),
                     SoapClientError::None, u"eof"},
        ResponseCase{"InterimThenFinal", "HTTP/1.1 100 Continue\r\n\r\n" + Ok(Wrapped(Result("after"))),
                     SoapClientError::None, u"after"},
        ResponseCase{"MustUnderstandOne", Ok(Envelope("<R/>", Header("1"))), SoapClientError::ParseResponse, {}},
        ResponseCase{"MustUnderstandTrue", Ok(Envelope("<R/>", Header("true"))), SoapClientError::ParseResponse, {}},
        ResponseCase{"ExtraElement", Ok(Wrapped(Result("a") + "<Other/>")), SoapClientError::ParseResponse, {}},
        ResponseCase{"SecondResult", Ok(Wrapped(Result("a") + Result("b"))), SoapClientError::ParseResponse, {}},
        ResponseCase{"ResultNameIsCaseSensitive", Ok(Wrapped("<addClientInstallResult>a</addClientInstallResult>")),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"ElementInsideResult", Ok(Wrapped(Result("<b>a</b>"))), SoapClientError::ParseResponse, {}},
        ResponseCase{"NilWithText", Ok(Wrapped("<AddClientInstallResult xsi:nil=\"1\">a</AddClientInstallResult>")),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"Soap12Envelope", Ok(Envelope("<R/>", "", "http://www.w3.org/2003/05/soap-envelope")),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"SecondBodyChild", Ok(Envelope("<R>" + Result("a") + "</R><S/>")),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"SecondBodyChildAfterEmptyWrapper", Ok(Envelope("<R/><R>" + Result("a") + "</R>")),
                     SoapClientError::ParseResponse, {}},
        // Only the envelope's own namespace differs: Body is still SOAP 1.1's.
        ResponseCase{"EnvelopeInOtherNamespace",
                     Ok("<e:Envelope xmlns:e=\"urn:other\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                        "<soap:Body><R>" + Result("a") + "</R></soap:Body></e:Envelope>"),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"EnvelopeInNoNamespace",
                     Ok("<Envelope><soap:Body xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><R>" +
                        Result("a") + "</R></soap:Body></Envelope>"),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"BodyInOtherNamespace",
                     Ok("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                        "<b:Body xmlns:b=\"urn:other\"><R>" + Result("a") + "</R></b:Body></soap:Envelope>"),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"HeaderAfterBody",
                     Ok("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><R>" +
                        Result("a") + "</R></soap:Body><soap:Header/></soap:Envelope>"),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"NoBody",
                     Ok("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"></soap:Envelope>"),
                     SoapClientError::ParseResponse, {}},
        ResponseCase{"EmptySoapBody", Ok(Envelope("")), SoapClientError::ParseResponse, {}},
        ResponseCase{"FaultWithStatus200", Ok(Fault()), SoapClientError::ParseResponse, {}},
        ResponseCase{"Empty200", Ok(""), SoapClientError::EmptyResponse, {}},
        ResponseCase{"Fault500", HttpResponse(500, "Internal Server Error", Fault()), SoapClientError::Fault, {}},
        ResponseCase{"NotFound404", HttpResponse(404, "Not Found", Wrapped(Result("a"))), SoapClientError::HttpStatus,
                     {}},
        ResponseCase{"Redirect302", HttpResponse(302, "Found", ""), SoapClientError::HttpStatus, {}},
        // Hostile or broken responses: refused, quickly, in bounded memory.
        ResponseCase{"NotXml", Ok("this is not xml"), SoapClientError::ParseResponse, {}},
        ResponseCase{"EntityBomb", Ok(Bomb()), SoapClientError::ParseResponse, {}},
        ResponseCase{"DeeplyNested", Ok(DeepHeader(100000)), SoapClientError::ParseResponse, {}},
        ResponseCase{"XmlCutHalfWay", Ok(Wrapped(Result("a")).substr(0, 120)), SoapClientError::ParseResponse, {}},
        ResponseCase{"HugeBody", Ok(std::string(20 * 1024 * 1024, 'x')), SoapClientError::Receive, {}},
        ResponseCase{"HugeHeader", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'h') + "\r\n\r\n",
                     SoapClientError::Receive, {}},
        ResponseCase{"ConnectionDropsHalfWay", Ok(Wrapped(Result("a"))).substr(0, 150), SoapClientError::Receive, {}},
        ResponseCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", SoapClientError::Receive, {}},
        ResponseCase{"ClosedWithoutAnswer", "", SoapClientError::Receive, {}}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// Besides making the call fail, a 500 fault leaves its faultcode, its faultstring and whether a
// detail element was present readable through GetFault.
TEST(LoginServiceFault, FaultIsRecordedAndCallFails) {
  SoapStubServer server(HttpResponse(500, "Internal Server Error", Fault()));
  zorbit::stats::CLoginServiceT service({"127.0.0.1", server.Port(), kNamespace, std::chrono::seconds(5)});
  SoapString output = kUntouched;
  EXPECT_TRUE(zorbit::stats::FAILED(service.AddClientInstall(u"0", u"", u"", u"", &output)));
  EXPECT_EQ(service.GetFault().code, "soap:Server");
  EXPECT_EQ(service.GetFault().string, "database is down");
  EXPECT_TRUE(service.GetFault().hasDetail);
  EXPECT_EQ(output, kUntouched);
}

// A port that refuses the connection gives the Connect error rather than Receive.
TEST(LoginServiceTransport, RefusedConnectionFails) {
  RefusingPort port;
  zorbit::stats::CLoginServiceT service({"127.0.0.1", port.Port(), kNamespace, std::chrono::seconds(5)});
  SoapString output = kUntouched;
  EXPECT_TRUE(zorbit::stats::FAILED(service.AddClientInstall(u"0", u"", u"", u"", &output)));
  EXPECT_EQ(service.GetClientError(), SoapClientError::Connect);
  EXPECT_EQ(output, kUntouched);
}

struct StallCase {
  const char* name;
  friend void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
  std::string sentBeforeStall;
  // A count of zero selects the time-out from ServiceEndpoint::BuiltIn instead of a given one.
  std::chrono::milliseconds timeout;
};

class LoginServiceStallTest : public testing::TestWithParam<StallCase> {};

// The wait ends through the time-out: not before it, and well before a
// second one would have passed several times.
TEST_P(LoginServiceStallTest, FailsAfterOneTimeout) {
  const StallCase& c = GetParam();
  // Each stall case uses the Hold mode, so per the checks below the call has to end through its
  // time-out.
  SoapStubServer server(c.sentBeforeStall, SoapStubServer::AfterResponse::Hold);
  zorbit::stats::ServiceEndpoint endpoint{"127.0.0.1", server.Port(), kNamespace};
  if (c.timeout.count() > 0) {
    endpoint.timeout = c.timeout;
  } else {
    // The built-in bound is asserted at ten seconds, so this case alone takes between ten and
    // thirty seconds.
    endpoint.timeout = zorbit::stats::ServiceEndpoint::BuiltIn().timeout;
    ASSERT_EQ(endpoint.timeout, std::chrono::seconds(10));
  }
  zorbit::stats::CLoginServiceT service(endpoint);
  SoapString output = kUntouched;

  const auto start = Clock::now();
  const zorbit::stats::HRESULT status = service.AddClientInstall(u"0", u"", u"", u"", &output);
  const auto took = Clock::now() - start;

  EXPECT_TRUE(zorbit::stats::FAILED(status));
  EXPECT_EQ(service.GetClientError(), SoapClientError::Receive);
  EXPECT_EQ(output, kUntouched);
  // With a one-second time-out, the call must take at least 1 s and less than 3 s.
  EXPECT_GE(took, endpoint.timeout);
  EXPECT_LT(took, 3 * endpoint.timeout);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, LoginServiceStallTest,
    testing::Values(StallCase{"NeverAnswers", "", std::chrono::seconds(1)},
                    StallCase{"StopsInTheHeaders", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n",
                              std::chrono::seconds(1)},
                    StallCase{"StopsInTheBody", Ok(Wrapped(Result("a"))).substr(0, 150), std::chrono::seconds(1)},
                    // 0: the built-in bound.
                    StallCase{"NeverAnswersBuiltInTimeout", "", std::chrono::milliseconds(0)}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// Servers that never finish a response while keeping every single wait
// short: the whole read is bounded too, at three time-outs.
struct EndlessCase {
  const char* name;
  friend void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }
  std::string response;
  // How the stub carries on after sending response, either Trickle or Repeat in the cases below.
  SoapStubServer::AfterResponse after;
};

class LoginServiceEndlessTest : public testing::TestWithParam<EndlessCase> {};

TEST_P(LoginServiceEndlessTest, IsCutOffAtThreeTimeouts) {
  SoapStubServer server(GetParam().response, GetParam().after);
  const std::chrono::seconds timeout(1);
  zorbit::stats::CLoginServiceT service({"127.0.0.1", server.Port(), kNamespace, timeout});
  SoapString output = kUntouched;

  const auto start = Clock::now();
  EXPECT_TRUE(zorbit::stats::FAILED(service.AddClientInstall(u"0", u"", u"", u"", &output)));
  const auto took = Clock::now() - start;

  EXPECT_EQ(service.GetClientError(), SoapClientError::Receive);
  EXPECT_EQ(output, kUntouched);
  // With the one-second time-out, the call must last at least 3 s, the whole-read bound, and less
  // than 6 s.
  EXPECT_GE(took, 3 * timeout);
  EXPECT_LT(took, 6 * timeout);
}

// TricklingBody promises 100000 body bytes under Trickle. InterimResponsesForEver keeps repeating
// 100 Continue, so the skipping of interim responses shown by InterimThenFinal is bounded as well.
INSTANTIATE_TEST_SUITE_P(
    Servers, LoginServiceEndlessTest,
    testing::Values(EndlessCase{"TricklingBody", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n",
                                SoapStubServer::AfterResponse::Trickle},
                    EndlessCase{"InterimResponsesForEver", "HTTP/1.1 100 Continue\r\n\r\n",
                                SoapStubServer::AfterResponse::Repeat}),
    [](const testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

}  // namespace
