// The client's main window under Wine: the skinned frame, its hit areas,
// the menu button and its menu, the tray icon and its commands, hiding into
// the tray, the About box and the autostart switch in the registry.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "GuiTest.h"
#include "win32/client/AutostartSwitch.h"
#include "win32/client/ClientIds.h"
#include "core/skin/SkinFile.h"
#include "win32/client/ZORBITDlg.h"

using namespace zorbit::win32::test;
using zorbit::skin::CSkinFile;
using zorbit::skin::CSkinObject;
using zorbit::skin::SkinColor;

namespace {
// The Run value's name and the program path, shared by the switch under test and by the registry
// checks.
constexpr wchar_t kValueName[] = L"筑标讯";
constexpr wchar_t kProgram[] = L"C:\\Programs\\ZORBIT\\ZORBIT.exe";

// Runs the thread's messages until `done` holds (or 10 s).
bool PumpUntil(const std::function<bool()>& done) {
  // Each poll drains every queued message of this thread before testing done, so even an already
  // true done drains once.
  return WaitUntil([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;  // the window's end; the test goes on
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return done();
  });
}

CSkinObject ShippedSkin() {
  CSkinFile file;
  // If the shipped skin cannot load, CSkinObject::Plain() is used.
  if (!file.Load(ZORBIT_SHIPPED_SKIN)) return CSkinObject::Plain();
  return *file.Object("kvrWin");
}

void DeleteRunValue(HKEY root) {
  HKEY key = nullptr;
  // A missing key, or one not opened for writing, leaves nothing to delete.
  if (RegOpenKeyExW(root, CAutostartSwitch::kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, kValueName);
  RegCloseKey(key);
}

// What `reg query` (Wine's reg.exe) says: 0 when the value exists.
DWORD RegQuery(const wchar_t* root) {
  // Queries the Run key under root, given as HKLM or HKCU, for the value name.
  std::wstring command = std::wstring(L"reg.exe query \"") + root +
                         L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" /v " + kValueName;
  STARTUPINFOW startup{sizeof startup};
  // The handles in startup stay null, so reg.exe gets no standard handles.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return 99;
  // Waits up to 30 s for reg.exe to finish.
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 98;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

class ZORBITDlgTest : public testing::Test {
 protected:
  // Both roots are cleared so every test starts with autostart off.
  void SetUp() override {
    DeleteRunValue(HKEY_LOCAL_MACHINE);
    DeleteRunValue(HKEY_CURRENT_USER);
    m_window = std::make_unique<CZORBITDlg>(CZORBITDlg::Settings{
        GetModuleHandleW(nullptr), L"ZORBIT", m_skin, L"", kProgram, L"", &m_autostart});
    // ASSERT ends the test here if the window cannot be created.
    ASSERT_TRUE(m_window->Create());
    m_hWnd = m_window->Window();
  }
  void TearDown() override {
    // The window goes first; one drain then takes what its end left queued, WM_QUIT among them.
    m_window.reset();
    PumpUntil([] { return true; });
  }
  void ShowAndPaint() {
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    // No message loop runs otherwise, so pumping lets the show and paint messages through.
    PumpUntil([&] { return IsWindowVisible(m_hWnd); });
  }
  // Opens a pop-up menu by the command or tray message that opens it, and
  // reads it while it is up; the menu closes again before this returns.
  std::wstring ReadPopupMenu(UINT message, WPARAM wParam, LPARAM lParam, const std::string& shot, bool* checked) {
    std::wstring items;
    HWND owner = m_hWnd;
    // The menu runs its own loop inside the SendMessage below, so it is read from a second thread.
    std::thread reader([&] {
      // #32768 is the class of pop-up menu windows.
      HWND menuWindow = WaitForWindow(L"#32768", nullptr);
      if (!menuWindow) return;
      // MN_GETHMENU asks the menu window for its menu handle.
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
      for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        // A separator has no text, which shows as an empty item between two bars.
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        items += std::wstring(text) + L"|";
      }
      // Only the autostart item's check mark is read.
      if (checked && menu) *checked = (GetMenuState(menu, ID_MENU_AUTOSTART, MF_BYCOMMAND) & MF_CHECKED) != 0;
      Screenshot(shot);
      // WM_CANCELMODE to the owner ends the menu's tracking, which lets the SendMessage return.
      PostMessageW(owner, WM_CANCELMODE, 0, 0);
    });
    SendMessageW(m_hWnd, message, wParam, lParam);  // returns once the menu closed
    reader.join();
    return items;
  }

  // Members are initialised in this order, so m_skin and m_autostart exist when SetUp hands them
  // to the window.
  CSkinObject m_skin = ShippedSkin();
  CAutostartSwitch m_autostart{kValueName, kProgram};
  std::unique_ptr<CZORBITDlg> m_window;
  HWND m_hWnd = nullptr;
};
}  // namespace

TEST_F(ZORBITDlgTest, IsAFramelessSkinnedWindowWithTheBrowserArea) {
  EXPECT_FALSE(IsWindowVisible(m_hWnd));  // created hidden
  // Compared exactly, trailing space included.
  EXPECT_EQ(TextOf(m_hWnd), L"筑标讯 ");
  EXPECT_EQ(GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(GetPropW(m_hWnd, L"ZORBIT"), reinterpret_cast<HANDLE>(1));
  ShowAndPaint();
  Screenshot("client-01-window");

  RECT client{};
  GetClientRect(m_hWnd, &client);
  HWND area = GetDlgItem(m_hWnd, IDC_BROWSER);
  ASSERT_TRUE(area);
  EXPECT_EQ(TextOf(area), CZORBITDlg::kBrowserAreaText);
  RECT areaRect{};
  GetWindowRect(area, &areaRect);
  // Turns both screen corners into the window's client coordinates.
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&areaRect), 2);
  // The area fills the client but for the border on every side and the caption bar below the top
  // border.
  const int border = m_skin.borderWidth, bar = m_skin.captionHeight;
  EXPECT_EQ(areaRect.left, border);
  EXPECT_EQ(areaRect.top, border + bar);
  EXPECT_EQ(areaRect.right, client.right - border);
  EXPECT_EQ(areaRect.bottom, client.bottom - border);

  // The skin's colours where the frame paints them.
  HDC dc = GetDC(m_hWnd);
  const auto rgb = [](const SkinColor& c) { return RGB(c.r, c.g, c.b); };
  // x = 1 lies in the left border, halfway down.
  EXPECT_EQ(GetPixel(dc, 1, client.bottom / 2), rgb(m_skin.borderColor));
  // A third across and two pixels below the top border lies in the caption bar.
  EXPECT_EQ(GetPixel(dc, client.right / 3, border + 2), rgb(m_skin.captionColor));
  ReleaseDC(m_hWnd, dc);
}

TEST_F(ZORBITDlgTest, EdgesResizeTheBarMovesAndButtonsAreClicks) {
  ShowAndPaint();
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // bar is the caption bar's vertical middle, below the top border; the close button there must
  // answer HTCLIENT so the window gets its clicks.
  const int w = client.right, h = client.bottom, bar = m_skin.borderWidth + m_skin.captionHeight / 2;
  const struct {
    const char* name;
    POINT point;
    LRESULT expected;
  } rows[] = {
      {"left edge", {1, h / 2}, HTLEFT},          {"right edge", {w - 2, h / 2}, HTRIGHT},
      {"top edge", {w / 3, 1}, HTTOP},             {"bottom edge", {w / 2, h - 2}, HTBOTTOM},
      {"top left", {1, 1}, HTTOPLEFT},             {"bottom right", {w - 1, h - 1}, HTBOTTOMRIGHT},
      {"top right", {w - 1, 1}, HTTOPRIGHT},       {"bottom left", {1, h - 1}, HTBOTTOMLEFT},
      {"bar", {w / 3, bar}, HTCAPTION},            {"content", {w / 2, h / 2}, HTCLIENT},
      {"close button", {w - 20, bar}, HTCLIENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    POINT screen = row.point;
    // WM_NCHITTEST takes screen coordinates.
    ClientToScreen(m_hWnd, &screen);
    EXPECT_EQ(SendMessageW(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), row.expected);
  }
  // Maximised, the edges no longer resize.
  ShowWindow(m_hWnd, SW_MAXIMIZE);
  PumpUntil([&] { return IsZoomed(m_hWnd); });
  // x = 1 is the point that answered HTLEFT before maximising.
  POINT edge{1, 200};
  ClientToScreen(m_hWnd, &edge);
  EXPECT_NE(SendMessageW(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTLEFT);
}

TEST_F(ZORBITDlgTest, MenuButtonOpensTheMainMenuWithTheAutostartMark) {
  ShowAndPaint();
  bool checked = true;
  // A click on the skin's menu button sends command 5003.
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // The click goes to the centre of the skin's menu button.
  const RECT button = CSkinFrame(m_skin).ButtonRect(CSkinFrame::Part::Menu, client);
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  // The press is sent directly; the release goes through ReadPopupMenu, whose send returns only
  // once the menu closed.
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  std::wstring items = ReadPopupMenu(WM_LBUTTONUP, 0, at, "client-02-main-menu", &checked);
  // Items joined by bars; the empty one is the separator.
  EXPECT_EQ(items, L"筑标讯|关于我们||更新筑标讯|设为开机启动|");
  // SetUp deleted the value from both roots, so there is no mark.
  EXPECT_FALSE(checked);
  EXPECT_FALSE(m_autostart.m_bAutoStart);

  // Switched on: written under HKLM (writable here), seen by reg query.
  SendMessageW(m_hWnd, WM_COMMAND, ID_MENU_AUTOSTART, 0);
  EXPECT_TRUE(m_autostart.m_bAutoStart);
  EXPECT_EQ(RegQuery(L"HKLM"), 0u);
  // Only the machine root got the value.
  EXPECT_NE(RegQuery(L"HKCU"), 0u);
  // ID_SKIN_MENU opens the same menu straight from a command.
  items = ReadPopupMenu(WM_COMMAND, ID_SKIN_MENU, 0, "client-03-main-menu-checked", &checked);
  EXPECT_TRUE(checked);
  // Switched off: gone.
  SendMessageW(m_hWnd, WM_COMMAND, ID_MENU_AUTOSTART, 0);
  EXPECT_FALSE(m_autostart.m_bAutoStart);
  EXPECT_NE(RegQuery(L"HKLM"), 0u);
}

TEST(AutostartSwitchTest, FallsBackToTheUserAndReadsBothRoots) {
  DeleteRunValue(HKEY_LOCAL_MACHINE);
  DeleteRunValue(HKEY_CURRENT_USER);
  // A machine root that takes no writes, as for a user without
  // administrator rights.
  const HKEY unwritable = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678));
  // The machine root comes first; when its write fails the user root takes the value.
  CAutostartSwitch user(kValueName, kProgram, {unwritable, HKEY_CURRENT_USER});
  // The value is in neither root yet.
  EXPECT_FALSE(user.OnMenuOpening());
  user.Toggle();
  EXPECT_TRUE(user.m_bAutoStart);
  EXPECT_EQ(RegQuery(L"HKCU"), 0u);
  EXPECT_NE(RegQuery(L"HKLM"), 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CAutostartSwitch::kRunKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t data[300] = {};
  // The size is in bytes; 300 characters hold the program path with room to spare.
  DWORD size = sizeof data, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  // Stored as a plain string holding the program path.
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(data, kProgram);

  // A later start with both roots finds the user's value and removes it.
  CAutostartSwitch machine(kValueName, kProgram);
  EXPECT_TRUE(machine.OnMenuOpening());
  machine.Toggle();
  EXPECT_FALSE(machine.m_bAutoStart);
  EXPECT_NE(RegQuery(L"HKCU"), 0u);
  // The switch acts on its flag: without a look at the menu it writes.
  CAutostartSwitch fresh(kValueName, kProgram);
  fresh.Toggle();
  EXPECT_EQ(RegQuery(L"HKLM"), 0u);
  // Leaves no value behind for later tests.
  DeleteRunValue(HKEY_LOCAL_MACHINE);
}

TEST_F(ZORBITDlgTest, CloseHidesIntoTheTrayAndTheTrayBringsItBack) {
  ShowAndPaint();
  // The icon exists while the window is shown.
  EXPECT_TRUE(m_window->HasTrayIcon());
  SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Closing only hides: the window still exists.
  EXPECT_FALSE(IsWindowVisible(m_hWnd));
  EXPECT_TRUE(IsWindow(m_hWnd));
  Screenshot("client-04-hidden-in-tray");
  // Another icon's message, a double-click and a move change nothing.
  EXPECT_EQ(SendMessageW(m_hWnd, CZORBITDlg::kTrayMessage, 7, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(SendMessageW(m_hWnd, CZORBITDlg::kTrayMessage, CZORBITDlg::kTrayIconId, WM_LBUTTONDBLCLK), 0);
  EXPECT_EQ(SendMessageW(m_hWnd, CZORBITDlg::kTrayMessage, CZORBITDlg::kTrayIconId, WM_MOUSEMOVE), 0);
  EXPECT_FALSE(IsWindowVisible(m_hWnd));
  // The left button's press restores it.
  SendMessageW(m_hWnd, CZORBITDlg::kTrayMessage, CZORBITDlg::kTrayIconId, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(m_hWnd));
  // So does 打开, also from minimised.
  ShowWindow(m_hWnd, SW_MINIMIZE);
  // The open command both shows and restores from minimised.
  SendMessageW(m_hWnd, WM_COMMAND, ID_TRAY_OPEN, 0);
  EXPECT_TRUE(IsWindowVisible(m_hWnd));
  EXPECT_FALSE(IsIconic(m_hWnd));
}

TEST_F(ZORBITDlgTest, TrayMenuExitEndsTheWindowAndRemovesTheIcon) {
  ShowAndPaint();
  bool unused = false;
  // A right button release on the icon opens the tray menu, a separator between its two items.
  EXPECT_EQ(ReadPopupMenu(CZORBITDlg::kTrayMessage, CZORBITDlg::kTrayIconId, WM_RBUTTONUP, "client-05-tray-menu",
                          &unused),
            L"打开||退出|");
  // With uFlags zero, NIM_MODIFY changes nothing and succeeds only while the icon exists, so it
  // serves as a probe.
  NOTIFYICONDATAW icon{sizeof icon};
  icon.hWnd = m_hWnd;
  icon.uID = CZORBITDlg::kTrayIconId;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));  // the icon is there
  SendMessageW(m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
  // icon.hWnd still holds the old handle, which no longer names a window.
  EXPECT_FALSE(IsWindow(icon.hWnd));
  EXPECT_EQ(m_window->Window(), nullptr);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));  // and now it is gone
  MSG quit;
  // Exit posts WM_QUIT; TearDown's drain would otherwise take it.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the message loop ends
}

TEST_F(ZORBITDlgTest, AboutBoxHasNoTitleAndAHandOverOk) {
  ShowAndPaint();
  std::wstring caption, version;
  // Both start opposite to what is expected, so a box that is never read fails the test.
  bool hand = false, handElsewhere = true;
  std::thread reader([&] {
    // The About box is a dialog-class window with an empty title.
    HWND box = WaitForWindow(L"#32770", L"");
    if (!box) return;
    caption = TextOf(box);
    HWND ok = GetDlgItem(box, IDOK);
    // The cursor belongs to the input state the box's thread shares.
    AttachThreadInput(GetCurrentThreadId(), GetWindowThreadProcessId(box, nullptr), TRUE);
    const HCURSOR handCursor = LoadCursorW(nullptr, IDC_HAND);
    // Asks the box to set the cursor as if it were over the OK button.
    SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(ok), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    hand = GetCursor() == handCursor;
    // The same over the box itself, where the hand must not show.
    SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    handElsewhere = GetCursor() == handCursor;
    AttachThreadInput(GetCurrentThreadId(), GetWindowThreadProcessId(box, nullptr), FALSE);
    Screenshot("client-06-about");
    // IDOK closes the box, which lets the SendMessage below return.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  // Returns only after the box closed, hence the reader thread.
  SendMessageW(m_hWnd, WM_COMMAND, ID_APP_ABOUT, 0);
  reader.join();
  EXPECT_EQ(caption, L"");
  EXPECT_TRUE(hand);
  EXPECT_FALSE(handElsewhere);
}

TEST(Win32SkinFrameTest, ButtonsSitRightToLeftInTheBar) {
  CSkinObject skin;
  skin.borderWidth = 4;
  skin.captionHeight = 32;
  const CSkinFrame frame(skin);
  // With border 4 and caption 32 on 800 by 600: close ends at 800 - 4 = 796, is 48 wide and spans
  // y 4 to 36; menu ends three widths further left, at 652.
  const RECT client{0, 0, 800, 600};
  const RECT close = frame.ButtonRect(CSkinFrame::Part::Close, client);
  const RECT menu = frame.ButtonRect(CSkinFrame::Part::Menu, client);
  EXPECT_EQ(close.right, 796);
  EXPECT_EQ(close.left, 796 - 48);
  EXPECT_EQ(close.top, 4);
  EXPECT_EQ(close.bottom, 36);
  EXPECT_EQ(menu.right, 796 - 3 * 48);
  // One pixel inside the menu button's left edge hits it; one pixel outside hits nothing.
  EXPECT_EQ(frame.ButtonAt({menu.left + 1, 10}, client), CSkinFrame::Part::Menu);
  EXPECT_EQ(frame.ButtonAt({menu.left - 1, 10}, client), CSkinFrame::Part::None);
  const RECT content = frame.ContentRect(client);
  // Content starts below the bar at 4 + 32 = 36 and ends above the bottom border at 600 - 4 = 596.
  EXPECT_EQ(content.top, 36);
  EXPECT_EQ(content.bottom, 596);
}
