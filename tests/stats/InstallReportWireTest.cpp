// The install report as it goes out on the wire, byte for byte: every build
// (the same table runs under Wine) sends exactly these bytes for the same
// field values, and reads the service's answer with its own XML parser.
#include <gtest/gtest.h>

// Ahead of Asio, which brings in the Windows headers.
#include "core/stats/InstallReport.h"

#include "LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;
using zorbit::stats::InstallReportSources;
using zorbit::stats::SystemTextReader;
using zorbit::test::LoopbackPeer;

// A SOAP 1.1 answer whose AddClientInstallResult is 1. The test only needs SendInstallReport to
// read it and return true.
const std::string kAnswerBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<AddClientInstallResponse xmlns=\"http://stats.zorbit.example/\"><AddClientInstallResult>1"
    "</AddClientInstallResult></AddClientInstallResponse></soap:Body></soap:Envelope>";
// The Content-Length is taken from the body's size, so the header stays correct if the XML text is
// changed.
const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                            std::to_string(kAnswerBody.size()) + "\r\n\r\n" + kAnswerBody;

// Each field source is a callback, and this one returns the same optional on every call.
// std::nullopt stands for a source that finds nothing, which goes out as an xsi:nil element.
SystemTextReader Text(std::optional<std::string> value) {
  return [value] { return value; };
}

// The whole request, with the wrapper's fields after IP.
std::string Request(const char* contentLength, const char* fields) {
  // Content-Length is passed in as text rather than computed, so each case pins the exact byte
  // count of the body it expects. IP is always 0.
  return std::string("POST /LoginService.asmx HTTP/1.1\r\nContent-Length: ") + contentLength +
         "\r\nContent-Type: text/xml; charset=utf-8\r\n"
         "SOAPAction: \"http://stats.zorbit.example/AddClientInstall\"\r\nAccept: text/xml\r\n"
         "Host: 127.0.0.1\r\nUser-Agent: Microsoft-ATL-Native/9.00\r\n\r\n"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
         "<AddClientInstall xmlns=\"http://stats.zorbit.example/\"><IP>0</IP>" +
         fields + "</AddClientInstall></soap:Body></soap:Envelope>";
}

struct WireCase {
  const char* name;
  InstallReportSources sources;
  std::string request;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class InstallReportWireTest : public testing::TestWithParam<WireCase> {};

TEST_P(InstallReportWireTest, SendsTheseBytesAndTakesTheAnswer) {
  LoopbackPeer peer(kAnswer, false);
  EXPECT_TRUE(zorbit::stats::SendInstallReport({"127.0.0.1", peer.Port(), "http://stats.zorbit.example/", 5s},
                                               GetParam().sources));
  // The request the peer recorded must match the case's text byte for byte, headers included.
  EXPECT_EQ(peer.Request(), GetParam().request);
}

// The second case covers escaping: & < > become entity references, the host name's non-ASCII UTF-8
// bytes become hexadecimal character references, and the missing browser version becomes a nil
// element. Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Fields, InstallReportWireTest,
    testing::Values(
        WireCase{"AllFields",
                 {Text("PC01"), Text("11.0.19041.1"), Text("Windows 10 Pro")},
                 Request("457",
                         "<computerName>PC01</computerName><IEedition>11.0.19041.1</IEedition>"
                         "<SysetmInfo>Windows 10 Pro</SysetmInfo>")},
        WireCase{"NonAsciiHostAndNoBrowserVersion",
                 {Text("\xE8\xB4\xA2\xE5\x8A\xA1-PC&1"), Text(std::nullopt), Text("Windows 7 <SP1>")},
                 Request("474",
                         "<computerName>&#x8D22;&#x52A1;-PC&amp;1</computerName><IEedition xsi:nil=\"1\"/>"
                         "<SysetmInfo>Windows 7 &lt;SP1&gt;</SysetmInfo>")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
