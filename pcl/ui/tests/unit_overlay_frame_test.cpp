// The corners of an overlay text's frame.
#include <gtest/gtest.h>

#include "core/overlays/page_overlays.h"

// For the comparisons below; POINT has no comparison of its own.
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

namespace {

using vorlui::FrameKind;

TEST(FrameCorners, InsideThePensHalfWidthAtTheirPlace) {
  // Not turned, moved to (20, 30), placed once.
  const StampPlacement placed{1, 0, 0, 1, 20, 30, 0, 0, 0, 0};
  std::array<POINT, 4> c{};
  ASSERT_EQ(vorlui::ComputeFrameCorners(placed, FrameKind::Rectangle, {100, 50}, 10, 0, c), 1);
  EXPECT_EQ(c, (std::array<POINT, 4>{POINT{25, 35}, POINT{115, 35}, POINT{115, 75}, POINT{25, 75}}));
  // A circle: the box about its centre (60, 70), less half the pen.
  ASSERT_EQ(vorlui::ComputeFrameCorners(placed, FrameKind::Circle, {80, 80}, 10, 0, c), 1);
  EXPECT_EQ(c[0], (POINT{25, 35}));
  EXPECT_EQ(c[1], (POINT{95, 105}));
  // No frame, and a repetition the placement does not have.
  EXPECT_EQ(vorlui::ComputeFrameCorners(placed, FrameKind::None, {80, 80}, 10, 0, c), 0);
  EXPECT_EQ(vorlui::ComputeFrameCorners(placed, FrameKind::Rectangle, {80, 80}, 10, 1, c), 0);
}

TEST(FrameCorners, ATiledFrameMovesByItsCell) {
  // Two columns of 200 by 100; repetition 3 is column 1 of row 1.
  const StampPlacement tiled{1, 0, 0, 1, 0, 0, 200, 100, 2, 2};
  std::array<POINT, 4> c{};
  ASSERT_EQ(vorlui::ComputeFrameCorners(tiled, FrameKind::Rectangle, {100, 50}, 4, 3, c), 1);
  EXPECT_EQ(c[0], (POINT{202, 102}));
  EXPECT_EQ(c[2], (POINT{298, 148}));
}

}  // namespace
