#include "WebBrowser2.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QWebEngineSettings>

#include "PortalPage.h"
#include "PortalRecovery.h"
#include "skin/SkinFrame.h"
#include "WebUIController.h"

namespace zorbit::client {

using namespace zorbit::skin;

CWebBrowser2::CWebBrowser2(QWidget* parent)
    : QWebEngineView(parent),
      m_page(new CPortalPage(this)),
      m_recovery(new CPortalRecovery(
          m_page,
          [this] {
            const CSkinFrame* frame = CSkinFrame::Of(window());
            return frame ? frame->Skin() : CSkinObject::Plain();
          },
          this)) {
  setAccessibleName(QString::fromUtf8("门户网站"));
  setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, &CWebBrowser2::OnLoadFinished);
  connect(m_page, &CPortalPage::uiHandlerInstalled, this, &CWebBrowser2::UpdateScriptGate);
}

CWebBrowser2::~CWebBrowser2() {
  // No completed navigation reaches a controller while the page goes away.
  disconnect(m_page, nullptr, this, nullptr);
}

void CWebBrowser2::SetSilent(bool silent) { m_page->SetSilent(silent); }

bool CWebBrowser2::Navigate(const QString& url) {
  const QUrl target(url);
  if (!target.isValid()) return false;
  if (QWidget* host = window(); host != m_watchedHost) {
    if (m_watchedHost) m_watchedHost->removeEventFilter(this);
    m_watchedHost = host;
    m_watchedHost->installEventFilter(this);
  }
  UpdateScriptGate();
  // The host flags hold from the first paint of the first document, not
  // only once a document has taken its handler.
  if (!m_page->UIHandler()) m_page->ApplyHostInfo(HostInfo());
  m_page->load(target);
  return true;
}

// The top document's navigation completed, a failed one included: the
// controller hears of it.
void CWebBrowser2::OnLoadFinished() {
  if (!page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
    m_loadedWithoutScripts = true;
  emit navigateComplete(m_page);
}

CHostInfo CWebBrowser2::HostInfo() const {
  if (const CWebUIController* handler = m_page->UIHandler()) return handler->GetHostInfo();
  // Before the first document took its handler the customisation speaks for
  // the host.
  if (m_customisation) return m_customisation->GetHostInfo();
  return {};
}

// Scripts of a document do not run while the host window has never been
// shown: a window that is created and torn down unseen (hand-off to the
// updater) runs none of the portal's scripts. A document loaded meanwhile is
// loaded again once the window shows.
void CWebBrowser2::UpdateScriptGate() {
  const bool allowed = m_hostActivated || !HostInfo().noScriptsWhileInactive;
  page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, allowed);
  if (allowed && m_loadedWithoutScripts) {
    m_loadedWithoutScripts = false;
    page()->triggerAction(QWebEnginePage::Reload);
  }
}

bool CWebBrowser2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedHost && event->type() == QEvent::Show && !m_hostActivated) {
    m_hostActivated = true;
    UpdateScriptGate();
  }
  return QWebEngineView::eventFilter(watched, event);
}

void CWebBrowser2::contextMenuEvent(QContextMenuEvent* event) {
  if (CWebUIController* handler = m_page->UIHandler(); handler && handler->ShowContextMenu()) {
    event->accept();
    return;
  }
  QWebEngineView::contextMenuEvent(event);
}

}  // namespace zorbit::client
