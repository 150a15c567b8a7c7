#include "WebBrowser2.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QWebEngineSettings>

#include "PortalPage.h"
#include "PortalRecovery.h"
#include "skin/SkinFrame.h"
#include "WebUIController.h"

using namespace zorbit::client;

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
  // No event reaches a sink while the page goes away.
  m_sinks.clear();
  disconnect(m_page, nullptr, this, nullptr);
}

IWebBrowser2* CWebBrowser2::GetControlUnknown() { return m_page ? this : nullptr; }

bool CWebBrowser2::PutProperty(int dispId, const QVariant& value) {
  if (dispId == DISPID_SILENT) {
    if (value.typeId() != QMetaType::Bool) return false;
    m_page->SetSilent(value.toBool());
    return true;
  }
  if (value.typeId() != QMetaType::Int) return false;
  const int v = value.toInt();
  QRect r = geometry();
  switch (dispId) {
    case DISPID_LEFT: r.moveLeft(v); break;
    case DISPID_TOP: r.moveTop(v); break;
    case DISPID_WIDTH: r.setWidth(v); break;
    case DISPID_HEIGHT: r.setHeight(v); break;
    default: return false;
  }
  setGeometry(r);
  return true;
}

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
  if (!m_page->UIHandler()) m_page->ApplyHostFlags(HostFlags());
  m_page->load(target);
  return true;
}

HRESULT CWebBrowser2::Advise(CWebUIController* sink, std::uint32_t* cookie) {
  if (!sink || !cookie) return E_INVALIDARG;
  *cookie = m_nextCookie++;
  m_sinks[*cookie] = sink;
  return S_OK;
}

HRESULT CWebBrowser2::Unadvise(std::uint32_t cookie) {
  return m_sinks.erase(cookie) ? S_OK : E_INVALIDARG;
}

// The top document's navigation completed (a failed one shows the engine's
// error page, which is a document too): tell the sinks, browser object first
// in the argument list's reverse order.
void CWebBrowser2::OnLoadFinished() {
  if (!page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
    m_loadedWithoutScripts = true;
  CDispParams params;
  params.rgvarg.push_back(CEventArgument{static_cast<std::uint16_t>(VT_VARIANT | VT_BYREF), nullptr});
  params.rgvarg.push_back(CEventArgument{VT_DISPATCH, m_page});
  const auto sinks = m_sinks;
  for (const auto& [cookie, sink] : sinks) sink->Invoke(DISPID_NAVIGATECOMPLETE2, &params);
}

std::uint32_t CWebBrowser2::HostFlags() const {
  CDocHostUIInfo info;
  if (CWebUIController* handler = m_page->UIHandler()) {
    handler->GetHostInfo(&info);
  } else if (!m_sinks.empty()) {
    // Before the first document took its handler the connected
    // customisation speaks for the host.
    m_sinks.begin()->second->GetHostInfo(&info);
  }
  return info.dwFlags;
}

// Scripts of a document do not run while the host window has never been
// shown: a window that is created and torn down unseen (hand-off to the
// updater) runs none of the portal's scripts. A document loaded meanwhile is
// loaded again once the window shows.
void CWebBrowser2::UpdateScriptGate() {
  const bool allowed = m_hostActivated || !(HostFlags() & DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE);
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
  if (CWebUIController* handler = m_page->UIHandler(); handler && handler->ShowContextMenu() == S_OK) {
    event->accept();
    return;
  }
  QWebEngineView::contextMenuEvent(event);
}
