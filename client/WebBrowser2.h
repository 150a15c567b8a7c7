#pragma once

#include <QPointer>
#include <QWebEngineView>

#include "WebUIController.h"

namespace zorbit::client {

class CPortalPage;
class CPortalRecovery;

// The embedded browser as the main window drives it: silent or not, where
// it goes, and each completed navigation told to its customisation.
class CWebBrowser2 : public QWebEngineView {
  Q_OBJECT
 public:
  explicit CWebBrowser2(QWidget* parent = nullptr);
  ~CWebBrowser2() override;

  // Silent: no dialogs of the engine's own.
  void SetSilent(bool silent);
  // False for a URL that is not valid.
  bool Navigate(const QString& url);

  // The controller that speaks for the host before the first document took
  // its handler.
  void SetCustomisation(CWebUIController* controller) { m_customisation = controller; }
  CWebUIController* Customisation() const { return m_customisation; }

  CPortalPage* Page() const { return m_page; }
  CPortalRecovery* Recovery() const { return m_recovery; }

 signals:
  // The top document's navigation completed; `site` takes its UI handler.
  void navigateComplete(IDocumentSite* site);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnLoadFinished();
  void UpdateScriptGate();
  CHostInfo HostInfo() const;

  CPortalPage* m_page;
  CPortalRecovery* m_recovery;
  QPointer<CWebUIController> m_customisation;
  QWidget* m_watchedHost = nullptr;
  bool m_hostActivated = false;
  bool m_loadedWithoutScripts = false;
};

}  // namespace zorbit::client
