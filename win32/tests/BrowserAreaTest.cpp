// The main window with the portal browser under Wine, where the WebBrowser
// control can load no document (no HTML engine): the window works on and its
// browser area shows the program's own message instead of the portal.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <exdisp.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "GuiTest.h"
#include "win32/client/ClientIds.h"
#include "win32/client/ZORBITDlg.h"
#include "win32/client/browser/BrowserSite.h"
#include "win32/client/browser/WebBrowserHost.h"
#include "win32/client/browser/WebUIController.h"

using namespace zorbit::win32::test;

namespace {
// The test's own loopback port (inside its network namespace).
constexpr wchar_t kPortal[] = L"http://127.0.0.1:18481/portal.html";
constexpr u_short kPortalPort = 18481;

// A portal page server on the loopback port: answers every request with a
// small page and counts the requests.
class PortalServer {
 public:
  PortalServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPortalPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_listening = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  listen(m_listener, 8) == 0;
    if (m_listening) m_thread = std::thread([this] { Serve(); });
  }
  ~PortalServer() {
    closesocket(m_listener);  // ends accept()
    if (m_thread.joinable()) m_thread.join();
    WSACleanup();
  }
  bool Listening() const { return m_listening; }
  int Requests() const { return m_requests; }

 private:
  void Serve() {
    for (;;) {
      SOCKET client = accept(m_listener, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      char request[4096];
      std::string text;
      int got = 0;
      while (text.find("\r\n\r\n") == std::string::npos && (got = recv(client, request, sizeof request, 0)) > 0)
        text.append(request, got);
      if (text.rfind("GET /portal.html ", 0) == 0) ++m_requests;
      const std::string page = "<html><body><h1>portal</h1></body></html>";
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  SOCKET m_listener = INVALID_SOCKET;
  bool m_listening = false;
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

bool Pump(const std::function<bool()>& done, DWORD milliseconds = 20000) {
  return WaitUntil(
      [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) continue;
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        return done();
      },
      milliseconds);
}

int ChildWindows(HWND parent) {
  int count = 0;
  EnumChildWindows(
      parent, [](HWND, LPARAM counter) { return ++*reinterpret_cast<int*>(counter), TRUE; },
      reinterpret_cast<LPARAM>(&count));
  return count;
}
}  // namespace

// The control fails the same way whether the portal is unreachable or
// answers with a page it cannot show.
class BrowserAreaTest : public testing::TestWithParam<bool> {};

TEST_P(BrowserAreaTest, ShowsTheProgramsMessageWhenThePortalCannotBeShown) {
  std::unique_ptr<PortalServer> server;
  if (GetParam()) {
    server = std::make_unique<PortalServer>();
    ASSERT_TRUE(server->Listening());
  }
  CZORBITDlg::Settings settings;
  settings.instance = GetModuleHandleW(nullptr);
  settings.instanceName = L"ZORBIT";
  settings.portalUrl = kPortal;
  CZORBITDlg window(settings);
  ASSERT_TRUE(window.Create());
  HWND hWnd = window.Window();
  ShowWindow(hWnd, SW_SHOW);
  UpdateWindow(hWnd);
  const auto& controller = window.UIController();
  EXPECT_TRUE(Pump([&] { return controller.State() == CWebUIController::Portal::Unavailable; }))
      << "the portal never failed";
  EXPECT_TRUE(Pump([&] { return !window.HasBrowser(); })) << "the control stayed";
  // The control did ask the server: the page came but could not be shown.
  if (server) {
    EXPECT_EQ(server->Requests(), 1);
  }

  HWND area = GetDlgItem(hWnd, IDC_BROWSER);
  ASSERT_TRUE(area);
  EXPECT_TRUE(IsWindowVisible(area));
  EXPECT_EQ(TextOf(area), CZORBITDlg::kBrowserAreaText);
  // Nothing of the control is left over the message.
  EXPECT_EQ(ChildWindows(area), 0);
  Screenshot(GetParam() ? "client-08-portal-not-shown" : "client-07-portal-unreachable");

  // The window works on: it hides into the tray and comes back.
  SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindowVisible(hWnd));
  SendMessageW(hWnd, WM_COMMAND, ID_TRAY_OPEN, 0);
  EXPECT_TRUE(IsWindowVisible(hWnd));
  SendMessageW(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
  EXPECT_FALSE(IsWindow(hWnd));
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}
INSTANTIATE_TEST_SUITE_P(Portal, BrowserAreaTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "PortalAnswers" : "NoServer";
                         });

TEST(BrowserAreaWithoutPortalTest, NoControlIsMade) {
  CZORBITDlg::Settings settings;
  settings.instance = GetModuleHandleW(nullptr);
  settings.instanceName = L"ZORBIT";
  CZORBITDlg window(settings);
  ASSERT_TRUE(window.Create());
  EXPECT_FALSE(window.HasBrowser());
  EXPECT_EQ(ChildWindows(GetDlgItem(window.Window(), IDC_BROWSER)), 0);
  EXPECT_EQ(window.UIController().State(), CWebUIController::Portal::Loading);
}

// Wine's own WebBrowser control, given our site as a real container gives
// it: every reference it takes on the site (the site itself, its in-place
// frame) is given back once the control is closed and released.
TEST(BrowserSiteWithTheControlTest, TheControlGivesBackEveryReference) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(parent);
  CWebUIController controller;
  auto* site = new CBrowserSite(parent, controller);
  auto* client = static_cast<IOleClientSite*>(site);
  const RECT rect{0, 0, 400, 300};
  site->SetRect(rect);
  IOleObject* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_EQ(object->SetClientSite(client), S_OK);
  EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client, 0, parent, &rect), S_OK);
  Pump([] { return false; }, 300);
  // The control sits in the window and holds the site.
  EXPECT_GT(ChildWindows(parent), 0);
  client->AddRef();
  EXPECT_GT(client->Release(), 1u);
  object->Close(OLECLOSE_NOSAVE);
  object->SetClientSite(nullptr);
  EXPECT_EQ(object->Release(), 0u);
  Pump([] { return false; }, 300);
  EXPECT_EQ(ChildWindows(parent), 0);
  EXPECT_EQ(client->Release(), 0u);  // ours was the last
  DestroyWindow(parent);
  OleUninitialize();
}
