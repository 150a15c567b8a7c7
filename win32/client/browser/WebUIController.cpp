#include "win32/client/browser/WebUIController.h"

DWORD CWebUIController::HostFlags(DWORD flags) const {
  if (!m_bShow3DBorder) flags |= kNo3DBorder;
  if (!m_bShowScrollBars) flags |= kNoScrollBars;
  return flags | kNoScriptWhileInactive;
}

bool CWebUIController::HandlesContextMenu(DWORD) const { return true; }

void CWebUIController::OnNavigateComplete(bool topLevel, const std::wstring& url) {
  if (!topLevel) {
    ++m_frameNavigations;
    return;
  }
  m_portalUrl = url;
}

void CWebUIController::OnDocumentComplete(bool topLevel, const std::wstring& url) {
  if (!topLevel) {
    ++m_frameDocuments;
    return;
  }
  m_portalUrl = url;
  // A document that completes after a failure still shows: the portal is there.
  Change(Portal::Shown);
}

void CWebUIController::OnNavigateError(bool topLevel, const std::wstring&, long) {
  // A frame that fails leaves the rest of the portal as it is.
  if (topLevel && m_portal != Portal::Shown) Change(Portal::Unavailable);
}

void CWebUIController::OnBrowserUnavailable() { Change(Portal::Unavailable); }

void CWebUIController::Change(Portal portal) {
  if (portal == m_portal) return;
  m_portal = portal;
  if (onPortalChanged) onPortalChanged(portal);
}
