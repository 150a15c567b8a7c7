#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include "WebUIController.h"

namespace zorbit::client {

// Page policy of the embedded browser: the top document's site for the UI
// handler, and the Silent property (no dialogs of the engine's own).
class CPortalPage : public QWebEnginePage, public IDocumentSite {
  Q_OBJECT
 public:
  explicit CPortalPage(QObject* parent = nullptr);

  void SetUIHandler(CWebUIController* handler) override;
  CWebUIController* UIHandler() const { return m_uiHandler; }

  // No scroll bars and borderless frames as the host asks, for every
  // document created from now on and the current one.
  void ApplyHostInfo(const CHostInfo& info);

  void SetSilent(bool silent) { m_bSilent = silent; }
  bool IsSilent() const { return m_bSilent; }

 signals:
  void uiHandlerInstalled();
  // Escape went to a document that did not use it (no handler cancelled it).
  void escapeUnused();

 protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;

 private:
  // A handler that goes away leaves the page without one.
  QPointer<CWebUIController> m_uiHandler;
  bool m_bSilent = false;
  // What the Escape watcher reports; unknown to the documents' own scripts.
  QString m_escapeToken;
};

}  // namespace zorbit::client
