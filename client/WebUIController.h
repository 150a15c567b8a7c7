#pragma once

#include <cstdint>

#include "BrowserInterfaces.h"

// Stands between the main window and the browser: as the browser's event
// sink it waits for each completed navigation and then installs itself as
// that document's UI handler, which takes the context menu away and asks
// for no 3-D border and no scroll bars (each under a setting) and for no
// scripts before the document is active.
class CWebUIController {
 public:
  using HRESULT = zorbit::client::HRESULT;

  CWebUIController() = default;
  ~CWebUIController();
  CWebUIController(const CWebUIController&) = delete;
  CWebUIController& operator=(const CWebUIController&) = delete;

  // Connects the event sink to `browser` after disconnecting it from the
  // previous one. Null disconnects.
  HRESULT SetWebBrowser(zorbit::client::IWebBrowser2* browser);

  // Event sink: only a completed navigation does anything.
  HRESULT Invoke(int dispId, const zorbit::client::CDispParams* params);

  // UI handler of a document.
  HRESULT ShowContextMenu() const;
  HRESULT GetHostInfo(zorbit::client::CDocHostUIInfo* info) const;

  // Any non-zero value counts as true.
  int m_bShow3DBorder = 1;
  int m_bShowScrollBars = 1;

 private:
  void InstallUIHandler(zorbit::client::IDocumentSite* site);

  zorbit::client::IWebBrowser2* m_pWebBrowser = nullptr;
  std::uint32_t m_dwCookie = 0;
};
