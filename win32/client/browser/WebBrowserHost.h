#pragma once

#include <windows.h>
#include <ole2.h>
#include <exdisp.h>

#include <string>

class CBrowserEvents;
class CBrowserSite;
class CWebUIController;

// The WebBrowser control hosted in a window of ours, in place: made,
// connected to its sink, silent, navigating. Owned by the window, which
// closes it before the window goes away. Every reference taken along the
// way is given back in reverse order.
class CWebBrowserHost {
 public:
  explicit CWebBrowserHost(CWebUIController& controller);
  ~CWebBrowserHost();
  CWebBrowserHost(const CWebBrowserHost&) = delete;
  CWebBrowserHost& operator=(const CWebBrowserHost&) = delete;

  // Creates the control in `parent` over `rect` and starts loading `url`.
  // False when the control cannot be made or cannot start the navigation:
  // then nothing is left behind and the controller has been told.
  bool Create(HWND parent, const RECT& rect, const std::wstring& url);
  bool IsCreated() const { return m_object != nullptr; }
  void Move(const RECT& rect);
  // Lets the browser have its keys (Tab, copy, …) before the message loop
  // translates them; true when it took the message.
  bool PreTranslateMessage(MSG* message);
  // Closes the control and gives back every reference; harmless when none.
  void Destroy();

 private:
  HRESULT Connect();

  CWebUIController& m_controller;
  bool m_oleInitialized = false;
  CBrowserSite* m_site = nullptr;
  CBrowserEvents* m_events = nullptr;
  IOleObject* m_object = nullptr;
  IOleInPlaceObject* m_inPlace = nullptr;
  IWebBrowser2* m_browser = nullptr;
  IConnectionPoint* m_eventPoint = nullptr;
  DWORD m_dwCookie = 0;
};
