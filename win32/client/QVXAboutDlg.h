#pragma once

#include <windows.h>

// The About box, dialog template 325: the full-size picture, the version
// line, the maker's line and OK; its caption bar shows no title.
class CQVXAboutDlg {
 public:
  explicit CQVXAboutDlg(HINSTANCE instance) : m_hInstance(instance) {}
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HINSTANCE m_hInstance;
};
