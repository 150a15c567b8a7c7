#include "client/WebUIController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <vector>

#include "client/PortalPage.h"
#include "client/WebBrowser2.h"

#include "support/OffscreenApplication.h"

using namespace zorbit::client;
namespace {

// A browser object that records which handlers its document received.
class RecordingSite : public IDocumentSite {
 public:
  void SetUIHandler(CWebUIController* handler) override { handlers.push_back(handler); }
  std::vector<CWebUIController*> handlers;
};

// The top document and each frame arrive with their own browser object, and
// each of them gets the handler; a null one is passed over.
TEST(CompletedNavigation, EachFrameAndNullObject) {
  CWebUIController controller;
  RecordingSite top, frame;
  for (IDocumentSite* site : std::vector<IDocumentSite*>{&top, &frame, nullptr}) controller.OnNavigateComplete(site);
  EXPECT_EQ(top.handlers, std::vector<CWebUIController*>{&controller});
  EXPECT_EQ(frame.handlers, std::vector<CWebUIController*>{&controller});
}

struct HostInfoCase {
  const char* name;
  int show3DBorder;
  int showScrollBars;
  CHostInfo expected;
};

class HostInfoTest : public testing::TestWithParam<HostInfoCase> {};

TEST_P(HostInfoTest, FollowsTheSettings) {
  const HostInfoCase& c = GetParam();
  CWebUIController controller;
  controller.m_bShow3DBorder = c.show3DBorder;
  controller.m_bShowScrollBars = c.showScrollBars;
  EXPECT_EQ(controller.GetHostInfo(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostInfoTest,
                         testing::Values(HostInfoCase{"BothOff", 0, 0, {true, true, true}},
                                         HostInfoCase{"BothOn", 1, 1, {false, false, true}},
                                         HostInfoCase{"AnyNonZeroIsOn", -5, 2, {false, false, true}},
                                         HostInfoCase{"BorderOffOnly", 0, 1, {true, false, true}},
                                         HostInfoCase{"ScrollBarsOffOnly", 1, 0, {false, true, true}}),
                         [](const testing::TestParamInfo<HostInfoCase>& info) {
                           return std::string(info.param.name);
                         });

// The controller with a real browser and page, on the offscreen platform.
class BrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { zorbit::test::EnsureOffscreenApplication(); }

  // False when the signal did not come within 30 s.
  template <typename Sender, typename Signal>
  static bool WaitFor(Sender* sender, Signal signal) {
    QEventLoop loop;
    bool came = false;
    QObject::connect(sender, signal, &loop, [&] {
      came = true;
      loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
    loop.exec();
    return came;
  }

  static bool HasBorderlessFramesScript(CPortalPage& page) {
    return !page.scripts().find(QStringLiteral("zorbit-host-flags")).isEmpty();
  }
};

TEST_F(BrowserTest, HearsOnlyTheBrowserItIsConnectedTo) {
  CWebBrowser2 first, second;
  RecordingSite site;
  {
    CWebUIController controller;
    controller.SetWebBrowser(&first);
    EXPECT_EQ(first.Customisation(), &controller);
    emit first.navigateComplete(&site);
    EXPECT_EQ(site.handlers.size(), 1u);

    controller.SetWebBrowser(&second);
    EXPECT_EQ(first.Customisation(), nullptr);
    emit first.navigateComplete(&site);
    EXPECT_EQ(site.handlers.size(), 1u);
    emit second.navigateComplete(&site);
    EXPECT_EQ(site.handlers.size(), 2u);

    controller.SetWebBrowser(nullptr);
    emit second.navigateComplete(&site);
    EXPECT_EQ(site.handlers.size(), 2u);
    controller.SetWebBrowser(&second);
  }
  // A controller that is gone is never called.
  EXPECT_EQ(second.Customisation(), nullptr);
  emit second.navigateComplete(&site);
  EXPECT_EQ(site.handlers.size(), 2u);
}

struct HostSettingsCase {
  const char* name;
  int show3DBorder;
  int showScrollBars;
};

class HostSettingsTest : public BrowserTest, public testing::WithParamInterface<HostSettingsCase> {};

// A completed navigation makes the page's settings and scripts what the host
// asks for.
TEST_P(HostSettingsTest, CompletedNavigationAppliesThemToThePage) {
  const HostSettingsCase& c = GetParam();
  CWebUIController controller;
  controller.m_bShow3DBorder = c.show3DBorder;
  controller.m_bShowScrollBars = c.showScrollBars;
  CWebBrowser2 browser;
  CPortalPage& page = *browser.Page();
  // The page starts the other way round, so each setting must be applied.
  page.settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !c.showScrollBars);
  controller.SetWebBrowser(&browser);
  emit browser.navigateComplete(&page);
  EXPECT_EQ(page.UIHandler(), &controller);
  EXPECT_EQ(page.settings()->testAttribute(QWebEngineSettings::ShowScrollBars), c.showScrollBars != 0);
  EXPECT_EQ(HasBorderlessFramesScript(page), c.show3DBorder == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSettingsTest,
                         testing::Values(HostSettingsCase{"BothOff", 0, 0}, HostSettingsCase{"BothOn", 1, 1},
                                         HostSettingsCase{"BorderOffOnly", 0, 1},
                                         HostSettingsCase{"ScrollBarsOffOnly", 1, 0}),
                         [](const testing::TestParamInfo<HostSettingsCase>& info) {
                           return std::string(info.param.name);
                         });

// A document that finished loading takes the handler through the browser's
// own event, and until the host window shows no script runs in it.
TEST_F(BrowserTest, LoadedDocumentTakesTheHandler) {
  CWebUIController controller;
  controller.m_bShow3DBorder = 0;
  QWidget host;
  auto* browser = new CWebBrowser2(&host);
  controller.SetWebBrowser(browser);

  ASSERT_TRUE(browser->Navigate(QStringLiteral("data:text/html,<p>portal</p>")));
  // Before any document: the host flags already hold, scripts wait.
  EXPECT_TRUE(HasBorderlessFramesScript(*browser->Page()));
  EXPECT_FALSE(browser->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
  EXPECT_TRUE(WaitFor(browser, &CWebBrowser2::navigateComplete));
  EXPECT_EQ(browser->Page()->UIHandler(), &controller);

  host.show();
  EXPECT_TRUE(browser->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

// A right click reaches the document (its own contextmenu event fires) but
// the engine's menu never shows once the handler is in.
TEST_F(BrowserTest, PageGetsNoContextMenu) {
  CWebUIController controller;
  CWebBrowser2 browser;
  controller.SetWebBrowser(&browser);
  browser.resize(200, 200);
  ASSERT_TRUE(browser.Navigate(QStringLiteral(
      "data:text/html,<body style='height:100%'><script>"
      "addEventListener('contextmenu',function(){document.title='asked'});</script>page</body>")));
  ASSERT_TRUE(WaitFor(&browser, &CWebBrowser2::navigateComplete));
  // Shown, the window gets the document again, now with its script.
  browser.show();
  ASSERT_TRUE(WaitFor(&browser, &CWebBrowser2::navigateComplete));
  ASSERT_EQ(browser.Page()->UIHandler(), &controller);

  QWidget* input = browser.focusProxy();
  ASSERT_NE(input, nullptr);
  const QPointF at(50, 50);
  QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, at, input->mapToGlobal(at), Qt::RightButton, Qt::NoButton, {});
  QApplication::sendEvent(input, &press);
  QApplication::sendEvent(input, &release);
  while (browser.title() != QStringLiteral("asked") && WaitFor(&browser, &QWebEngineView::titleChanged)) {
  }
  ASSERT_EQ(browser.title(), QStringLiteral("asked"));
  // The menu request follows the document's event; give it time to arrive.
  QEventLoop settle;
  QTimer::singleShot(std::chrono::seconds(2), &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(browser.findChildren<QMenu*>().isEmpty());
}

}  // namespace
