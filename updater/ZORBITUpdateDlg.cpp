#include "ZORBITUpdateDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "core/updater/UpdateRun.h"
#include "core/platform/DesktopShortcut.h"
#include "core/platform/Processes.h"
#include "skin/DialogUnits.h"
#include "core/update/Manifest.h"
#include "core/ProductNames.h"

namespace zorbit::updater {

using zorbit::skin::CDialogUnits;

namespace {
using zorbit::kClientProgram;
using zorbit::kProductDisplayName;
constexpr char kCaptionVerb[] = "更新";
constexpr char kClientIcon[] = "ZORBIT.png";
constexpr std::chrono::milliseconds kFrameInterval{16};

QString Text(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CZORBITUpdateDlg::CZORBITUpdateDlg(UpdaterEnvironment environment, QWidget* parent)
    : QDialog(parent),
      m_environment(std::move(environment)),
      m_hInternet(zorbit::update::InternetOpen()) {
  setWindowTitle(QString::fromUtf8(kCaptionVerb) + QString::fromUtf8(kProductDisplayName));
  setWindowIcon(QIcon(":/updater/ZORBITUpdate.png"));
  // Caption, system menu and a fixed frame, no help button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont dialogFont = font();
  dialogFont.setPointSize(9);
  setFont(dialogFont);
  const CDialogUnits du = CDialogUnits::Of(dialogFont);

  auto* versionCaption = new QLabel(QString::fromUtf8("当前版本："), this);
  versionCaption->setTextFormat(Qt::PlainText);
  versionCaption->setGeometry(du.Rect(10, 12, 34, 8));
  // Wide characters need more than the template's 34 units in some fonts.
  versionCaption->resize(std::max(versionCaption->width(), versionCaption->sizeHint().width()),
                         versionCaption->height());

  m_version = new QLabel("0.0", this);
  m_version->setObjectName("version");
  m_version->setTextFormat(Qt::PlainText);
  m_version->setGeometry(du.Rect(48, 12, 114, 8));
  m_version->move(std::max(m_version->x(), versionCaption->geometry().right() + 1), m_version->y());

  m_btnOK = new QPushButton(QString::fromUtf8("取消"), this);
  m_btnOK->setObjectName("button1");
  m_btnOK->setGeometry(du.Rect(133, 66, 44, 14));

  m_progress = new QProgressBar(this);
  m_progress->setObjectName("progress");
  m_progress->setGeometry(du.Rect(6, 25, 177, 14));
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);

  m_status = new QLabel(QString::fromUtf8("正在检查可用的更新..."), this);
  m_status->setObjectName("status");
  m_status->setTextFormat(Qt::PlainText);
  m_status->setGeometry(du.Rect(10, 46, 167, 8));
  m_status->setMinimumHeight(m_status->sizeHint().height());

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setGeometry(du.X(6), du.Y(61), du.X(177), 2);

  m_btnCancel = new QPushButton(QString::fromUtf8("取消"), this);
  m_btnCancel->setObjectName("button2");
  m_btnCancel->setGeometry(du.Rect(133, 66, 44, 14));
  m_btnCancel->hide();

  for (QPushButton* button : {m_btnOK, m_btnCancel}) {
    button->setAutoDefault(true);
    button->resize(button->width(), std::max(button->height(), button->sizeHint().height()));
  }
  m_btnOK->setDefault(true);

  m_positionTimer = new QTimer(this);
  m_positionTimer->setInterval(kFrameInterval);
  connect(m_positionTimer, &QTimer::timeout, this, &CZORBITUpdateDlg::ShowPendingPosition);
  connect(m_btnOK, &QPushButton::clicked, this, &CZORBITUpdateDlg::OnOK);
  connect(m_btnCancel, &QPushButton::clicked, this, &CZORBITUpdateDlg::reject);

  setFixedSize(std::max(du.X(189), m_btnOK->geometry().right() + du.X(12)),
               std::max(du.Y(89), m_btnOK->geometry().bottom() + du.Y(9)));
}

CZORBITUpdateDlg::~CZORBITUpdateDlg() { StopWorkerAndCloseTransfer(); }

int CZORBITUpdateDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CZORBITUpdateDlg::OnInitDialog() {
  if (m_pWorker) return true;
  m_data.Fill(m_environment, m_hInternet.get());
  m_data.installedVersion = zorbit::update::ReadManifestVersion(m_data.updateCfgPath);
  m_version->setText(Text(m_data.section + " " + m_data.installedVersion));
  // The worker's first step shows Cancel and hides OK; doing it before the
  // window appears leaves no moment in which OK could be pressed early.
  m_btnOK->hide();
  m_btnCancel->show();
  // The worker's first changes are applied once the modal loop runs.
  m_pWorker = QThread::create([this] {
    CUpdateRun run(m_data, *this);
    run.UpdateThreadProc();
  });
  connect(m_pWorker, &QThread::finished, m_positionTimer, &QTimer::stop);
  m_positionTimer->start();
  m_pWorker->start();
  return true;
}

void CZORBITUpdateDlg::StopWorkerAndCloseTransfer() {
  StopWorker();
  m_hInternet.reset();
}

void CZORBITUpdateDlg::OnOK() {
  // OK shows only after the run's last change, so the worker has ended or
  // is ending; it is stopped all the same before anything else happens.
  StopWorker();
  const std::string clientPath = m_data.programDirectory + kClientProgram;
  CreateDesktopShortcut(clientPath);
  zorbit::platform::StartProgramDetached(clientPath);
  QDialog::accept();
}

void CZORBITUpdateDlg::reject() {
  if (m_bStopping) return;
  StopWorker();
  // Whatever ended the run, the user is never left without the portal: the
  // installed client comes back unless one is running.
  const std::string clientPath = m_data.programDirectory + kClientProgram;
  if (!m_data.completed && !zorbit::platform::FindProcessByName(m_data.section, m_data.programDirectory))
    zorbit::platform::StartProgramDetached(clientPath);
  // Nothing reads the modal result; the program ends either way.
  QDialog::accept();
}

void CZORBITUpdateDlg::StopWorker() {
  if (!m_pWorker) return;
  m_data.stopRequested.store(true);
  // Cuts a blocking transfer short; every later one on the handle fails.
  if (m_hInternet) m_hInternet->Abort();
  WaitForWorker();
}

void CZORBITUpdateDlg::WaitForWorker() {
  if (!m_pWorker) return;
  m_bStopping = true;
  // The worker may be waiting for this thread to apply a change, so keep
  // applying them until it has ended.
  QEventLoop loop;
  connect(m_pWorker, &QThread::finished, &loop, &QEventLoop::quit);
  if (!m_pWorker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  m_pWorker->wait();
  delete m_pWorker;
  m_pWorker = nullptr;
  m_bStopping = false;
}

void CZORBITUpdateDlg::CreateDesktopShortcut(const std::string& targetPath) {
  zorbit::platform::WriteDesktopShortcut(kProductDisplayName, targetPath,
                                         m_data.programDirectory + kClientIcon);
}

template <typename Change>
void CZORBITUpdateDlg::Apply(Change change) {
  auto apply = [this, &change] {
    ShowPendingPosition();
    change();
  };
  if (QThread::currentThread() == thread()) {
    apply();
  } else {
    QMetaObject::invokeMethod(this, apply, Qt::BlockingQueuedConnection);
  }
}

QPushButton* CZORBITUpdateDlg::ButtonOf(Button button) const {
  return button == kOkButton ? m_btnOK : m_btnCancel;
}

void CZORBITUpdateDlg::ShowStatus(const std::string& text) {
  Apply([this, text] { m_status->setText(Text(text)); });
}

void CZORBITUpdateDlg::ShowButton(Button button, bool visible) {
  Apply([this, button, visible] { ButtonOf(button)->setVisible(visible); });
}

void CZORBITUpdateDlg::SetButtonText(Button button, const std::string& text) {
  Apply([this, button, text] { ButtonOf(button)->setText(Text(text)); });
}

void CZORBITUpdateDlg::ShowVersion(const std::string& text) {
  Apply([this, text] { m_version->setText(Text(text)); });
}

bool CZORBITUpdateDlg::AskOkCancel(const std::string& text) {
  bool ok = false;
  Apply([this, text, &ok] {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(zorbit::kUpdaterProgram), Text(text),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8("取消"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    ok = box.exec() == QMessageBox::Ok;
  });
  return ok;
}

void CZORBITUpdateDlg::SetRange(int minimum, int maximum) {
  Apply([this, minimum, maximum] {
    // An empty range has no steps: the bar is empty before the first read
    // and full after it, never Qt's busy animation.
    m_progress->setRange(minimum, std::max(maximum, minimum + 1));
    m_progress->setValue(minimum);
    m_pendingPosition.store(minimum);
  });
}

void CZORBITUpdateDlg::SetPosition(int position) {
  // One position per 2048-byte read: the window picks the latest up once a
  // frame and before every other change, so a fast transfer never waits for
  // it and the bar ends where the reads say.
  m_pendingPosition.store(position);
}

void CZORBITUpdateDlg::ShowPendingPosition() {
  // Past the maximum the bar stays full.
  const int position = std::min(std::max(m_pendingPosition.load(), m_progress->minimum()), m_progress->maximum());
  if (position != m_progress->value()) m_progress->setValue(position);
}

}  // namespace zorbit::updater
