/*
 * Turns one main-window resize into the browser's new rectangle and the client rectangle to record
 * for the next resize; the caller moves the browser only when moveChild is set.
 */
#include "ResizeRule.h"

namespace zorbit::client {

namespace {
// The truncation toward zero of C++ division is the rule here; a product
// that leaves 32 bits wraps as the window system's arithmetic did.
std::int32_t Scale(std::int32_t edge, std::int32_t newExtent, std::int32_t oldExtent) {
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(edge) *
                                                 static_cast<std::uint32_t>(newExtent));
  return product / oldExtent;
}
}  // namespace

CResizeResult ScaleBrowserRect(const CRect& child, const CRect& recordedClient, SizeType sizeType,
                               std::int32_t cx, std::int32_t cy, bool rightToLeft, bool childExists) {
  CResizeResult result;
  result.recordedClient = recordedClient;
  if (sizeType == SizeType::Minimized) return result;
  result.recordedClient = CRect{0, 0, cx, cy};

  const std::int32_t oldW = recordedClient.right - recordedClient.left;
  const std::int32_t oldH = recordedClient.bottom - recordedClient.top;
  if (!childExists || oldW == 0 || oldH == 0) return result;

  CRect r = child;
  // Example: old width 800, child spanning 100 to 300 mirrors to 500 to 700, scales to a new width
  // of 1000 as 625 to 875, and comes back left-to-right as 125 to 375.
  if (rightToLeft) r = CRect{oldW - child.right, child.top, oldW - child.left, child.bottom};
  CRect scaled{Scale(r.left, cx, oldW), Scale(r.top, cy, oldH), Scale(r.right, cx, oldW),
               Scale(r.bottom, cy, oldH)};
  if (rightToLeft) scaled = CRect{cx - scaled.right, scaled.top, cx - scaled.left, scaled.bottom};
  result.moveChild = true;
  result.childRect = scaled;
  return result;
}

}  // namespace zorbit::client
