#include "client/WebUIController.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zorbit::client;

namespace {

// A browser object that records which handlers its document received.
class RecordingSite : public IDocumentSite {
 public:
  void SetUIHandler(CWebUIController* handler) override { handlers.push_back(handler); }
  std::vector<CWebUIController*> handlers;
};

// A browser that records the event connection.
class RecordingBrowser : public IWebBrowser2 {
 public:
  HRESULT Advise(CWebUIController* sink, std::uint32_t* cookie) override {
    sinks.push_back(sink);
    *cookie = nextCookie++;
    return adviseResult;
  }
  HRESULT Unadvise(std::uint32_t cookie) override {
    unadvised.push_back(cookie);
    return S_OK;
  }
  std::vector<CWebUIController*> sinks;
  std::vector<std::uint32_t> unadvised;
  std::uint32_t nextCookie = 7;
  HRESULT adviseResult = S_OK;
};

CDispParams NavigateComplete(std::uint16_t browserType, IDocumentSite* site) {
  return CDispParams{{CEventArgument{static_cast<std::uint16_t>(VT_VARIANT | VT_BYREF), nullptr},
                      CEventArgument{browserType, site}}};
}

struct InvokeCase {
  const char* name;
  int dispId;
  bool nullParams;
  std::size_t argumentCount;  // of a NavigateComplete2 argument list, cut to this size
  std::uint16_t browserType;
  HRESULT expected;
  bool installs;
};

class CompletedNavigationTest : public testing::TestWithParam<InvokeCase> {};

TEST_P(CompletedNavigationTest, FollowsTheEventRules) {
  const InvokeCase& c = GetParam();
  CWebUIController controller;
  RecordingSite site;
  CDispParams params = NavigateComplete(c.browserType, &site);
  params.rgvarg.resize(c.argumentCount);
  EXPECT_EQ(controller.Invoke(c.dispId, c.nullParams ? nullptr : &params), c.expected);
  EXPECT_EQ(site.handlers.size(), c.installs ? 1u : 0u);
  if (c.installs) {
    EXPECT_EQ(site.handlers[0], &controller);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompletedNavigationTest,
    testing::Values(InvokeCase{"InstallsOnTheCompletedDocument", 252, false, 2, VT_DISPATCH, S_OK, true},
                    InvokeCase{"ExtraArgumentsAreFine", 252, false, 3, VT_DISPATCH, S_OK, true},
                    InvokeCase{"NullParamsRefusedForAnyEvent", 250, true, 2, VT_DISPATCH, E_INVALIDARG, false},
                    InvokeCase{"NullParamsRefused", 252, true, 2, VT_DISPATCH, E_INVALIDARG, false},
                    InvokeCase{"OtherEventsIgnored", 259, false, 2, VT_DISPATCH, S_OK, false},
                    InvokeCase{"OtherEventsIgnoredWithoutArguments", 250, false, 0, VT_DISPATCH, S_OK, false},
                    InvokeCase{"TooFewArguments", 252, false, 1, VT_DISPATCH, E_INVALIDARG, false},
                    InvokeCase{"BrowserByReferenceRefused", 252, false, 2,
                               static_cast<std::uint16_t>(VT_DISPATCH | VT_BYREF), E_INVALIDARG, false},
                    InvokeCase{"BrowserOfWrongTypeRefused", 252, false, 2, VT_BSTR, E_INVALIDARG, false}),
    [](const testing::TestParamInfo<InvokeCase>& info) { return std::string(info.param.name); });

// The top document and each frame arrive with their own browser object, and
// each of them gets the handler; a null one is passed over.
TEST(CompletedNavigation, EachFrameAndNullObject) {
  CWebUIController controller;
  RecordingSite top, frame;
  for (IDocumentSite* site : std::vector<IDocumentSite*>{&top, &frame, nullptr}) {
    const CDispParams params = NavigateComplete(VT_DISPATCH, site);
    EXPECT_EQ(controller.Invoke(DISPID_NAVIGATECOMPLETE2, &params), S_OK);
  }
  EXPECT_EQ(top.handlers.size(), 1u);
  EXPECT_EQ(frame.handlers.size(), 1u);
}

struct HostInfoCase {
  const char* name;
  int show3DBorder;
  int showScrollBars;
  std::uint32_t before;
  std::uint32_t after;
};

class HostInfoTest : public testing::TestWithParam<HostInfoCase> {};

TEST_P(HostInfoTest, AddsFlagsKeepingEarlierBits) {
  const HostInfoCase& c = GetParam();
  CWebUIController controller;
  controller.m_bShow3DBorder = c.show3DBorder;
  controller.m_bShowScrollBars = c.showScrollBars;
  CDocHostUIInfo info{c.before, 3};
  EXPECT_EQ(controller.GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, c.after);
  EXPECT_EQ(info.dwDoubleClick, 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostInfoTest,
                         testing::Values(HostInfoCase{"BothOff", 0, 0, 0, 0x1C},
                                         HostInfoCase{"BothOn", 1, 1, 0, 0x10},
                                         HostInfoCase{"AnyNonZeroIsOn", -5, 2, 0, 0x10},
                                         HostInfoCase{"BorderOffOnly", 0, 1, 0, 0x14},
                                         HostInfoCase{"ScrollBarsOffOnly", 1, 0, 0, 0x18},
                                         HostInfoCase{"EarlierBitsKept", 0, 0, 0x40000003, 0x4000001F},
                                         HostInfoCase{"BitAlreadySetStays", 1, 1, 0x8, 0x18}),
                         [](const testing::TestParamInfo<HostInfoCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HostInfo, NullRecordIsFine) {
  CWebUIController controller;
  EXPECT_EQ(controller.GetHostInfo(nullptr), S_OK);
}

TEST(UIHandler, ContextMenuIsHandled) {
  const CWebUIController controller;
  EXPECT_EQ(controller.ShowContextMenu(), S_OK);
}

TEST(SetWebBrowser, ConnectsAndMovesTheConnection) {
  RecordingBrowser first, second;
  {
    CWebUIController controller;
    EXPECT_EQ(controller.SetWebBrowser(&first), S_OK);
    ASSERT_EQ(first.sinks.size(), 1u);
    EXPECT_EQ(first.sinks[0], &controller);

    second.adviseResult = E_NOTIMPL;
    EXPECT_EQ(controller.SetWebBrowser(&second), E_NOTIMPL);  // the connect result
    EXPECT_EQ(first.unadvised, std::vector<std::uint32_t>{7});
    EXPECT_EQ(second.sinks.size(), 1u);

    EXPECT_EQ(controller.SetWebBrowser(nullptr), S_OK);
    EXPECT_EQ(second.unadvised, std::vector<std::uint32_t>{7});
    EXPECT_EQ(controller.SetWebBrowser(nullptr), S_OK);
  }
  EXPECT_EQ(second.unadvised.size(), 1u);
}

// A controller going away disconnects, so the browser never calls a sink
// that is gone.
TEST(SetWebBrowser, DestructionDisconnects) {
  RecordingBrowser browser;
  { CWebUIController controller; controller.SetWebBrowser(&browser); }
  EXPECT_EQ(browser.unadvised, std::vector<std::uint32_t>{7});
}

}  // namespace
