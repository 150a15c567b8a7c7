#pragma once

#include <windows.h>

#include <string>

#include "core/skin/SkinFile.h"

// The frame of a window without a caption of its own, painted with GDI from
// a skin object: a border, a caption bar with the title and four buttons
// (menu, minimise, maximise, close). It also answers where a point lies, so
// the system moves and resizes the window as it would a framed one.
class CSkinFrame {
 public:
  enum class Part { None, Menu, Minimize, Maximize, Close };

  explicit CSkinFrame(const zorbit::skin::CSkinObject& skin) : m_skin(skin) {}

  const zorbit::skin::CSkinObject& Skin() const { return m_skin; }
  // Rectangles in client coordinates of a window whose client area is all
  // of it.
  RECT ButtonRect(Part part, const RECT& client) const;
  RECT ContentRect(const RECT& client) const;
  Part ButtonAt(POINT point, const RECT& client) const;
  // WM_NCHITTEST's answer for a point in client coordinates: edges and
  // corners resize (not while maximised), the bar moves, the rest is client.
  LRESULT HitTest(POINT point, const RECT& client, bool maximized) const;
  void Paint(HDC dc, const RECT& client, const std::wstring& title, Part hot, bool maximized) const;

 private:
  void PaintGlyph(HDC dc, Part part, const RECT& button, bool maximized) const;

  zorbit::skin::CSkinObject m_skin;
};
