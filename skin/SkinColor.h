#pragma once

#include <QColor>

#include "core/skin/SkinFile.h"

namespace zorbit::skin {

// A skin colour as Qt paints it.
inline QColor ToQColor(const SkinColor& color) { return QColor(color.r, color.g, color.b); }

}  // namespace zorbit::skin
