#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The portal browser's page policy, in plain terms: the host flags every
// document gets, the context menu rule, and what each completed or failed
// navigation means for the window. The COM side (CBrowserSite,
// CBrowserEvents) asks it and reports to it.
class CWebUIController {
 public:
  enum class Portal { Loading, Shown, Unavailable };

  // DOCHOSTUIFLAG_NO3DBORDER, _SCROLL_NO and _DISABLE_SCRIPT_INACTIVE.
  static constexpr DWORD kNo3DBorder = 0x4, kNoScrollBars = 0x8, kNoScriptWhileInactive = 0x10;

  // `flags` as the browser set them, with this host's flags added.
  DWORD HostFlags(DWORD flags) const;
  // True: the host handled the menu, so the browser shows none of its own.
  // No menu of any kind shows over the portal.
  bool HandlesContextMenu(DWORD menuId) const;

  // A navigation of the top document (topLevel) or of a frame completed,
  // its document completed, or it failed with `status`.
  void OnNavigateComplete(bool topLevel, const std::wstring& url);
  void OnDocumentComplete(bool topLevel, const std::wstring& url);
  void OnNavigateError(bool topLevel, const std::wstring& url, long status);
  // The control could not be created or could not start the navigation.
  void OnBrowserUnavailable();

  Portal State() const { return m_portal; }
  // Completed navigations and documents of frames, the top one excluded.
  int FrameNavigations() const { return m_frameNavigations; }
  int FrameDocuments() const { return m_frameDocuments; }
  const std::wstring& PortalUrl() const { return m_portalUrl; }

  // Called when State() changes.
  std::function<void(Portal)> onPortalChanged;

  // Any non-zero value counts as TRUE; the window sets both before it connects.
  BOOL m_bShow3DBorder = TRUE;
  BOOL m_bShowScrollBars = TRUE;

 private:
  void Change(Portal portal);

  Portal m_portal = Portal::Loading;
  int m_frameNavigations = 0;
  int m_frameDocuments = 0;
  std::wstring m_portalUrl;
};
