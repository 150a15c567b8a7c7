/*
 * Watches the page's loads; when one fails at engine level, or ends with an HTTP error status
 * whose document is blank, it logs the address, shows the program's own unreachable page and arms
 * a single-shot retry timer. A retry sends a HEAD request for an http or https address and reloads
 * the page only once any HTTP status comes back; other schemes are reloaded at once. m_failures
 * sets the backoff and is cleared when a server page is shown or when the network becomes
 * reachable, which also probes at once. m_loadSerial and m_ownPageLoading keep late answers and
 * the own page's load events from counting.
 */
#include "PortalRecovery.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>

#include "core/log/Log.h"
#include "skin/SkinColor.h"

namespace zorbit::client {

namespace {
constexpr std::chrono::milliseconds kFirstRetryDelay{2000};
constexpr std::chrono::milliseconds kLongestRetryDelay{60000};
constexpr int kProbeTimeoutMs = 10000;
// The engine's code for a load that another load or a stop cut short.
constexpr int kErrAborted = -3;
constexpr char kLogCategory[] = "client";

// Colours go into the page's CSS in #rrggbb form.
QString Css(const QColor& color) { return color.name(QColor::HexRgb); }
QString Css(const zorbit::skin::SkinColor& color) { return Css(zorbit::skin::ToQColor(color)); }
}  // namespace

bool IsEngineLevelFailure(QWebEngineLoadingInfo::LoadStatus status, QWebEngineLoadingInfo::ErrorDomain domain,
                          int errorCode, bool isErrorPage) {
  if (status != QWebEngineLoadingInfo::LoadFailedStatus) return false;
  // The server answered: its page is shown as sent, unless the engine put an
  // error page of its own in place of an empty answer.
  if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain) return isErrorPage;
  if (domain == QWebEngineLoadingInfo::InternalErrorDomain && errorCode == kErrAborted) return false;
  return true;
}

bool IsBlankDocument(const QString& html) {
  // Compiled once and reused by every call; the backreference \1 makes each hidden element end at
  // its own closing tag.
  static const QRegularExpression hidden(
      QStringLiteral("<(head|script|style|template)\\b.*?</\\1\\s*>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression content(
      QStringLiteral("<(img|iframe|frame|object|embed|video|audio|canvas|svg|input|button|select|textarea)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString visible = html;
  visible.remove(hidden);
  if (visible.contains(content)) return false;
  visible.remove(tag);
  visible.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  // Example: <html><head><title>x</title></head><body>&nbsp;</body></html> loses its head, has no
  // content tag, keeps only &nbsp; once the tags go, which becomes a space and trims to empty, so
  // it is blank. Any <img> left outside the hidden elements makes it not blank.
  return visible.trimmed().isEmpty();
}

std::chrono::milliseconds RetryDelay(int failures) {
  std::chrono::milliseconds delay = kFirstRetryDelay;
  // Example: 1 failure gives 2000 ms, 2 gives 4000, 3 gives 8000; 6 doubles to 64000, which min
  // caps to 60000. Zero or fewer failures also give 2000, and the loop stops doubling at the cap,
  // so large counts cannot overflow.
  for (int i = 1; i < failures && delay < kLongestRetryDelay; ++i) delay *= 2;
  return std::min(delay, kLongestRetryDelay);
}

QString UnreachablePageHtml(const zorbit::skin::CSkinObject& skin) {
  return QStringLiteral(
             "<!doctype html><html lang=\"zh-CN\" id=\"zorbit-portal-unreachable\"><head><meta charset=\"utf-8\">"
             "<title>%1</title><style>"
             "html,body{margin:0;height:100%;overflow:hidden}"
             "body{display:flex;align-items:center;justify-content:center;background:%2;color:%3;"
             "font-family:'Noto Sans CJK SC','WenQuanYi Micro Hei',sans-serif}"
             ".card{max-width:36em;padding:2em 2.5em;border:2px solid %4;border-radius:8px;background:%5}"
             "h1{font-size:1.5em;margin:0 0 .8em}p{font-size:1.05em;line-height:1.7;margin:.4em 0}"
             "</style></head><body><div class=\"card\" role=\"alert\">"
             "<h1>暂时无法连接到门户网站</h1>"
             "<p>服务器没有响应，或者网络连接已断开。</p>"
             "<p>筑标讯会自动重试，网络恢复后将立即重新打开门户，无需任何操作。</p>"
             "</div></body></html>")
      .arg(QString::fromUtf8(kUnreachableTitle), Css(skin.captionColor), Css(skin.captionTextColor),
           Css(skin.borderColor), Css(zorbit::skin::ToQColor(skin.captionColor).darker(115)));
}


namespace {
// The probe goes the way the engine goes: through the proxy that the
// environment names.
class CSystemProxyFactory : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return systemProxyForQuery(query);
  }
};
}  // namespace

CPortalRecovery::CPortalRecovery(QWebEnginePage* page, std::function<zorbit::skin::CSkinObject()> skin, QObject* parent)
    : QObject(parent),
      m_page(page),
      m_skin(std::move(skin)),
      m_probe(new QNetworkAccessManager(this)),
      m_retry(new QTimer(this)) {
  // The manager takes ownership of the factory.
  m_probe->setProxyFactory(new CSystemProxyFactory);
  m_retry->setSingleShot(true);
  // Every timeout runs Probe; each new failure re-arms the timer with the current delay.
  connect(m_retry, &QTimer::timeout, this, &CPortalRecovery::Probe);
  connect(m_page, &QWebEnginePage::loadingChanged, this, &CPortalRecovery::OnLoadingChanged);
  connect(m_probe, &QNetworkAccessManager::finished, this, &CPortalRecovery::OnProbeFinished);
  WatchNetwork();
}

void CPortalRecovery::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  const bool ownPage = info.url().scheme() == QLatin1String("data");
  // setHtml loads the own page as a data: address; its events are dropped until one that is not a
  // start clears m_ownPageLoading.
  if (m_ownPageLoading && ownPage) {
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) m_ownPageLoading = false;
    return;
  }
  // Each start bumps the serial, so a toHtml answer about an older load is discarded.
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) ++m_loadSerial;
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
      info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
    return;
  if (IsEngineLevelFailure(info.status(), info.errorDomain(), info.errorCode(), info.isErrorPage())) {
    OnFailure(info.url(), QStringLiteral("%1 %2").arg(info.errorCode()).arg(info.errorString()));
    return;
  }
  if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
      info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
    return;  // cut short by another load, which speaks for itself
  if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
    // An error status: the server's page stays, unless its answer was empty
    // and so shows nothing at all.
    const quint64 serial = m_loadSerial;
    const QUrl url = info.url();
    const int status = info.errorCode();
    // The document is read asynchronously; the QPointer drops the answer if this object is gone,
    // and the serial drops it if a newer load has started.
    m_page->toHtml([self = QPointer<CPortalRecovery>(this), serial, url, status](const QString& html) {
      if (!self || serial != self->m_loadSerial) return;
      if (IsBlankDocument(html)) {
        self->OnFailure(url, QStringLiteral("HTTP %1 with an empty answer").arg(status));
      } else {
        self->OnPortalShown();
      }
    });
    return;
  }
  // Only a load that succeeded gets here; it clears the failure count and any pending retry.
  OnPortalShown();
}

void CPortalRecovery::OnFailure(const QUrl& url, const QString& cause) {
  // The logged address leaves out user info and query.
  zorbit::log::Warning(kLogCategory, QStringLiteral("%1 did not load: %2")
                                         .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), cause)
                                         .toStdString());
  m_failedUrl = url;
  ++m_failures;
  ShowOwnPage();
  ScheduleRetry();
}

// A document the server sent is on screen.
void CPortalRecovery::OnPortalShown() {
  if (m_ownPageShown) zorbit::log::Info(kLogCategory, "the portal loaded again");
  m_ownPageShown = false;
  m_failures = 0;
  m_retry->stop();
}

void CPortalRecovery::ShowOwnPage() {
  m_ownPageLoading = true;
  m_ownPageShown = true;
  // An empty skin callback falls back to the plain skin's colours.
  m_page->setHtml(UnreachablePageHtml(m_skin ? m_skin() : zorbit::skin::CSkinObject::Plain()));
}

// OnFailure and OnProbeFinished count the failure before calling this, so the first retry waits
// 2000 ms.
void CPortalRecovery::ScheduleRetry() { m_retry->start(RetryDelay(m_failures)); }

// Asks the server first, so the page on screen stays ours until the engine
// has something to show.
void CPortalRecovery::Probe() {
  // Nothing to do once the portal is back, and only one HEAD request is out at a time.
  if (!m_ownPageShown || m_pendingProbe) return;
  // The network watcher calls this too, so a timer still armed is stopped.
  m_retry->stop();
  const QString scheme = m_failedUrl.scheme();
  // Only http and https can be asked with HEAD; any other address is reloaded, and its outcome
  // comes back through OnLoadingChanged.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    m_page->load(m_failedUrl);
    return;
  }
  QNetworkRequest request(m_failedUrl);
  request.setTransferTimeout(kProbeTimeoutMs);
  m_pendingProbe = m_probe->head(request);
}

void CPortalRecovery::OnProbeFinished(QNetworkReply* reply) {
  // Every reply is released, stale ones included; only the one Probe is waiting for counts.
  reply->deleteLater();
  if (reply != m_pendingProbe) return;
  m_pendingProbe = nullptr;
  if (!m_ownPageShown) return;
  // Any HTTP answer, even an error status, means the server is there.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    m_page->load(m_failedUrl);
  } else {
    // No HTTP status at all counts as one more failure, so the next wait is longer.
    ++m_failures;
    ScheduleRetry();
  }
}

// When the system can tell that the network came back, the next try is now.
void CPortalRecovery::WatchNetwork() {
  // Without a backend that reports reachability, only the timer retries.
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return;
  connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
          [this](QNetworkInformation::Reachability reachability) {
            // Local, Site and Online all count as reachable.
            if (reachability == QNetworkInformation::Reachability::Disconnected ||
                reachability == QNetworkInformation::Reachability::Unknown || !m_ownPageShown)
              return;
            // Back to the shortest delay for the tries that follow.
            m_failures = 0;
            Probe();
          });
}

}  // namespace zorbit::client
