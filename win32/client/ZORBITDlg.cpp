/*
 * The main window's message handling: a captionless popup whose frame CSkinFrame paints and
 * hit-tests, a static child area that hosts the portal browser, a tray icon and two popup menus.
 * Create passes this object to CreateWindowExW; WindowProc binds it to the window at WM_NCCREATE
 * and routes messages to OnMessage until WM_NCDESTROY unbinds it. WM_CREATE builds the area, the
 * browser and the tray icon, and WM_DESTROY removes them and posts the quit message that ends the
 * loop. Skin buttons act only when pressed and released on the same part, becoming WM_COMMAND or
 * WM_SYSCOMMAND messages.
 */
#include "win32/client/ZORBITDlg.h"

#include <windowsx.h>

#include "win32/client/ClientIds.h"
#include "win32/client/InstanceActivation.h"
#include "win32/client/QVXAboutDlg.h"

namespace {
// The tray icon's tip text.
constexpr wchar_t kProductDisplayName[] = L"筑标讯";
// The window text: the display name and one blank.
constexpr wchar_t kWindowText[] = L"筑标讯 ";
// Initial size in pixels; WM_GETMINMAXINFO sets how small the user can drag it.
constexpr int kInitialWidth = 980, kInitialHeight = 680;

// Loads the icon resource at the size the two system metrics give, for example SM_CXSMICON by
// SM_CYSMICON for the small one; the result is null when loading fails, which the destructor
// checks for.
HICON LoadIconSized(HINSTANCE instance, int id, int metricX, int metricY) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, GetSystemMetrics(metricX),
                                       GetSystemMetrics(metricY), 0));
}
}  // namespace

// m_frame copies m_settings.skin, so m_settings must stay declared before m_frame in the class.
// The icons exist before Create so that class registration and WM_SETICON can use them.
CZORBITDlg::CZORBITDlg(Settings settings) : m_settings(std::move(settings)), m_frame(m_settings.skin) {
  m_hIcon = LoadIconSized(m_settings.instance, IDI_ZORBIT, SM_CXICON, SM_CYICON);
  m_hIconSmall = LoadIconSized(m_settings.instance, IDI_ZORBIT, SM_CXSMICON, SM_CYSMICON);
  m_hTrayIcon = LoadIconSized(m_settings.instance, IDI_ZORBIT_TRAY, SM_CXSMICON, SM_CYSMICON);
}

// Destroying the window runs OnDestroy, which removes the tray icon; the icons and font are freed
// only after that, since the window and tray use them until then.
CZORBITDlg::~CZORBITDlg() {
  if (m_hWnd) DestroyWindow(m_hWnd);
  for (HICON icon : {m_hIcon, m_hIconSmall, m_hTrayIcon})
    if (icon) DestroyIcon(icon);
  if (m_hFont) DeleteObject(m_hFont);
}

// WM_CREATE runs inside CreateWindowExW, so on return the area, browser and tray icon already
// exist; m_hWnd is set by WindowProc, which is why it is tested here.
bool CZORBITDlg::Create() {
  WNDCLASSEXW windowClass{sizeof windowClass};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &CZORBITDlg::WindowProc;
  windowClass.hInstance = m_settings.instance;
  windowClass.hIcon = m_hIcon;
  windowClass.hIconSm = m_hIconSmall;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // already registered by an earlier window: fine
  // No caption: the skin draws the bar. The system menu and the minimise and
  // maximise boxes keep the taskbar's menu and the system's commands.
  CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, kWindowText,
                  WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN, CW_USEDEFAULT,
                  CW_USEDEFAULT, kInitialWidth, kInitialHeight, nullptr, nullptr, m_settings.instance, this);
  return m_hWnd != nullptr;
}

// Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer yet and go to
// DefWindowProcW. After WM_NCDESTROY the pointer and m_hWnd are cleared, so later messages take
// the default path and the destructor does not destroy the window twice.
LRESULT CALLBACK CZORBITDlg::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CZORBITDlg*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->m_hWnd = window;
  }
  auto* self = reinterpret_cast<CZORBITDlg*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = self->OnMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->m_hWnd = nullptr;
  }
  return result;
}

RECT CZORBITDlg::ClientRect() const {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  return client;
}

LRESULT CZORBITDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case kTrayMessage:
      return OnTrayNotify(wParam, lParam);
    case WM_NCHITTEST: {
      // The point comes in screen coordinates; CSkinFrame works in client ones.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(m_hWnd, &point);
      return m_frame.HitTest(point, ClientRect(), IsZoomed(m_hWnd));
    }
    case WM_GETMINMAXINFO: {
      // Maximised, a window without a caption would cover the taskbar.
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      MONITORINFO monitor{sizeof monitor};
      if (GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // Relative to the monitor's origin: with a taskbar 40 pixels high along the top,
        // rcWork.top is 40 and rcMonitor.top 0, so the maximised window starts at y 40.
        info->ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
        info->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
      }
      // With a caption height of 30 the smallest size is 240 by 90.
      info->ptMinTrackSize = {m_frame.Skin().captionHeight * 8, m_frame.Skin().captionHeight * 3};
      return 0;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_SIZE:
      // A minimised window has an empty client area, so nothing is laid out then.
      if (wParam != SIZE_MINIMIZED) {
        LayoutBrowserArea();
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSELEAVE:
      m_hot = CSkinFrame::Part::None;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      // Capture makes the button-up arrive even when released outside the window.
      m_pressed = m_frame.ButtonAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, ClientRect());
      if (m_pressed != CSkinFrame::Part::None) SetCapture(m_hWnd);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_SYSCOMMAND:
      // The close command hides into the tray; the program goes on.
      if (wParam == SC_CLOSE) {
        ShowWindow(m_hWnd, SW_HIDE);
        return 0;
      }
      return DefWindowProcW(m_hWnd, message, wParam, lParam);
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    // Unlike SC_CLOSE, a WM_CLOSE really destroys the window and ends the program.
    case WM_CLOSE:
      DestroyWindow(m_hWnd);
      return 0;
    case kBrowserUnavailable:
      OnBrowserUnavailable();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      // A second copy of the client asks this one to come forward.
      if (message == zorbit::client::ActivationMessage()) {
        zorbit::client::BringForward(m_hWnd);
        return zorbit::client::kActivationAcknowledged;
      }
      return DefWindowProcW(m_hWnd, message, wParam, lParam);
  }
}

void CZORBITDlg::OnCreate() {
  // A property named after the instance, value 1, removed again in OnDestroy.
  SetPropW(m_hWnd, m_settings.instanceName.c_str(), reinterpret_cast<HANDLE>(1));
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));

  // The browser's area, id 1000: the portal browser lives inside it and
  // covers the program's own message, which shows when there is no portal.
  NONCLIENTMETRICSW metrics{sizeof metrics};
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The system's message font for the area's text; owned here and deleted in the destructor.
  m_hFont = CreateFontIndirectW(&metrics.lfMessageFont);
  // Created with zero size; LayoutBrowserArea gives it the frame's content rectangle.
  m_browserArea = CreateWindowExW(0, L"Static", kBrowserAreaText,
                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(IDC_BROWSER), m_settings.instance,
                                  nullptr);
  SendMessageW(m_browserArea, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  LayoutBrowserArea();
  // After the layout, so the browser takes the area's real size.
  CreateBrowser();

  m_nid.cbSize = sizeof m_nid;
  m_nid.hWnd = m_hWnd;
  m_nid.uID = kTrayIconId;
  m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_nid.uCallbackMessage = kTrayMessage;
  m_nid.hIcon = m_hTrayIcon;
  lstrcpynW(m_nid.szTip, kProductDisplayName, ARRAYSIZE(m_nid.szTip));
  // Without a tray the window still works.
  m_bTrayIcon = Shell_NotifyIconW(NIM_ADD, &m_nid);
}

void CZORBITDlg::OnDestroy() {
  m_browser.reset();  // the control goes while its window still exists
  if (m_bTrayIcon) Shell_NotifyIconW(NIM_DELETE, &m_nid);
  m_bTrayIcon = false;
  RemovePropW(m_hWnd, m_settings.instanceName.c_str());
  PostQuitMessage(0);
}

LRESULT CZORBITDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  // Notifications for any other icon id are left unanswered with 1.
  if (wParam != kTrayIconId) return 1;
  // The left button acts on its press, the right one on its release.
  if (lParam == WM_LBUTTONDOWN) {
    // SW_RESTORE undoes a minimise, SW_SHOW undoes the hide done by the close command.
    ShowWindow(m_hWnd, SW_RESTORE);
    ShowWindow(m_hWnd, SW_SHOW);
    SetForegroundWindow(m_hWnd);
  } else if (lParam == WM_RBUTTONUP) {
    ShowPopupMenu(IDR_TRAY_MENU, false);
  }
  return 0;
}

void CZORBITDlg::ShowPopupMenu(UINT menuId, bool withAutostartMark) {
  POINT cursor{};
  GetCursorPos(&cursor);
  // Loaded afresh each time; the popup is the resource's first submenu and is destroyed once
  // TrackPopupMenu, which is modal, returns.
  HMENU menu = LoadMenuW(m_settings.instance, MAKEINTRESOURCEW(menuId));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  // Only the main menu asks the autostart switch; the item is checked when OnMenuOpening returns
  // true.
  if (withAutostartMark && m_settings.autostart && m_settings.autostart->OnMenuOpening())
    CheckMenuItem(popup, ID_MENU_AUTOSTART, MF_BYCOMMAND | MF_CHECKED);
  // Without this the menu stays open when the user clicks elsewhere.
  SetForegroundWindow(m_hWnd);
  TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
  // Makes the window process one more message after the menu closes, which tray menus need to
  // behave on their next opening.
  PostMessageW(m_hWnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void CZORBITDlg::OnOpen() {
  SetForegroundWindow(m_hWnd);
  ShowWindow(m_hWnd, SW_RESTORE);
  ShowWindow(m_hWnd, SW_SHOW);
}

// Ids come from both menus and from the skin's menu button; ID_TRAY_EXIT destroys the window,
// whereas the close button only hides it.
void CZORBITDlg::OnCommand(UINT id) {
  switch (id) {
    case ID_SKIN_MENU:
      ShowPopupMenu(IDR_MAIN_MENU, true);
      break;
    case ID_MENU_COMPANY:
      ShellExecuteW(nullptr, L"open", m_settings.companyUrl.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    case ID_APP_ABOUT:
      CQVXAboutDlg(m_settings.instance).DoModal(m_hWnd);
      break;
    case ID_MENU_UPDATE:
      ShellExecuteW(m_hWnd, L"open", m_settings.updaterPath.c_str(), nullptr, nullptr, SW_SHOW);
      break;
    case ID_TRAY_EXIT:
      DestroyWindow(m_hWnd);
      break;
    case ID_TRAY_OPEN:
      OnOpen();
      break;
    case ID_MENU_AUTOSTART:
      if (m_settings.autostart) m_settings.autostart->Toggle();
      break;
    default:
      break;
  }
}

// The browser is a child of the area, so its rectangle starts at 0,0: content {4,30,976,676} puts
// the area at (4,30) sized 972 by 646 and the browser at {0,0,972,646}.
void CZORBITDlg::LayoutBrowserArea() {
  if (!m_browserArea) return;
  const RECT content = m_frame.ContentRect(ClientRect());
  MoveWindow(m_browserArea, content.left, content.top, content.right - content.left, content.bottom - content.top,
             TRUE);
  if (m_browser) m_browser->Move({0, 0, content.right - content.left, content.bottom - content.top});
}

void CZORBITDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  const RECT client = ClientRect();
  // Painted off screen, so a resize does not flicker.
  HDC memory = CreateCompatibleDC(dc);
  // The client rectangle starts at 0,0, so right and bottom are its width and height.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // m_hot makes the button under the mouse draw highlighted.
  m_frame.Paint(memory, client, kWindowText, m_hot, IsZoomed(m_hWnd));
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(m_hWnd, &paint);
}

void CZORBITDlg::OnMouseMove(POINT point) {
  const CSkinFrame::Part hot = m_frame.ButtonAt(point, ClientRect());
  // Repaints only when the hovered part changes. TME_LEAVE fires once, so it is requested again on
  // each change to get the WM_MOUSELEAVE that clears the highlight.
  if (hot == m_hot) return;
  m_hot = hot;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
  TrackMouseEvent(&track);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CZORBITDlg::OnButtonUp(POINT point) {
  // The press is cleared and capture released before acting, so a modal menu or a minimise starts
  // from a clean state.
  const CSkinFrame::Part pressed = m_pressed;
  m_pressed = CSkinFrame::Part::None;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // Releasing over another part, or outside any button, cancels the click.
  if (pressed == CSkinFrame::Part::None || m_frame.ButtonAt(point, ClientRect()) != pressed) return;
  switch (pressed) {
    case CSkinFrame::Part::Menu:
      SendMessageW(m_hWnd, WM_COMMAND, ID_SKIN_MENU, 0);
      break;
    case CSkinFrame::Part::Minimize:
      SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case CSkinFrame::Part::Maximize:
      // One button both maximises and restores, by the window's current state.
      SendMessageW(m_hWnd, WM_SYSCOMMAND, IsZoomed(m_hWnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
      break;
    case CSkinFrame::Part::Close:
      // Goes through SC_CLOSE, so the close button hides into the tray like the system close.
      SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CSkinFrame::Part::None:
      break;
  }
}

// ---- The portal browser ----

void CZORBITDlg::CreateBrowser() {
  // With no portal URL there is no browser, and the area keeps its message.
  if (m_settings.portalUrl.empty()) return;
  // Portal pages get neither a 3-D border nor scroll bars.
  m_uiController.m_bShow3DBorder = FALSE;
  m_uiController.m_bShowScrollBars = FALSE;
  // Reported from inside the control's calls: the control goes later, from
  // the message loop.
  m_uiController.onPortalChanged = [this](CWebUIController::Portal portal) {
    if (portal == CWebUIController::Portal::Unavailable) PostMessageW(m_hWnd, kBrowserUnavailable, 0, 0);
  };
  RECT area{};
  // The area's own client rectangle, in the coordinates the browser is placed in.
  GetClientRect(m_browserArea, &area);
  m_browser = std::make_unique<CWebBrowserHost>(m_uiController);
  m_browser->Create(m_browserArea, area, m_settings.portalUrl);
}

// The control could not be made or cannot load the portal: it goes, and
// the area shows the program's own message; the window works on.
void CZORBITDlg::OnBrowserUnavailable() {
  m_browser.reset();
  // Erasing lets the static control repaint its message where the browser was.
  InvalidateRect(m_browserArea, nullptr, TRUE);
}
