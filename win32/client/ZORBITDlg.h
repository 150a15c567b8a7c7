#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "win32/client/AutostartSwitch.h"
#include "win32/client/SkinFrame.h"
#include "win32/client/browser/WebBrowserHost.h"
#include "win32/client/browser/WebUIController.h"

// The client's main window: no caption of its own but the skin's frame
// (border, bar, menu/minimise/maximise/close), the browser's area, the
// tray icon and the two menus. Closing hides it into the tray; only the tray
// menu's 退出 (or WM_CLOSE) destroys it, ending the message loop.
class CZORBITDlg {
 public:
  static constexpr UINT kTrayMessage = WM_USER;
  static constexpr UINT kTrayIconId = 128;
  static constexpr wchar_t kWindowClass[] = L"ZORBITMainWindow";
  // What the browser's area shows when the portal cannot be shown there.
  static constexpr wchar_t kBrowserAreaText[] = L"筑标讯无法在此显示门户页面。";

  struct Settings {
    HINSTANCE instance = nullptr;
    std::wstring instanceName;  // names the window property (value 1)
    zorbit::skin::CSkinObject skin = zorbit::skin::CSkinObject::Plain();
    std::wstring companyUrl;
    std::wstring programPath;   // the client's executable, for the Run value
    std::wstring updaterPath;   // ZORBITUpdate.exe beside it
    CAutostartSwitch* autostart = nullptr;  // none: the switch does nothing
    std::wstring portalUrl;     // none: no browser, the area shows its message
  };

  explicit CZORBITDlg(Settings settings);
  ~CZORBITDlg();
  CZORBITDlg(const CZORBITDlg&) = delete;
  CZORBITDlg& operator=(const CZORBITDlg&) = delete;

  // Creates the window hidden, with the tray icon; false when it could not.
  bool Create();
  HWND Window() const { return m_hWnd; }
  bool HasTrayIcon() const { return m_bTrayIcon; }

  // The portal browser in the browser area (id 1000).
  static constexpr UINT kBrowserUnavailable = WM_APP + 1;
  bool HasBrowser() const { return m_browser && m_browser->IsCreated(); }
  const CWebUIController& UIController() const { return m_uiController; }
  // For the message loop: the browser's own keys.
  bool PreTranslateMessage(MSG* message) { return m_browser && m_browser->PreTranslateMessage(message); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreate();
  void OnDestroy();
  LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  void OnCommand(UINT id);
  void ShowPopupMenu(UINT menuId, bool withAutostartMark);
  void OnOpen();
  void LayoutBrowserArea();
  void OnPaint();
  void OnMouseMove(POINT point);
  void OnButtonUp(POINT point);
  RECT ClientRect() const;
  // The portal browser.
  void CreateBrowser();
  void OnBrowserUnavailable();

  Settings m_settings;
  CSkinFrame m_frame;
  HWND m_hWnd = nullptr;
  HWND m_browserArea = nullptr;
  HICON m_hIcon = nullptr;
  HICON m_hIconSmall = nullptr;
  HICON m_hTrayIcon = nullptr;
  HFONT m_hFont = nullptr;
  NOTIFYICONDATAW m_nid{};
  bool m_bTrayIcon = false;
  CSkinFrame::Part m_hot = CSkinFrame::Part::None;
  CSkinFrame::Part m_pressed = CSkinFrame::Part::None;
  // The controller outlives the host, which reports to it.
  CWebUIController m_uiController;
  std::unique_ptr<CWebBrowserHost> m_browser;
};
