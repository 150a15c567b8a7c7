#include "win32/client/QVXAboutDlg.h"

#include "win32/client/ClientIds.h"

INT_PTR CQVXAboutDlg::DoModal(HWND owner) {
  return DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, &CQVXAboutDlg::DialogProc, 0);
}

INT_PTR CALLBACK CQVXAboutDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextW(window, L"");
      return TRUE;
    case WM_SETCURSOR:
      // A hand over OK only; everywhere else the default cursor.
      if (reinterpret_cast<HWND>(wParam) == GetDlgItem(window, IDOK)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      (void)lParam;
      return FALSE;
  }
}
