#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;

namespace zorbit::platform {

// The local socket name by which a running copy's main window is found:
// the instance name and the user id.
QString InstanceServerName(const QString& instanceName);

// Listens for a second copy's request to come forward, from the main
// window's creation to its destruction.
class CInstanceServer : public QObject {
  Q_OBJECT
 public:
  CInstanceServer(const QString& instanceName, QObject* parent = nullptr);
  ~CInstanceServer() override;
  bool IsListening() const;

 signals:
  void activationRequested();

 private:
  void OnNewConnection();
  QLocalServer* m_server;
};

// Asked by a second copy: connects to the first copy's window and asks it to
// come forward. False when no window answered before the deadline (the
// first copy is still starting or is ending).
bool RequestInstanceActivation(const QString& instanceName, std::chrono::milliseconds deadline);

}  // namespace zorbit::platform
