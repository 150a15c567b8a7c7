#include "win32/updater/UpdateDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/windows/WideText.h"
#include "win32/updater/UpdateDialogIds.h"

namespace zorbit::updater {

using zorbit::platform::Widen;

namespace {
constexpr UINT_PTR kPositionTimer = 1;
constexpr UINT kFrameMilliseconds = 16;
constexpr wchar_t kQuestionCaption[] = L"ZORBITUpdate";

int ButtonId(UpdateView::Button button) { return button == UpdateView::kOkButton ? IDOK : IDCANCEL; }
}  // namespace

CUpdateDialog::CUpdateDialog(HINSTANCE instance) : m_hInstance(instance) {
  m_hIconBig = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZORBITUPDATE), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  m_hIconSmall = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZORBITUPDATE), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

CUpdateDialog::~CUpdateDialog() {
  if (m_hIconBig) DestroyIcon(m_hIconBig);
  if (m_hIconSmall) DestroyIcon(m_hIconSmall);
}

INT_PTR CUpdateDialog::DoModal(const std::string& version, Handlers handlers) {
  m_initialVersion = version;
  m_handlers = std::move(handlers);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const INT_PTR result = DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_ZORBITUPDATE_DIALOG), nullptr,
                                         &CUpdateDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  // The window ends only after the worker; this covers a window that could
  // not be created after all.
  WaitForWorker();
  return result;
}

INT_PTR CALLBACK CUpdateDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CUpdateDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CUpdateDialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->m_hWnd = window;
  } else {
    self = reinterpret_cast<CUpdateDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CUpdateDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case kApplyMessage:
      ShowPendingPosition();
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return TRUE;
    case WM_TIMER:
      if (wParam == kPositionTimer) ShowPendingPosition();
      return TRUE;
    case WM_COMMAND:
      // Button 2 is also what the close box and Esc send.
      if (LOWORD(wParam) == IDOK) OnOK();
      if (LOWORD(wParam) == IDCANCEL) OnCancel();
      return TRUE;
    case WM_DESTROY:
      KillTimer(m_hWnd, kPositionTimer);
      m_hWnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void CUpdateDialog::OnInitDialog() {
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconBig));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));
  FitVersionCaption();
  SetDlgItemTextW(m_hWnd, IDC_VERSION, Widen(m_initialVersion).c_str());
  SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETRANGE32, m_rangeMin, m_rangeMax);
  // The worker's first step shows Cancel and hides OK; doing it before the
  // window appears leaves no moment in which OK could be pressed early.
  ShowWindow(Item(IDOK), SW_HIDE);
  ShowWindow(Item(IDCANCEL), SW_SHOW);
  SendMessageW(m_hWnd, DM_SETDEFID, IDCANCEL, 0);
  SetTimer(m_hWnd, kPositionTimer, kFrameMilliseconds, nullptr);
  // The worker's first changes are applied once the modal loop runs.
  m_hWorker = CreateThread(nullptr, 0, &CUpdateDialog::WorkerProc, this, 0, nullptr);
}

DWORD WINAPI CUpdateDialog::WorkerProc(void* self) {
  auto* dialog = static_cast<CUpdateDialog*>(self);
  if (dialog->m_handlers.run) dialog->m_handlers.run(*dialog);
  return 0;
}

void CUpdateDialog::FitVersionCaption() {
  // The template's 34 units hold the caption in the system's own dialog
  // font, but not in every font that stands in for it.
  HWND caption = Item(IDC_VERSION_CAPTION);
  HWND version = Item(IDC_VERSION);
  wchar_t text[64] = {};
  GetWindowTextW(caption, text, 64);
  HDC dc = GetDC(caption);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(caption, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
  SelectObject(dc, oldFont);
  ReleaseDC(caption, dc);

  RECT captionRect{}, versionRect{};
  GetWindowRect(caption, &captionRect);
  GetWindowRect(version, &versionRect);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&captionRect), 2);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&versionRect), 2);
  const int captionWidth = std::max<int>(captionRect.right - captionRect.left, extent.cx);
  const int captionHeight = std::max<int>(captionRect.bottom - captionRect.top, extent.cy);
  SetWindowPos(caption, nullptr, 0, 0, captionWidth, captionHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int versionLeft = std::max<int>(versionRect.left, captionRect.left + captionWidth + 1);
  SetWindowPos(version, nullptr, versionLeft, versionRect.top, versionRect.right - versionLeft,
               std::max<int>(versionRect.bottom - versionRect.top, extent.cy), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUpdateDialog::OnOK() {
  // Button 1 is visible only after a completed run; Enter may send its id
  // while it is hidden.
  if (!IsWindowVisible(Item(IDOK)) || m_bStopping) return;
  // Showing OK is the run's last change, so the worker has ended or is
  // about to.
  WaitForWorker();
  if (m_handlers.onOk) m_handlers.onOk();
  EndDialog(m_hWnd, IDOK);
}

void CUpdateDialog::OnCancel() {
  if (m_bStopping) return;
  if (m_handlers.requestStop) m_handlers.requestStop();
  WaitForWorker();
  // Nothing reads the modal result; the program ends either way.
  EndDialog(m_hWnd, IDOK);
}

void CUpdateDialog::WaitForWorker() {
  if (!m_hWorker) return;
  m_bStopping = true;
  // The worker may be waiting in SendMessage for this thread: keep applying
  // sent changes (and nothing else) until it has ended.
  while (MsgWaitForMultipleObjects(1, &m_hWorker, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(m_hWorker);
  m_hWorker = nullptr;
  m_bStopping = false;
  ShowPendingPosition();
}

void CUpdateDialog::Apply(const std::function<void()>& change) {
  // SendMessage runs the change at once on the window's own thread and
  // waits for the window's thread otherwise.
  if (m_hWnd) SendMessageW(m_hWnd, kApplyMessage, 0, reinterpret_cast<LPARAM>(&change));
}

void CUpdateDialog::ShowStatus(const std::string& text) {
  const std::wstring wide = Widen(text);
  Apply([&] { SetDlgItemTextW(m_hWnd, IDC_STATUS, wide.c_str()); });
}

void CUpdateDialog::ShowButton(Button button, bool visible) {
  Apply([&] {
    HWND item = Item(ButtonId(button));
    ShowWindow(item, visible ? SW_SHOW : SW_HIDE);
    // Enter goes to the visible button.
    if (visible) SendMessageW(m_hWnd, DM_SETDEFID, ButtonId(button), 0);
  });
}

void CUpdateDialog::SetButtonText(Button button, const std::string& text) {
  const std::wstring wide = Widen(text);
  Apply([&] { SetDlgItemTextW(m_hWnd, ButtonId(button), wide.c_str()); });
}

void CUpdateDialog::ShowVersion(const std::string& text) {
  const std::wstring wide = Widen(text);
  Apply([&] { SetDlgItemTextW(m_hWnd, IDC_VERSION, wide.c_str()); });
}

bool CUpdateDialog::AskOkCancel(const std::string& text) {
  const std::wstring wide = Widen(text);
  bool ok = false;
  Apply([&] {
    // A window that is closing asks nothing: the run ends anyway.
    if (m_bStopping) return;
    ok = MessageBoxW(m_hWnd, wide.c_str(), kQuestionCaption, MB_OKCANCEL | MB_TOPMOST) == IDOK;
  });
  return ok;
}

void CUpdateDialog::SetRange(int minimum, int maximum) {
  Apply([&] {
    // An empty range has no steps: the bar is empty before the first read
    // and full after it.
    m_rangeMin = minimum;
    m_rangeMax = std::max(maximum, minimum + 1);
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETRANGE32, m_rangeMin, m_rangeMax);
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, m_rangeMin, 0);
    m_pendingPosition.store(m_rangeMin);
  });
}

void CUpdateDialog::SetPosition(int position) {
  // No message per read: a fast transfer never waits for the window.
  m_pendingPosition.store(position);
}

void CUpdateDialog::ShowPendingPosition() {
  if (!m_hWnd) return;
  // Past the maximum the bar stays full.
  const int position = std::clamp(m_pendingPosition.load(), m_rangeMin, m_rangeMax);
  HWND bar = Item(IDC_PROGRESS);
  if (static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) != position) SendMessageW(bar, PBM_SETPOS, position, 0);
}

}  // namespace zorbit::updater
