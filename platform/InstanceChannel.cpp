#include "InstanceChannel.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace zorbit::platform {

namespace {
constexpr char kActivateRequest[] = "activate\n";
constexpr char kActivateReply[] = "ok\n";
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
  connect(m_server, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

CInstanceServer::~CInstanceServer() { m_server->close(); }

bool CInstanceServer::IsListening() const { return m_server->isListening(); }

void CInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kActivateRequest) {
        emit activationRequested();
        socket->write(kActivateReply);
        socket->flush();
      }
      socket->disconnectFromServer();
    });
  }
}

bool RequestInstanceActivation(const QString& instanceName, std::chrono::milliseconds deadline) {
  const QString name = InstanceServerName(instanceName);
  QElapsedTimer clock;
  clock.start();
  // The first copy may hold the lock but not listen yet (its window comes
  // late in its start-up) or may be about to end: retry until the deadline.
  while (clock.elapsed() < deadline.count()) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(200)) {
      socket.write(kActivateRequest);
      socket.waitForBytesWritten(500);
      while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
      }
      return socket.canReadLine() && socket.readLine() == kActivateReply;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace zorbit::platform
