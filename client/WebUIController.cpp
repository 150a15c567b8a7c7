#include "WebUIController.h"

#include "WebBrowser2.h"

namespace zorbit::client {

// The browser may outlive this object by a moment while its window is torn
// down; it must not turn to a controller that is gone.
CWebUIController::~CWebUIController() { SetWebBrowser(nullptr); }

void CWebUIController::SetWebBrowser(CWebBrowser2* browser) {
  if (m_pWebBrowser) {
    disconnect(m_navigateComplete);
    if (m_pWebBrowser->Customisation() == this) m_pWebBrowser->SetCustomisation(nullptr);
  }
  m_pWebBrowser = browser;
  if (!browser) return;
  m_navigateComplete =
      connect(browser, &CWebBrowser2::navigateComplete, this, &CWebUIController::OnNavigateComplete);
  browser->SetCustomisation(this);
}

void CWebUIController::OnNavigateComplete(IDocumentSite* site) {
  if (site) site->SetUIHandler(this);
}

bool CWebUIController::ShowContextMenu() const { return true; }

CHostInfo CWebUIController::GetHostInfo() const {
  return CHostInfo{.no3DBorder = !m_bShow3DBorder, .noScrollBars = !m_bShowScrollBars, .noScriptsWhileInactive = true};
}

}  // namespace zorbit::client
