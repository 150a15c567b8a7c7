#pragma once

#include <cstdint>

namespace zorbit::client {

struct CRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const CRect&) const = default;
};

// Whether the window was minimised or otherwise resized.
enum class SizeType { Restored, Minimized };

struct CResizeResult {
  bool moveChild = false;  // false: leave the browser where it is
  CRect childRect;         // where the browser goes, in client coordinates
  CRect recordedClient;    // the client rectangle to record
};

// One resize of the main window: every edge of the browser keeps its
// proportional place in the client area. Each edge is scaled by itself,
// multiplied first and then divided in 32-bit arithmetic, truncated toward
// zero. A minimised window changes nothing; a recorded client of zero width
// or height is not scaled from (it would divide by zero) but the new size is
// recorded. `child` is in left-to-right client coordinates. With
// `rightToLeft` the window is mirrored: the edges are measured from the right
// edge (the one the browser kept its place to), scaled, and given back
// left-to-right in the new client area.
CResizeResult ScaleBrowserRect(const CRect& child, const CRect& recordedClient, SizeType sizeType,
                               std::int32_t cx, std::int32_t cy, bool rightToLeft, bool childExists);

}  // namespace zorbit::client
