/*
 * Runs the About box modally with its static lines painted over the picture control. The dialog
 * keeps a pattern brush made from the picture's bitmap as a window property. It hands that brush
 * out for each static line, with the brush origin shifted to the line's place, and deletes it when
 * the dialog is destroyed.
 */
#include "win32/client/QVXAboutDlg.h"

#include "win32/client/ClientIds.h"

namespace {
constexpr wchar_t kPictureBrush[] = L"ZORBITAboutPictureBrush";
}  // namespace

INT_PTR CQVXAboutDlg::DoModal(HWND owner) {
  return DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, &CQVXAboutDlg::DialogProc, 0);
}

INT_PTR CALLBACK CQVXAboutDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextW(window, L"");
      // The lines stand on the picture: it goes below them and leaves
      // their places alone, and they paint its pixels as their background.
      HWND picture = GetDlgItem(window, IDC_ABOUT_PICTURE);
      SetWindowPos(picture, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
      // The property stays null when the control holds no bitmap, and the lines then keep the
      // default colours.
      SetPropW(window, kPictureBrush, bitmap ? CreatePatternBrush(bitmap) : nullptr);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      auto brush = static_cast<HBRUSH>(GetPropW(window, kPictureBrush));
      HWND control = reinterpret_cast<HWND>(lParam);
      // The picture control itself gets the default handling, so only the lines are painted with
      // the pattern.
      if (!brush || control == GetDlgItem(window, IDC_ABOUT_PICTURE)) return FALSE;
      RECT place{};
      GetWindowRect(control, &place);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The offset puts the pattern's origin at the dialog's client origin; e.g. a line at (40,
      // 120) shows the bitmap's pixels from (40, 120) on.
      SetBrushOrgEx(dc, -place.left, -place.top, nullptr);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0xff, 0xff, 0xff));
      return reinterpret_cast<INT_PTR>(brush);
    }
    case WM_DESTROY:
      if (HGDIOBJ brush = RemovePropW(window, kPictureBrush)) DeleteObject(brush);
      return FALSE;
    case WM_SETCURSOR:
      // A hand over OK only; everywhere else the default cursor.
      if (reinterpret_cast<HWND>(wParam) == GetDlgItem(window, IDOK)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // A dialog procedure passes a message result through DWLP_MSGRESULT; TRUE here tells the
        // system the cursor is already set.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // OK, Esc and the close box all end the box, and the command id becomes DoModal's return
        // value.
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
