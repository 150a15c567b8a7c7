#include "ZORBITDlg.h"

#include "platform/InstanceChannel.h"

CZORBITDlg::CZORBITDlg(const QString& instanceName, QWidget* parent)
    : QDialog(parent), m_instanceServer(new zorbit::platform::CInstanceServer(instanceName, this)) {
  setWindowTitle(QString::fromUtf8("筑标讯 "));
  resize(1000, 700);
  connect(m_instanceServer, &zorbit::platform::CInstanceServer::activationRequested, this,
          &CZORBITDlg::BringToFront);
}

CZORBITDlg::~CZORBITDlg() = default;

void CZORBITDlg::BringToFront() {
  showNormal();
  raise();
  activateWindow();
}
