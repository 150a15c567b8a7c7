#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <chrono>
#include <functional>

#include "core/skin/SkinFile.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebEnginePage;

namespace zorbit::client {

// Whether a finished load is one the engine could not get from a server at
// all (no connection, name not found, refused, the engine's own error page):
// those get the program's own page. A page the server answered, whatever
// its status, is the server's to show; a load cut short by another is none.
bool IsEngineLevelFailure(QWebEngineLoadingInfo::LoadStatus status, QWebEngineLoadingInfo::ErrorDomain domain,
                          int errorCode, bool isErrorPage);

// Whether a document as the engine serialises it shows nothing: no text
// and no picture, frame, form control or other embedded content. An error
// status with such a document is an empty answer, not a page.
bool IsBlankDocument(const QString& html);

// The wait before the retry that follows `failures` failed attempts in a
// row (1 for the first): a few seconds, doubling up to a minute.
std::chrono::milliseconds RetryDelay(int failures);

// The program's own page for a portal it cannot reach, in the skin's
// colours. Its title is kUnreachableTitle.
QString UnreachablePageHtml(const zorbit::skin::CSkinObject& skin);
inline constexpr char kUnreachableTitle[] = "筑标讯 - 无法连接门户";


// Stands in for a page the engine cannot load: shows the program's own page
// instead, asks the server again with growing pauses and as soon as the
// network comes back, and loads the page again once the server answers.
class CPortalRecovery : public QObject {
  Q_OBJECT
 public:
  // `skin` gives the colours of the window the page is shown in.
  CPortalRecovery(QWebEnginePage* page, std::function<zorbit::skin::CSkinObject()> skin, QObject* parent = nullptr);

  bool IsShowingOwnPage() const { return m_ownPageShown; }

 private:
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnFailure(const QUrl& url, const QString& cause);
  void OnPortalShown();
  void ShowOwnPage();
  void ScheduleRetry();
  void Probe();
  void OnProbeFinished(QNetworkReply* reply);
  void WatchNetwork();

  QWebEnginePage* m_page;
  std::function<zorbit::skin::CSkinObject()> m_skin;
  QNetworkAccessManager* m_probe;
  QTimer* m_retry;
  QNetworkReply* m_pendingProbe = nullptr;
  QUrl m_failedUrl;
  int m_failures = 0;
  // Counts the loads started, so a late answer about an older one is ignored.
  quint64 m_loadSerial = 0;
  bool m_ownPageLoading = false;
  bool m_ownPageShown = false;
};

}  // namespace zorbit::client
