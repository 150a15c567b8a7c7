#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/updater/UpdateView.h"

namespace zorbit::updater {

// The updater's window, dialog template 100: installed version, progress
// bar, status line and one visible button of two in the same place. It runs
// the update on a worker thread and applies each of the worker's changes on
// its own thread (a private message sent synchronously) before the worker
// goes on. The window holds no update logic: what the buttons lead to comes
// from its owner.
class CUpdateDialog : public UpdateView {
 public:
  // Carries one change from the worker: lParam points to a
  // std::function<void()> that runs on the window's thread.
  static constexpr UINT kApplyMessage = WM_APP + 1;

  struct Handlers {
    // The update run; runs on the worker and reaches the window only
    // through the UpdateView it is given.
    std::function<void(UpdateView&)> run;
    // Cancel, the close box or Esc; called on the window's thread while the
    // worker may still run. The window then waits for the worker to end.
    std::function<void()> requestStop;
    // Button 1 after a completed run, once the worker has ended.
    std::function<void()> onOk;
  };

  explicit CUpdateDialog(HINSTANCE instance);
  ~CUpdateDialog() override;
  CUpdateDialog(const CUpdateDialog&) = delete;
  CUpdateDialog& operator=(const CUpdateDialog&) = delete;

  // Shows the window with `version` in the version label, starts the worker
  // and returns once the window has ended and the worker with it.
  INT_PTR DoModal(const std::string& version, Handlers handlers);
  // The window while it runs, else null.
  HWND Window() const { return m_hWnd; }

  // UpdateView, called from the worker (or the window's own thread).
  void ShowStatus(const std::string& text) override;
  void ShowButton(Button button, bool visible) override;
  void SetButtonText(Button button, const std::string& text) override;
  void ShowVersion(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  void SetRange(int minimum, int maximum) override;
  void SetPosition(int position) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI WorkerProc(void* self);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnOK();
  void OnCancel();
  void WaitForWorker();
  void FitVersionCaption();
  void ShowPendingPosition();
  HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
  // Runs `change` on the window's thread and returns when it is done.
  void Apply(const std::function<void()>& change);

  HINSTANCE m_hInstance;
  HWND m_hWnd = nullptr;
  HICON m_hIconBig = nullptr;
  HICON m_hIconSmall = nullptr;
  HANDLE m_hWorker = nullptr;
  std::string m_initialVersion;
  Handlers m_handlers;
  bool m_bStopping = false;
  // Positions arrive once per 2048-byte read; the window shows the latest
  // on its frame timer and before every other change.
  std::atomic<int> m_pendingPosition{0};
  int m_rangeMin = 0;
  int m_rangeMax = 100;
};

}  // namespace zorbit::updater
