#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>

#include "BuiltInEnvironment.h"
#include "core/updater/UpdateView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace zorbit::updater {

// The updater's window, laid out after dialog template 100: installed
// version, progress bar, status line and one visible button. It starts the
// update run on a worker thread and applies the run's changes on its own
// thread, each before the run goes on.
class CZORBITUpdateDlg : public QDialog, public UpdateView {
  Q_OBJECT
 public:
  explicit CZORBITUpdateDlg(UpdaterEnvironment environment = BuiltInUpdaterEnvironment(),
                            QWidget* parent = nullptr);
  ~CZORBITUpdateDlg() override;

  // Initialises the window and its worker, then runs it modally.
  int DoModal();
  bool OnInitDialog();
  // Stops a running worker and closes the Internet handle; the window
  // itself stays. Called again, it does nothing.
  void StopWorkerAndCloseTransfer();
  void CreateDesktopShortcut(const std::string& targetPath);

  // UpdateView, called from the worker.
  void ShowStatus(const std::string& text) override;
  void ShowButton(Button button, bool visible) override;
  void SetButtonText(Button button, const std::string& text) override;
  void ShowVersion(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  void SetRange(int minimum, int maximum) override;
  void SetPosition(int position) override;

 public slots:
  // Button 2, the close box and Esc.
  void reject() override;

 private:
  void OnOK();
  void ShowPendingPosition();
  void StopWorker();
  void WaitForWorker();
  QPushButton* ButtonOf(Button button) const;
  // Runs `change` on the window's thread and returns when it is done.
  template <typename Change>
  void Apply(Change change);

  QPushButton* m_btnOK;
  QPushButton* m_btnCancel;
  QProgressBar* m_progress;
  QLabel* m_status;
  QLabel* m_version;
  QThread* m_pWorker = nullptr;

  UpdaterEnvironment m_environment;
  std::unique_ptr<zorbit::update::CInternetHandle> m_hInternet;
  UpdateData m_data;
  bool m_bStopping = false;
  // Positions arrive once per read; the window shows the latest one.
  std::atomic<int> m_pendingPosition{0};
  QTimer* m_positionTimer;
};

}  // namespace zorbit::updater
