#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace zorbit::skin {

// Places controls the way a dialog template does: in dialog units, a quarter
// of the font's average character width across and an eighth of its height
// down.
class CDialogUnits {
 public:
  // Base units measured from `font`.
  static CDialogUnits Of(const QFont& font) {
    const QFontMetrics metrics(font);
    return CDialogUnits(
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2,
        metrics.height());
  }
  // Fixed base units, for a layout that must not follow the font.
  constexpr CDialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

  constexpr int X(int units) const { return units * m_baseX / 4; }
  constexpr int Y(int units) const { return units * m_baseY / 8; }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }

 private:
  int m_baseX;
  int m_baseY;
};

}  // namespace zorbit::skin
