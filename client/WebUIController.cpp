#include "WebUIController.h"

using namespace zorbit::client;

// The browser may outlive this object by a moment while its window is torn
// down; it must not call a sink that is gone.
CWebUIController::~CWebUIController() { SetWebBrowser(nullptr); }

HRESULT CWebUIController::SetWebBrowser(IWebBrowser2* browser) {
  if (m_pWebBrowser) {
    m_pWebBrowser->Unadvise(m_dwCookie);
    m_dwCookie = 0;
  }
  m_pWebBrowser = browser;
  if (!browser) return S_OK;
  return browser->Advise(this, &m_dwCookie);
}

HRESULT CWebUIController::Invoke(int dispId, const CDispParams* params) {
  if (!params) return E_INVALIDARG;
  if (dispId != DISPID_NAVIGATECOMPLETE2) return S_OK;
  if (params->rgvarg.size() < 2) return E_INVALIDARG;
  // Reverse order: index 1 is the event's first argument, the browser
  // object (top document or frame) whose navigation completed.
  const CEventArgument& browserObject = params->rgvarg[1];
  if (browserObject.vt != VT_DISPATCH) return E_INVALIDARG;
  InstallUIHandler(browserObject.pdispVal);
  return S_OK;
}

void CWebUIController::InstallUIHandler(IDocumentSite* site) {
  if (!site) return;
  site->SetUIHandler(this);
}

// Handled: the browser shows no context menu of its own.
HRESULT CWebUIController::ShowContextMenu() const { return S_OK; }

HRESULT CWebUIController::GetHostInfo(CDocHostUIInfo* info) const {
  if (!info) return S_OK;
  if (!m_bShow3DBorder) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
  if (!m_bShowScrollBars) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
  info->dwFlags |= DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE;
  return S_OK;
}
