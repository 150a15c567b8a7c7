#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;

namespace zorbit::platform {

// The local socket name by which a running copy's main window is found:
// the instance name and the user id.
QString InstanceServerName(const QString& instanceName);

// Listens, from the main window's creation to its destruction, for a second
// copy's request to come forward and for an installer's or updater's
// request to quit. Each request is one line ("activate", "quit") answered
// with "ok" before the signal is emitted.
class CInstanceServer : public QObject {
  Q_OBJECT
 public:
  CInstanceServer(const QString& instanceName, QObject* parent = nullptr);
  ~CInstanceServer() override;
  bool IsListening() const;

 signals:
  void activationRequested();
  // The receiver ends the program as its own exit command does.
  void quitRequested();

 private:
  void OnNewConnection();
  QLocalServer* m_server;
};

// Asked by a second copy: connects to the first copy's window and asks it to
// come forward. False when no window answered before the deadline (the
// first copy is still starting or is ending).
bool RequestInstanceActivation(const QString& instanceName, std::chrono::milliseconds deadline);

// Asked by the installer, the uninstaller and the updater before they
// replace a running copy's files: connects to the running copy's window and
// asks it to quit. True when it answered that it is quitting; it may still
// be ending, so the caller waits for the process to go. False when no
// window answered before the deadline (none runs, or it is still starting).
bool RequestInstanceQuit(const QString& instanceName, std::chrono::milliseconds deadline);

}  // namespace zorbit::platform
