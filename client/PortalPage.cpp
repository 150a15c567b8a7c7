#include "PortalPage.h"

#include <QWebEngineLoadingInfo>
#include <QUuid>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "WebUIController.h"
#include "core/log/Log.h"

namespace zorbit::client {

namespace {
constexpr char kHostFlagsScript[] = "zorbit-host-flags";
constexpr char kEscapeScript[] = "zorbit-escape";

// The engine keeps every Escape for itself, used or not; a document that
// wants Escape cancels it. So the watcher, in its own world, looks once all
// the document's handlers had their turn.
QWebEngineScript EscapeWatcher(const QString& token) {
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kEscapeScript));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(true);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setSourceCode(QStringLiteral(
                           "window.addEventListener('keydown',function(e){"
                           "if(e.key!=='Escape'||e.repeat||e.isComposing)return;"
                           "setTimeout(function(){if(!e.defaultPrevented)console.log('%1');},0);});")
                           .arg(token));
  return script;
}

// Runs in every document, the top one and each frame, as it is created:
// frames drawn with no border of their own. :where() keeps the rule below
// any border that the page itself gives a frame.
QString BorderlessFramesSource() {
  return QStringLiteral(
      "(function(){var s=document.createElement('style');"
      "s.textContent=':where(frame,iframe){border-style:none}';"
      "(document.head||document.documentElement).appendChild(s);})();");
}
}  // namespace

CPortalPage::CPortalPage(QObject* parent) : QWebEnginePage(parent) {
  // A page that cannot be loaded gets the program's own page, never the
  // engine's English one, not even for a moment.
  settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  m_escapeToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  scripts().insert(EscapeWatcher(m_escapeToken));
  // Pop-ups that the user did not ask for are dropped; a link meant for a
  // new window opens in this one, the only window the client has.
  connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    if (request.isUserInitiated()) setUrl(request.requestedUrl());
  });
  // The engine shows its own error page; the log keeps the address and why.
  connect(this, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    zorbit::log::Warning("portal", "loading " + info.url().toString().toStdString() + " failed: " +
                                       info.errorString().toStdString() + " (error " +
                                       std::to_string(info.errorCode()) + ")");
  });
}

void CPortalPage::SetUIHandler(CWebUIController* handler) {
  m_uiHandler = handler;
  ApplyHostInfo(handler ? handler->GetHostInfo() : CHostInfo{});
  emit uiHandlerInstalled();
}

void CPortalPage::ApplyHostInfo(const CHostInfo& info) {
  settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !info.noScrollBars);

  QWebEngineScriptCollection& collection = scripts();
  for (const QWebEngineScript& old : collection.find(QString::fromLatin1(kHostFlagsScript)))
    collection.remove(old);
  if (info.no3DBorder) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kHostFlagsScript));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(BorderlessFramesSource());
    collection.insert(script);
    // The document that just completed was created before the script.
    runJavaScript(BorderlessFramesSource(), QWebEngineScript::ApplicationWorld);
  }
}

// Silent: script dialogs are answered as if dismissed, and nothing shows.
void CPortalPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  if (!m_bSilent) QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool CPortalPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  return m_bSilent ? false : QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool CPortalPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
  return m_bSilent ? false : QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void CPortalPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                          int lineNumber, const QString& sourceID) {
  if (message == m_escapeToken) {
    emit escapeUnused();
    return;
  }
  QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

}  // namespace zorbit::client
