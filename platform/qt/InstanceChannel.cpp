#include "InstanceChannel.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstring>
#include <string>

#include "core/log/Log.h"

namespace zorbit::platform {

namespace {
constexpr char kActivateRequest[] = "activate\n";
constexpr char kQuitRequest[] = "quit\n";
constexpr char kReply[] = "ok\n";

// Connects to the running copy's window and sends one request; retries
// until the deadline, since the window may not listen yet.
bool SendRequest(const QString& instanceName, const char* request, std::chrono::milliseconds deadline) {
  const QString name = InstanceServerName(instanceName);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < deadline.count()) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(200)) {
      socket.write(request);
      socket.waitForBytesWritten(500);
      while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
      }
      return socket.canReadLine() && socket.readLine() == kReply;
    }
    QThread::msleep(100);
  }
  zorbit::log::Warning("instance", "no running copy answered on " + name.toStdString() + " within " +
                                       std::to_string(deadline.count()) + " ms (request " +
                                       std::string(request, std::strlen(request) - 1) + ")");
  return false;
}
}  // namespace

QString InstanceServerName(const QString& instanceName) {
  return instanceName + QStringLiteral("-") + QString::number(getuid());
}

CInstanceServer::CInstanceServer(const QString& instanceName, QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = InstanceServerName(instanceName);
  // Only the first copy gets here (it holds the instance lock), so a socket
  // that is already there was left behind by a copy that was killed.
  if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
    QLocalServer::removeServer(name);
    m_server->listen(name);
  }
  if (!m_server->isListening())
    zorbit::log::Error("instance", "cannot listen on " + name.toStdString() + ": " +
                                       m_server->errorString().toStdString());
  connect(m_server, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

CInstanceServer::~CInstanceServer() { m_server->close(); }

bool CInstanceServer::IsListening() const { return m_server->isListening(); }

void CInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine();
      if (request == kActivateRequest) {
        emit activationRequested();
        socket->write(kReply);
        socket->flush();
      } else if (request == kQuitRequest) {
        // Answered first: quitting takes this channel away.
        socket->write(kReply);
        socket->flush();
        socket->disconnectFromServer();
        zorbit::log::Info("instance", "asked to quit through the instance channel");
        emit quitRequested();
        return;
      }
      socket->disconnectFromServer();
    });
  }
}

// The first copy may hold the lock but not listen yet (its window comes
// late in its start-up) or may be about to end: retried until the deadline.
bool RequestInstanceActivation(const QString& instanceName, std::chrono::milliseconds deadline) {
  return SendRequest(instanceName, kActivateRequest, deadline);
}

bool RequestInstanceQuit(const QString& instanceName, std::chrono::milliseconds deadline) {
  return SendRequest(instanceName, kQuitRequest, deadline);
}

}  // namespace zorbit::platform
