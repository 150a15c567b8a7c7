/*
 * Checks the pure helpers behind portal recovery. IsEngineLevelFailure decides which loads get the
 * client's own unreachable page, and RetryDelay gives the wait before the next attempt.
 * IsBlankDocument tells an empty answer from a real page. UnreachablePageHtml builds the own page
 * in the skin's colours.
 */
#include "client/PortalRecovery.h"

#include <gtest/gtest.h>

using namespace zorbit::client;
using zorbit::skin::CSkinObject;
using Info = QWebEngineLoadingInfo;

namespace {

// One load as the engine reports it; ownPage holds the expected answer.
struct FailureCase {
  const char* name;
  Info::LoadStatus status;
  Info::ErrorDomain domain;
  int code;
  bool isErrorPage;
  bool ownPage;
};

class EngineLevelFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(EngineLevelFailureTest, OnlyLoadsNoServerAnsweredGetTheOwnPage) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(IsEngineLevelFailure(c.status, c.domain, c.code, c.isErrorPage), c.ownPage);
}

// Only failed loads count. Failures in the connection, DNS, certificate, HTTP error and internal
// domains do, except the internal case named CutShortByAnotherLoad. A failure in the HTTP status
// domain means a server answered, so its page stays, unless the engine shows its own error page
// for that status.
INSTANTIATE_TEST_SUITE_P(
    Loads, EngineLevelFailureTest,
    testing::Values(
        FailureCase{"Loaded", Info::LoadSucceededStatus, Info::HttpStatusCodeDomain, 200, false, false},
        FailureCase{"Started", Info::LoadStartedStatus, Info::NoErrorDomain, 0, false, false},
        FailureCase{"Stopped", Info::LoadStoppedStatus, Info::NoErrorDomain, 0, false, false},
        FailureCase{"Refused", Info::LoadFailedStatus, Info::ConnectionErrorDomain, -102, false, true},
        FailureCase{"TimedOut", Info::LoadFailedStatus, Info::ConnectionErrorDomain, -118, false, true},
        FailureCase{"NoInternet", Info::LoadFailedStatus, Info::ConnectionErrorDomain, -106, false, true},
        FailureCase{"NameNotResolved", Info::LoadFailedStatus, Info::DnsErrorDomain, -105, false, true},
        FailureCase{"BadCertificate", Info::LoadFailedStatus, Info::CertificateErrorDomain, -202, false, true},
        FailureCase{"EmptyResponse", Info::LoadFailedStatus, Info::HttpErrorDomain, -324, false, true},
        FailureCase{"EngineError", Info::LoadFailedStatus, Info::InternalErrorDomain, -2, false, true},
        FailureCase{"CutShortByAnotherLoad", Info::LoadFailedStatus, Info::InternalErrorDomain, -3, false, false},
        FailureCase{"ServerPageWithNotFound", Info::LoadFailedStatus, Info::HttpStatusCodeDomain, 404, false, false},
        FailureCase{"ServerPageWithServerError", Info::LoadFailedStatus, Info::HttpStatusCodeDomain, 500, false,
                    false},
        FailureCase{"EngineErrorPageForAStatus", Info::LoadFailedStatus, Info::HttpStatusCodeDomain, 404, true,
                    true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(RetryDelay, GrowsFromSecondsToAMinute) {
  const struct {
    int failures;
    int seconds;
  } cases[] = {{0, 2}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 60}, {7, 60}, {1000, 60}};
  for (const auto& c : cases)
    EXPECT_EQ(RetryDelay(c.failures), std::chrono::seconds(c.seconds)) << c.failures << " failures";
}

TEST(IsBlankDocument, TellsAnEmptyAnswerFromAPage) {
  const struct {
    const char* html;
    bool blank;
  } cases[] = {
      {"<html><head></head><body></body></html>", true},
      {"<html><head><title>x</title><style>p{}</style></head><body>\n &nbsp; </body></html>", true},
      {"<html><head></head><body><pre style=\"word-wrap: break-word\"></pre></body></html>", true},
      {"<html><body><script>var a = 'text';</script></body></html>", true},
      {"<html><head></head><body>Not Found</body></html>", false},
      {"<html><body><pre>error 500</pre></body></html>", false},
      {"<html><body><img src=\"/down.png\"></body></html>", false},
      {"<html><body><IFRAME src=\"/x\"></IFRAME></body></html>", false},
      {"<html><body><div><input type=button></div></body></html>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBlankDocument(QString::fromUtf8(c.html)), c.blank) << c.html;
}

// Chinese, titled with the marker, in the skin's caption colours.
TEST(UnreachablePageHtml, IsChineseInTheSkinsColours) {
  // The colours differ from the defaults, so finding them in the output shows they came from this
  // skin.
  CSkinObject skin;
  skin.captionColor = {0x1f, 0x5f, 0xa8};
  skin.captionTextColor = {0xff, 0xff, 0xfe};
  skin.borderColor = {0x17, 0x4a, 0x85};
  const QString html = UnreachablePageHtml(skin);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(kUnreachableTitle))));
  EXPECT_TRUE(html.contains(QStringLiteral("lang=\"zh-CN\"")));
  EXPECT_TRUE(html.contains(QString::fromUtf8("无法连接")));
  EXPECT_TRUE(html.contains(QString::fromUtf8("自动重试")));
  EXPECT_TRUE(html.contains(QStringLiteral("background:#1f5fa8")));
  EXPECT_TRUE(html.contains(QStringLiteral("color:#fffffe")));
  // The border colour appears somewhere in the page; where it appears is not checked.
  EXPECT_TRUE(html.contains(QStringLiteral("#174a85")));
  // The own page must not itself count as blank.
  EXPECT_FALSE(IsBlankDocument(html));
  // A page built from the plain skin lacks the custom caption colour.
  EXPECT_FALSE(UnreachablePageHtml(CSkinObject::Plain()).contains(QStringLiteral("#1f5fa8")));
}

}  // namespace
