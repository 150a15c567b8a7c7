/*
 * Lays out, hit-tests and paints a self-drawn window frame from the skin's border width, caption
 * height and colours. ButtonRect alone places the four caption buttons, so ButtonAt, HitTest and
 * Paint agree on where each button is. Paint fills the border, then the caption bar, then any hot
 * button, then the glyphs, and finally draws the title.
 */
#include "win32/client/SkinFrame.h"

#include <algorithm>

namespace {
COLORREF Color(const zorbit::skin::SkinColor& color) { return RGB(color.r, color.g, color.b); }

void Fill(HDC dc, const RECT& rect, const zorbit::skin::SkinColor& color) {
  // Each fill creates and deletes its own brush, so no brush outlives the call.
  HBRUSH brush = CreateSolidBrush(Color(color));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The grip is at least this wide, so a thin border can still be caught.
constexpr int kMinimumGrip = 5;
}  // namespace

RECT CSkinFrame::ButtonRect(Part part, const RECT& client) const {
  const int border = m_skin.borderWidth;
  // Each button is one and a half caption heights wide; e.g. a caption of 24 gives 36-pixel
  // buttons, with close spanning from right - border - 36 to right - border.
  const int width = m_skin.captionHeight * 3 / 2;
  // Right to left: close, maximise, minimise, menu.
  int index = 0;
  switch (part) {
    case Part::Close: index = 0; break;
    case Part::Maximize: index = 1; break;
    case Part::Minimize: index = 2; break;
    case Part::Menu: index = 3; break;
    case Part::None: return RECT{};
  }
  const int right = client.right - border - index * width;
  // The buttons' top is the border width, not client.top plus the border, so they line up with the
  // bar only when client.top is zero.
  return RECT{right - width, border, right, border + m_skin.captionHeight};
}

RECT CSkinFrame::ContentRect(const RECT& client) const {
  const int border = m_skin.borderWidth;
  // The bottom never rises above the top, so a window shorter than the border plus the caption
  // gets an empty content rect rather than an inverted one.
  return RECT{client.left + border, client.top + border + m_skin.captionHeight, client.right - border,
              std::max<LONG>(client.bottom - border, client.top + border + m_skin.captionHeight)};
}

CSkinFrame::Part CSkinFrame::ButtonAt(POINT point, const RECT& client) const {
  // The button rects do not overlap, so the order of the tests does not change the result.
  for (Part part : {Part::Menu, Part::Minimize, Part::Maximize, Part::Close}) {
    const RECT rect = ButtonRect(part, client);
    if (PtInRect(&rect, point)) return part;
  }
  return Part::None;
}

LRESULT CSkinFrame::HitTest(POINT point, const RECT& client, bool maximized) const {
  // A maximised window has no resize edges, so the grips are tested only when it is not maximised.
  if (!maximized) {
    // e.g. a 1-pixel border still gives a 5-pixel grip; corners are tested before edges, so a
    // point in both bands resizes diagonally.
    const int grip = std::max(m_skin.borderWidth, kMinimumGrip);
    const bool left = point.x < client.left + grip, right = point.x >= client.right - grip;
    const bool top = point.y < client.top + grip, bottom = point.y >= client.bottom - grip;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  // Tested after the grips, so a button pixel inside the grip band resizes the window. Buttons
  // answer HTCLIENT so the window receives their mouse messages itself.
  if (ButtonAt(point, client) != Part::None) return HTCLIENT;
  // The caption band includes the top border, so for a maximised window the top border rows also
  // drag the window.
  if (point.y < client.top + m_skin.borderWidth + m_skin.captionHeight) return HTCAPTION;
  return HTCLIENT;
}

void CSkinFrame::Paint(HDC dc, const RECT& client, const std::wstring& title, Part hot, bool maximized) const {
  // The border colour fills the whole area first, and the bar and the buttons are drawn over it.
  Fill(dc, client, m_skin.borderColor);
  const int border = m_skin.borderWidth;
  const RECT bar{client.left + border, client.top + border, client.right - border,
                 client.top + border + m_skin.captionHeight};
  Fill(dc, bar, m_skin.captionColor);

  for (Part part : {Part::Menu, Part::Minimize, Part::Maximize, Part::Close}) {
    const RECT button = ButtonRect(part, client);
    if (part == hot) Fill(dc, button, part == Part::Close ? m_skin.closeHoverColor : m_skin.buttonHoverColor);
    PaintGlyph(dc, part, button, maximized);
  }

  // The title in the bar, left of the buttons, in the skin's point size.
  const int height = -MulDiv(m_skin.titlePointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg 2");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Color(m_skin.captionTextColor));
  RECT text = bar;
  text.left += 10;
  // The title stops where the menu button begins, and DT_END_ELLIPSIS ends a longer title with an
  // ellipsis.
  text.right = ButtonRect(Part::Menu, client).left;
  DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CSkinFrame::PaintGlyph(HDC dc, Part part, const RECT& button, bool maximized) const {
  HPEN pen = CreatePen(PS_SOLID, 1, Color(m_skin.captionTextColor));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush keeps Rectangle from filling the glyph's inside, so a hot button's fill shows
  // through it.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // r is half the glyph's size, at least 4; e.g. a 24-pixel caption gives 4 and a 36-pixel caption
  // gives 6.
  const int r = std::max(4, m_skin.captionHeight / 6);
  switch (part) {
    case Part::Menu:
      for (int dy : {-r + 1, 0, r - 1}) {
        MoveToEx(dc, cx - r, cy + dy, nullptr);
        // LineTo leaves out its end point, hence the +1, which makes each stroke 2r+1 pixels wide.
        LineTo(dc, cx + r + 1, cy + dy);
      }
      break;
    case Part::Minimize:
      MoveToEx(dc, cx - r, cy, nullptr);
      LineTo(dc, cx + r + 1, cy);
      break;
    case Part::Maximize:
      // When maximised, the glyph is a front box lowered by 2 pixels plus the top and right edges
      // of a second box behind it.
      if (maximized) {
        Rectangle(dc, cx - r, cy - r + 2, cx + r - 1, cy + r + 1);
        MoveToEx(dc, cx - r + 2, cy - r + 2, nullptr);
        LineTo(dc, cx - r + 2, cy - r);
        LineTo(dc, cx + r + 1, cy - r);
        LineTo(dc, cx + r + 1, cy + r - 2);
        LineTo(dc, cx + r - 1, cy + r - 2);
      } else {
        Rectangle(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
      }
      break;
    case Part::Close:
      MoveToEx(dc, cx - r, cy - r, nullptr);
      LineTo(dc, cx + r + 1, cy + r + 1);
      // The second diagonal runs from cx+r to cx-r-1, so both strokes cover the same 2r+1 columns.
      MoveToEx(dc, cx + r, cy - r, nullptr);
      LineTo(dc, cx - r - 1, cy + r + 1);
      break;
    case Part::None:
      break;
  }
  // The old pen and brush go back into the DC before the pen is deleted, so the pen is never
  // deleted while still selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
