/*
 * Table-driven checks of ScaleBrowserRect. It scales a child rectangle by the ratio of the new
 * client size to the recorded one, and returns whether the child moves along with the new recorded
 * client. The rows cover truncation toward zero, minimised and zero-size records that only record,
 * a missing child, and right-to-left mirroring. A last test feeds each result into the next call,
 * so truncation builds up.
 */
#include "client/ResizeRule.h"

#include <gtest/gtest.h>

using zorbit::client::CRect;
using zorbit::client::ScaleBrowserRect;
using zorbit::client::SizeType;

namespace {

// One row of the table: the inputs to ScaleBrowserRect, then its expected outputs. expectedChild
// is compared only when moves is true, so rows that do not move leave it empty.
struct ResizeCase {
  const char* name;
  CRect child;
  CRect recorded;
  SizeType sizeType;
  int cx, cy;
  bool rightToLeft;
  bool childExists;
  bool moves;
  CRect expectedChild;
  CRect expectedRecorded;
};

// Parameterised over ResizeCase rows, so one test body checks every row.
class ResizeRuleTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeRuleTest, ScalesEachEdge) {
  const ResizeCase& c = GetParam();
  const auto result = ScaleBrowserRect(c.child, c.recorded, c.sizeType, c.cx, c.cy, c.rightToLeft, c.childExists);
  EXPECT_EQ(result.moveChild, c.moves);
  if (c.moves) EXPECT_EQ(result.childRect, c.expectedChild);
  EXPECT_EQ(result.recordedClient, c.expectedRecorded);
}

using namespace zorbit::client;

// Each row's name becomes the test-name suffix, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeRuleTest,
    testing::Values(
        // 10*1000/800=12, 790*1000/800=987, 10*700/600=11, 590*700/600=688.
        ResizeCase{"WorkedExample", {10, 10, 790, 590}, {0, 0, 800, 600}, SizeType::Restored, 1000, 700, false, true,
                   true, {12, 11, 987, 688}, {0, 0, 1000, 700}},
        ResizeCase{"ShrinkTruncatesTowardZero", {0, 0, 799, 599}, {0, 0, 800, 600}, SizeType::Restored, 333, 333, false,
                   true, true, {0, 0, 332, 332}, {0, 0, 333, 333}},
        ResizeCase{"NegativeEdgeTruncatesTowardZero", {-7, -7, 100, 100}, {0, 0, 100, 100}, SizeType::Restored, 50, 50,
                   false, true, true, {-3, -3, 50, 50}, {0, 0, 50, 50}},
        ResizeCase{"MinimisedChangesNothing", {10, 10, 790, 590}, {0, 0, 800, 600}, SizeType::Minimized, 0, 0, false, true,
                   false, {}, {0, 0, 800, 600}},
        ResizeCase{"ZeroRecordedWidthRecordsOnly", {0, 0, 0, 0}, {0, 0, 0, 600}, SizeType::Restored, 640, 480, false, true,
                   false, {}, {0, 0, 640, 480}},
        ResizeCase{"ZeroRecordedHeightRecordsOnly", {0, 0, 0, 0}, {0, 0, 800, 0}, SizeType::Restored, 640, 480, false, true,
                   false, {}, {0, 0, 640, 480}},
        ResizeCase{"NoChildRecordsOnly", {10, 10, 790, 590}, {0, 0, 800, 600}, SizeType::Restored, 1000, 700, false, false,
                   false, {}, {0, 0, 1000, 700}},
        // Mirrored: the worked example measured from the right edge, 12..987
        // from the right of a 1000-wide client is 13..988 from the left.
        ResizeCase{"RightToLeftIsTheMirrorImage", {10, 10, 790, 590}, {0, 0, 800, 600}, SizeType::Restored, 1000, 700,
                   true, true, true, {13, 11, 988, 688}, {0, 0, 1000, 700}},
        // 20..400 from the left of 800 is 400..780 from the right: 500..975.
        ResizeCase{"RightToLeftAsymmetric", {20, 0, 400, 600}, {0, 0, 800, 600}, SizeType::Restored, 1000, 600,
                   true, true, true, {25, 0, 500, 600}, {0, 0, 1000, 600}},
        ResizeCase{"RightToLeftFullWidthStaysFull", {0, 0, 800, 600}, {0, 0, 800, 600}, SizeType::Restored, 1000, 700,
                   true, true, true, {0, 0, 1000, 700}, {0, 0, 1000, 700}}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// Each resize scales the current rectangle, so truncation accumulates.
TEST(ResizeRuleSequence, TruncationAccumulates) {
  CRect child{0, 0, 799, 599};
  CRect recorded{0, 0, 800, 600};
  // At 801 by 601, 799 scales to 799*801/800 = 799 and 599 to 599. Back at 800 by 600, these
  // become 799*800/801 = 798 and 599*600/601 = 598, so one pixel is lost on each far edge.
  for (const auto [cx, cy] : {std::pair{801, 601}, std::pair{800, 600}}) {
    const auto result = ScaleBrowserRect(child, recorded, SizeType::Restored, cx, cy, false, true);
    child = result.childRect;
    recorded = result.recordedClient;
  }
  EXPECT_EQ(child, (CRect{0, 0, 798, 598}));
  EXPECT_EQ(recorded, (CRect{0, 0, 800, 600}));
}

}  // namespace
