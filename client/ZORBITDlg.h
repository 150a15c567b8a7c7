#pragma once

#include <QDialog>

namespace zorbit::platform {
class CInstanceServer;
}

// The client's main window. Stand-in until the portal window lands: a plain
// hidden dialog that answers a second copy's hand-shake.
class CZORBITDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CZORBITDlg(const QString& instanceName, QWidget* parent = nullptr);
  ~CZORBITDlg() override;
  bool IsCreated() const { return true; }

 private:
  void BringToFront();
  zorbit::platform::CInstanceServer* m_instanceServer;
};
