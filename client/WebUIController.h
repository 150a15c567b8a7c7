#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace zorbit::client {

class CWebBrowser2;
class CWebUIController;

// What a document's host asks of it.
struct CHostInfo {
  bool no3DBorder = false;              // frames drawn without a border of their own
  bool noScrollBars = false;
  bool noScriptsWhileInactive = false;  // no scripts until the host window was shown
  bool operator==(const CHostInfo&) const = default;
};

// A browser object whose navigation completed (the top document's or a
// frame's): it takes a UI handler for its document.
class IDocumentSite {
 public:
  virtual void SetUIHandler(CWebUIController* handler) = 0;

 protected:
  ~IDocumentSite() = default;
};

// Stands between the main window and the browser: it listens for each
// completed navigation and then installs itself as that document's UI
// handler, which takes the context menu away and asks for no 3-D border and
// no scroll bars (each under a setting) and for no scripts before the
// document is active.
class CWebUIController : public QObject {
  Q_OBJECT
 public:
  CWebUIController() = default;
  ~CWebUIController() override;

  // Listens to `browser` instead of the browser before it. Null stops
  // listening.
  void SetWebBrowser(CWebBrowser2* browser);

  // A completed navigation: the document takes this controller as its UI
  // handler. A null site is passed over.
  void OnNavigateComplete(IDocumentSite* site);

  // UI handler of a document. True: the menu was handled, so the browser
  // shows none of its own.
  bool ShowContextMenu() const;
  CHostInfo GetHostInfo() const;

  // Any non-zero value counts as true.
  int m_bShow3DBorder = 1;
  int m_bShowScrollBars = 1;

 private:
  QPointer<CWebBrowser2> m_pWebBrowser;
  QMetaObject::Connection m_navigateComplete;
};

}  // namespace zorbit::client
