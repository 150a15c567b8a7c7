#pragma once

#include <QWebEngineView>
#include <map>

#include "BrowserInterfaces.h"

class CPortalPage;
class CPortalRecovery;

// The embedded browser as the main window drives it: property puts and
// method calls by id, and the event connection of the customisation.
class CWebBrowser2 : public QWebEngineView, public zorbit::client::IWebBrowser2 {
  Q_OBJECT
 public:
  explicit CWebBrowser2(QWidget* parent = nullptr);
  ~CWebBrowser2() override;

  // The browser's own interface, or null when it has no page.
  zorbit::client::IWebBrowser2* GetControlUnknown();

  // Silent takes a bool, Left, Top, Width and Height an int. False for an id
  // it does not know or a value of the wrong kind.
  bool PutProperty(int dispId, const QVariant& value);
  // Navigate (104) with the URL; the optional arguments are absent.
  bool Navigate(const QString& url);

  zorbit::client::HRESULT Advise(CWebUIController* sink, std::uint32_t* cookie) override;
  zorbit::client::HRESULT Unadvise(std::uint32_t cookie) override;

  CPortalPage* Page() const { return m_page; }
  CPortalRecovery* Recovery() const { return m_recovery; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnLoadFinished();
  void UpdateScriptGate();
  std::uint32_t HostFlags() const;

  CPortalPage* m_page;
  CPortalRecovery* m_recovery;
  std::map<std::uint32_t, CWebUIController*> m_sinks;
  std::uint32_t m_nextCookie = 1;
  QWidget* m_watchedHost = nullptr;
  bool m_hostActivated = false;
  bool m_loadedWithoutScripts = false;
};
