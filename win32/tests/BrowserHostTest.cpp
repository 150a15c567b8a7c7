// The portal browser's COM objects, called as the WebBrowser control calls
// them: identity and reference counts, the host flags, the context menu,
// the events of the top document and of frames; and the page policy.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <string>
#include <vector>

#include "win32/client/browser/BrowserEvents.h"
#include "win32/client/browser/BrowserSite.h"
#include "win32/client/browser/WebUIController.h"

namespace {
using Portal = CWebUIController::Portal;

// Reads the reference count without changing it: AddRef raises it by one and Release lowers it
// back, returning the count left afterwards, e.g. 1 for a site only the fixture holds.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Returns the IUnknown pointer that COM identity is compared by, releasing the reference the query
// took so the count stays as it was; the caller still holds the object, so the pointer remains
// usable for comparison.
IUnknown* Identity(IUnknown* object) {
  IUnknown* identity = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  if (identity) identity->Release();
  return identity;
}

// A browser object as the events name it: only its identity matters here.
class FakeBrowser final : public IDispatch {
 public:
  // Answers only IUnknown and IDispatch, both with this same pointer, and clears the out-pointer
  // when it refuses.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  // The count never frees anything, since the fakes live inside the fixture; it only tallies
  // AddRef against Release.
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_count; }
  STDMETHODIMP_(ULONG) Release() override { return --m_count; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Starting at 1, a final value of 1 shows every AddRef the code under test made on this object
  // was matched by a Release.
  ULONG m_count = 1;
};

// Each test gets a fresh site over the fixture's controller, holding one reference; TearDown's
// Release must return 0, so any reference a test leaves unbalanced fails it.
struct SiteFixture : testing::Test {
  CWebUIController controller;
  CBrowserSite* site = new CBrowserSite(nullptr, controller);
  void TearDown() override {
    if (site) {
      EXPECT_EQ(site->Release(), 0u);
    }
  }
  // This base pointer is the one later queries for IDocHostUIHandler must hand back exactly.
  IDocHostUIHandler* Handler() { return static_cast<IDocHostUIHandler*>(site); }
};
}  // namespace

TEST_F(SiteFixture, AnswersEachSiteInterfaceWithOneIdentityAndCountsReferences) {
  const struct {
    const char* name;
    const IID& iid;
  } known[] = {
      {"IUnknown", IID_IUnknown},
      {"IOleClientSite", IID_IOleClientSite},
      {"IOleWindow", IID_IOleWindow},
      {"IOleInPlaceSite", IID_IOleInPlaceSite},
      {"IOleInPlaceUIWindow", IID_IOleInPlaceUIWindow},
      {"IOleInPlaceFrame", IID_IOleInPlaceFrame},
      {"IDocHostUIHandler", IID_IDocHostUIHandler},
  };
  // Every interface shares one count, so all counts below are read through this identity.
  IUnknown* const identity = Identity(Handler());
  ASSERT_NE(identity, nullptr);
  std::vector<IUnknown*> held;
  for (const auto& row : known) {
    SCOPED_TRACE(row.name);
    void* pointer = nullptr;
    ASSERT_EQ(site->QueryInterface(row.iid, &pointer), S_OK);
    ASSERT_NE(pointer, nullptr);
    auto* unknown = static_cast<IUnknown*>(pointer);
    held.push_back(unknown);
    // Each successful query adds exactly one reference to the shared count: after the third
    // interface, 1 for the fixture plus 3 held gives 4.
    EXPECT_EQ(CountOf(identity), 1u + held.size());
    // From every interface back to IUnknown: the same object, and every
    // other interface is reachable from it.
    EXPECT_EQ(Identity(unknown), identity);
    // Every interface, queried from every other, must answer S_OK; each such reference is released
    // at once so the expected count above stays exact.
    for (const auto& other : known) {
      void* again = nullptr;
      EXPECT_EQ(unknown->QueryInterface(other.iid, &again), S_OK) << other.name;
      if (again) static_cast<IUnknown*>(again)->Release();
    }
  }
  // Each pointer is the same for every query of its interface.
  void* handler = nullptr;
  site->QueryInterface(IID_IDocHostUIHandler, &handler);
  EXPECT_EQ(handler, Handler());
  static_cast<IUnknown*>(handler)->Release();

  const struct {
    const char* name;
    const IID& iid;
  } unknown[] = {{"IDispatch", IID_IDispatch},
                 {"IOleContainer", IID_IOleContainer},
                 {"IOleInPlaceSiteEx", IID_IOleInPlaceSiteEx},
                 {"DWebBrowserEvents2", DIID_DWebBrowserEvents2}};
  for (const auto& row : unknown) {
    // The out-pointer starts non-null so the test sees a refused query clear it.
    void* pointer = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(row.iid, &pointer), E_NOINTERFACE) << row.name;
    EXPECT_EQ(pointer, nullptr) << row.name;
  }
  // The refused queries took no reference.
  EXPECT_EQ(CountOf(identity), 1u + held.size());
  // Released in reverse order of acquisition; afterwards only the fixture's reference remains.
  for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
  EXPECT_EQ(CountOf(identity), 1u);
}

TEST_F(SiteFixture, WindowContextHandsOutTheFrameWithItsOwnReference) {
  // This rectangle is what GetWindowContext reports as both position and clip.
  site->SetRect({0, 0, 300, 200});
  IOleInPlaceFrame* frame = nullptr;
  // Preset non-null so that its clearing is observed: the site offers no separate document window.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO info{};
  ASSERT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(site));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(position.right, 300);
  EXPECT_EQ(clip.bottom, 200);
  EXPECT_EQ(info.cb, sizeof info);
  // The frame pointer carries one reference for the caller, so the count is 2 until that pointer
  // is released.
  EXPECT_EQ(CountOf(static_cast<IOleClientSite*>(site)), 2u);
  frame->Release();
  EXPECT_EQ(CountOf(static_cast<IOleClientSite*>(site)), 1u);
}

TEST_F(SiteFixture, GetHostInfoAddsTheHostFlagsAndKeepsTheBrowsersOwn) {
  // Each row holds the controller's two settings, the flags the browser set beforehand and the
  // flags expected back; bits are only ever added: 0x10 always, 0x4 when the border setting is
  // FALSE, 0x8 when the scroll-bar setting is FALSE, e.g. FALSE/TRUE from 0 gives 0x10 | 0x4 =
  // 0x14.
  const struct {
    BOOL show3DBorder, showScrollBars;
    DWORD before, after;
  } rows[] = {
      {FALSE, FALSE, 0x0, 0x1C},      // the window's settings
      {TRUE, TRUE, 0x0, 0x10},        // the defaults
      {FALSE, TRUE, 0x0, 0x14},       {TRUE, FALSE, 0x0, 0x18},
      {2, -1, 0x0, 0x10},             // any non-zero value counts as TRUE
      {FALSE, FALSE, 0x40000, 0x4001C},  // the browser's flags stay
      {TRUE, TRUE, 0x0C, 0x1C},       // set before: not taken away
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.show3DBorder << "/" << row.showScrollBars << " from " << row.before);
    controller.m_bShow3DBorder = row.show3DBorder;
    controller.m_bShowScrollBars = row.showScrollBars;
    // The size field is filled by brace initialization, as the browser fills it before the call.
    DOCHOSTUIINFO info{sizeof info};
    info.dwFlags = row.before;
    // A non-default double-click value, so any write to that field would show.
    info.dwDoubleClick = DOCHOSTUIDBLCLK_SHOWPROPERTIES;
    EXPECT_EQ(Handler()->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, row.after);
    // Nothing else in the record is touched.
    EXPECT_EQ(info.cbSize, sizeof info);
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_SHOWPROPERTIES));
    EXPECT_EQ(info.pchHostCss, nullptr);
    EXPECT_EQ(info.pchHostNS, nullptr);
  }
  // A null record is accepted and answered with S_OK.
  EXPECT_EQ(Handler()->GetHostInfo(nullptr), S_OK);
}

TEST_F(SiteFixture, NoContextMenuShowsForAnyKindOfMenu) {
  const DWORD menus[] = {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE,      CONTEXT_MENU_CONTROL, CONTEXT_MENU_TABLE,
                         CONTEXT_MENU_TEXTSELECT, CONTEXT_MENU_ANCHOR,  CONTEXT_MENU_UNKNOWN, CONTEXT_MENU_IMGDYNSRC,
                         CONTEXT_MENU_DEBUG,   CONTEXT_MENU_VSCROLL,    CONTEXT_MENU_HSCROLL, CONTEXT_MENU_MEDIA,
                         0x1234};
  POINT at{10, 10};
  // S_OK tells the control the host has dealt with the menu, so it shows none; the list covers the
  // standard menu kinds and an unknown id, 0x1234.
  for (DWORD id : menus) EXPECT_EQ(Handler()->ShowContextMenu(id, &at, nullptr, nullptr), S_OK) << "menu " << id;
}

TEST_F(SiteFixture, LeavesEverythingElseToTheBrowser) {
  IDocHostUIHandler* handler = Handler();
  MSG message{};
  // These out-pointers start non-null so the test sees each method clear them.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
  LPOLESTR key = reinterpret_cast<LPOLESTR>(1);
  LPWSTR translated = reinterpret_cast<LPWSTR>(1);
  IDataObject* filtered = reinterpret_cast<IDataObject*>(1);
  wchar_t url[] = L"http://127.0.0.1/";
  // The calls run while the array is initialized, in the listed order, before any expectation is
  // checked.
  const struct {
    const char* name;
    HRESULT result;
  } rows[] = {
      {"ShowUI", handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr)},
      {"HideUI", handler->HideUI()},
      {"UpdateUI", handler->UpdateUI()},
      {"EnableModeless", handler->EnableModeless(TRUE)},
      {"OnDocWindowActivate", handler->OnDocWindowActivate(TRUE)},
      {"OnFrameWindowActivate", handler->OnFrameWindowActivate(TRUE)},
      {"ResizeBorder", handler->ResizeBorder(nullptr, nullptr, TRUE)},
      {"TranslateAccelerator", handler->TranslateAccelerator(&message, nullptr, 0)},
      {"GetOptionKeyPath", handler->GetOptionKeyPath(&key, 0)},
      {"GetDropTarget", handler->GetDropTarget(nullptr, &drop)},
      {"GetExternal", handler->GetExternal(&external)},
      {"TranslateUrl", handler->TranslateUrl(0, url, &translated)},
      {"FilterDataObject", handler->FilterDataObject(nullptr, &filtered)},
  };
  for (const auto& row : rows) EXPECT_EQ(row.result, E_NOTIMPL) << row.name;
  // Out-pointers are cleared, so the browser never releases garbage.
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(drop, nullptr);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(translated, nullptr);
  EXPECT_EQ(filtered, nullptr);
  // The frame translates no keys either.
  EXPECT_EQ(static_cast<IOleInPlaceFrame*>(site)->TranslateAccelerator(&message, 0), S_FALSE);
  // Without a window the control cannot be activated here.
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(static_cast<IOleInPlaceSite*>(site)->GetWindow(&window), E_FAIL);
  EXPECT_EQ(static_cast<IOleInPlaceSite*>(site)->CanInPlaceActivate(), S_FALSE);
}

namespace {
// Builds the event sink over its own site, which it is handed as the UI handler; the two fake
// browser objects stand for the top document's browser and a frame's, told apart only by identity.
struct EventsFixture : testing::Test {
  CWebUIController controller;
  CBrowserSite* site = new CBrowserSite(nullptr, controller);
  CBrowserEvents* events = new CBrowserEvents(controller, static_cast<IDocHostUIHandler*>(site));
  FakeBrowser top, frame;
  std::vector<Portal> changes;

  // SetUp names the top browser and records every portal change the controller reports, in order.
  void SetUp() override {
    events->SetTopBrowser(&top);
    controller.onPortalChanged = [this](Portal portal) { changes.push_back(portal); };
  }
  void TearDown() override {
    // The sink holds the handler until it goes; then both are gone.
    EXPECT_EQ(CountOf(static_cast<IOleClientSite*>(site)), 2u);
    EXPECT_EQ(events->Release(), 0u);
    EXPECT_EQ(site->Release(), 0u);
    // Every reference taken on the browser objects was given back.
    EXPECT_EQ(top.m_count, 1u);
    EXPECT_EQ(frame.m_count, 1u);
  }

  // Fires `id` with the browser object and URL first, as the control sends
  // them (last argument first in the array), and `extra` arguments after.
  HRESULT Fire(DISPID id, IDispatch* browser, const wchar_t* url, int extra = 0, VARTYPE browserType = VT_DISPATCH,
               long status = 0) {
    // Arguments run in reverse order: index last is the browser and last-1 the URL by reference;
    // with extra 3 the five slots are cancel (0), status (1), an empty frame name (2), URL (3) and
    // browser (4).
    std::vector<VARIANT> arguments(2 + extra);
    for (auto& v : arguments) VariantInit(&v);
    VARIANT urlValue, statusValue;
    VariantInit(&urlValue);
    VariantInit(&statusValue);
    V_VT(&urlValue) = VT_BSTR;
    // The URL lives in a separate VARIANT passed by reference, and only it owns an allocation,
    // freed by VariantClear after the call.
    V_BSTR(&urlValue) = SysAllocString(url);
    V_VT(&statusValue) = VT_I4;
    V_I4(&statusValue) = status;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    const size_t last = arguments.size() - 1;
    V_VT(&arguments[last]) = browserType;
    if (browserType == VT_DISPATCH) V_DISPATCH(&arguments[last]) = browser;
    else V_DISPATCHREF(&arguments[last]) = &browser;
    V_VT(&arguments[last - 1]) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&arguments[last - 1]) = &urlValue;
    if (extra == 3) {  // NavigateError: frame name, status, cancel
      V_VT(&arguments[1]) = VT_VARIANT | VT_BYREF;
      V_VARIANTREF(&arguments[1]) = &statusValue;
      V_VT(&arguments[0]) = VT_BOOL | VT_BYREF;
      V_BOOLREF(&arguments[0]) = &cancel;
    }
    // No named arguments; the argument variants hold borrowed pointers only, so they are not
    // cleared and Fire takes no reference on the browser.
    DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    const HRESULT result =
        events->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    VariantClear(&urlValue);
    return result;
  }
};
}  // namespace

TEST_F(EventsFixture, IsADispatchSinkOfTheBrowserEvents) {
  void* pointers[3] = {};
  const IID* iids[] = {&IID_IUnknown, &IID_IDispatch, &DIID_DWebBrowserEvents2};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(events->QueryInterface(*iids[i], &pointers[i]), S_OK);
  EXPECT_EQ(pointers[0], static_cast<IDispatch*>(events));
  EXPECT_EQ(pointers[1], pointers[0]);
  EXPECT_EQ(pointers[2], pointers[0]);
  EXPECT_EQ(CountOf(events), 4u);
  for (void* p : pointers) static_cast<IUnknown*>(p)->Release();
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(events->QueryInterface(IID_IDocHostUIHandler, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  UINT count = 0;
  EXPECT_EQ(events->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(events->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
}

TEST_F(EventsFixture, MalformedEventsAreRefusedAndOthersIgnored) {
  // With no DISPPARAMS at all, each of the four events the sink reads is refused rather than read.
  for (DISPID id : {DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE, DISPID_NAVIGATEERROR, DISPID_BEFORENAVIGATE2})
    EXPECT_EQ(events->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG)
        << "no parameters for " << id;
  VARIANT one;
  VariantInit(&one);
  // One empty argument is too few for DocumentComplete.
  DISPPARAMS single{&one, nullptr, 1, 0};
  EXPECT_EQ(events->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &single, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  // NavigateError has five arguments; two are too few.
  EXPECT_EQ(Fire(DISPID_NAVIGATEERROR, &top, L"http://127.0.0.1/"), E_INVALIDARG);
  // A browser object by reference is refused.
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, &top, L"http://127.0.0.1/", 0, VT_DISPATCH | VT_BYREF), E_INVALIDARG);
  EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, &top, L"http://127.0.0.1/", 0, VT_UNKNOWN), E_INVALIDARG);
  // Any other event is passed over.
  EXPECT_EQ(Fire(DISPID_BEFORENAVIGATE2, &top, L"http://127.0.0.1/", 5), S_OK);
  EXPECT_EQ(Fire(DISPID_PROGRESSCHANGE, &top, L"http://127.0.0.1/"), S_OK);
  // Neither the refused events nor the passed-over ones changed the state or reported a change.
  EXPECT_EQ(controller.State(), Portal::Loading);
  EXPECT_TRUE(changes.empty());
}

TEST_F(EventsFixture, FramesAreReportedAsFramesAndTheTopDocumentShowsThePortal) {
  const wchar_t portal[] = L"http://127.0.0.1:18481/portal.html";
  // Frames complete first; the portal is not shown by them.
  EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, &top, portal), S_OK);
  EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, &frame, L"http://127.0.0.1:18481/menu.html"), S_OK);
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, &frame, L"http://127.0.0.1:18481/menu.html"), S_OK);
  // Three extra arguments make the five NavigateError takes; the frame's 404 leaves the portal
  // loading.
  EXPECT_EQ(Fire(DISPID_NAVIGATEERROR, &frame, L"http://127.0.0.1:18481/ad.html", 3, VT_DISPATCH, 404), S_OK);
  // By these counts, the frame's NavigateComplete2 counts as a navigation and its DocumentComplete
  // as a document, while its error counts as neither.
  EXPECT_EQ(controller.FrameNavigations(), 1);
  EXPECT_EQ(controller.FrameDocuments(), 1);
  EXPECT_EQ(controller.State(), Portal::Loading);
  EXPECT_TRUE(changes.empty());
  // The top DocumentComplete shows the portal, records its URL and reports one change, leaving the
  // frame count as it was.
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, &top, portal), S_OK);
  EXPECT_EQ(controller.State(), Portal::Shown);
  EXPECT_EQ(controller.PortalUrl(), portal);
  EXPECT_EQ(controller.FrameDocuments(), 1);
  EXPECT_EQ(changes, std::vector<Portal>{Portal::Shown});
}

TEST_F(EventsFixture, TheTopDocumentFailingMakesThePortalUnavailable) {
  // The status travels as the HRESULT converted to a long in the status slot.
  EXPECT_EQ(Fire(DISPID_NAVIGATEERROR, &top, L"http://127.0.0.1:18481/portal.html", 3, VT_DISPATCH,
                 static_cast<long>(INET_E_RESOURCE_NOT_FOUND)),
            S_OK);
  EXPECT_EQ(controller.State(), Portal::Unavailable);
  EXPECT_EQ(changes, std::vector<Portal>{Portal::Unavailable});
}

TEST_F(EventsFixture, WithoutATopBrowserEveryEventIsAFrames) {
  // With no top browser set, the top fake counts as a frame: its DocumentComplete adds a frame
  // document and the state stays Loading.
  events->SetTopBrowser(nullptr);
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, &top, L"about:blank"), S_OK);
  EXPECT_EQ(controller.State(), Portal::Loading);
  EXPECT_EQ(controller.FrameDocuments(), 1);
}

TEST(WebUIControllerTest, PortalStateFollowsTheTopDocument) {
  using Step = void (*)(CWebUIController&);
  const struct {
    const char* name;
    std::vector<Step> steps;
    Portal state;
    std::vector<Portal> changes;
  } rows[] = {
      {"nothing yet", {}, Portal::Loading, {}},
      {"document", {[](CWebUIController& c) { c.OnDocumentComplete(true, L"u"); }}, Portal::Shown, {Portal::Shown}},
      {"navigation only", {[](CWebUIController& c) { c.OnNavigateComplete(true, L"u"); }}, Portal::Loading, {}},
      {"error", {[](CWebUIController& c) { c.OnNavigateError(true, L"u", 404); }}, Portal::Unavailable,
       {Portal::Unavailable}},
      {"error after the portal showed",
       {[](CWebUIController& c) { c.OnDocumentComplete(true, L"u"); },
        [](CWebUIController& c) { c.OnNavigateError(true, L"v", 404); }},
       Portal::Shown,
       {Portal::Shown}},
      {"document after an error",
       {[](CWebUIController& c) { c.OnNavigateError(true, L"u", 404); },
        [](CWebUIController& c) { c.OnDocumentComplete(true, L"u"); }},
       Portal::Shown,
       {Portal::Unavailable, Portal::Shown}},
      {"no control", {[](CWebUIController& c) { c.OnBrowserUnavailable(); }}, Portal::Unavailable,
       {Portal::Unavailable}},
      {"told twice",
       {[](CWebUIController& c) { c.OnBrowserUnavailable(); }, [](CWebUIController& c) { c.OnBrowserUnavailable(); }},
       Portal::Unavailable,
       {Portal::Unavailable}},
  };
  // Each row runs on a fresh controller; the rows show a change is reported only when the state
  // moves: "told twice" reports once, an error after Shown reports nothing and keeps Shown, and a
  // document after an error moves Unavailable to Shown.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CWebUIController controller;
    std::vector<Portal> changes;
    controller.onPortalChanged = [&](Portal portal) { changes.push_back(portal); };
    for (Step step : row.steps) step(controller);
    EXPECT_EQ(controller.State(), row.state);
    EXPECT_EQ(changes, row.changes);
  }
}
