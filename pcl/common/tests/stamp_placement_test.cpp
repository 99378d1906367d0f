// Stamp placement geometry: aligned and tiled placements, turned boxes, and
// the mapping of box points to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pclcommon/stamps/stamp_placement.h"

namespace {

// Maps one box point through the placement and fails the calling test if the point is refused.
// Tile 0 is the default, which is the one valid tile of an aligned placement.
StampPoint Map(const StampPlacement& p, float x, float y, std::int32_t tile = 0) {
  StampPoint in{x, y};
  StampPoint out{};
  EXPECT_EQ(MapTiledPoint(&p, &in, tile, &out), 0);
  return out;
}

TEST(StampPlacement, AlignmentPlacesTheBoxOnce) {
  const StampSize area{1000, 500};
  const StampSize box{100, 50};
  struct Case {
    std::uint16_t alignment;
    float tx;
    float ty;
  };
  // The high byte places the box across and the low byte down: 1 is the near edge, 2 the middle, 3
  // the far edge. So 0x0202 gives (1000 - 100) / 2 = 450 and (500 - 50) / 2 = 225, while 0x0103
  // gives x 0 and y 500 - 50 = 450.
  const Case cases[] = {
      {0x0101, 0, 0}, {0x0202, 450, 225}, {0x0303, 900, 450}, {0x0103, 0, 450}, {0x0301, 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    StampPlacement p{};
    ASSERT_EQ(ComputeStampPlacement(&area, &box, 0, 0, c.alignment, &p), 1);
    EXPECT_EQ(p.tx, c.tx);
    EXPECT_EQ(p.ty, c.ty);
    // A box placed once returns a count of 1 but leaves the grid at 0 by 0, so columns times rows
    // is the count only for tiled placements.
    EXPECT_EQ(p.columns, 0);
    EXPECT_EQ(p.rows, 0);
    EXPECT_EQ(p.m11, 1.0f);
    EXPECT_EQ(p.m12, 0.0f);
    const StampPoint corner = Map(p, 100, 50);
    EXPECT_EQ(corner.x, c.tx + 100);
    EXPECT_EQ(corner.y, c.ty + 50);
  }
}

TEST(StampPlacement, TilesCoverTheArea) {
  const StampSize area{1000, 120};
  const StampSize box{100, 50};
  StampPlacement p{};
  // Alignment 0 asks for tiles. A part tile at the edge still counts: 120 / 50 = 2.4 becomes 3
  // rows, and with 1000 / 100 = 10 columns that makes 30.
  ASSERT_EQ(ComputeStampPlacement(&area, &box, 0, 0, 0, &p), 30);
  EXPECT_EQ(p.columns, 10);
  EXPECT_EQ(p.rows, 3);
  EXPECT_EQ(p.step_x, 100);
  EXPECT_EQ(p.step_y, 50);
  // Tile numbers start at 0, so 29 is the last: column 9 at 9 * 100 and row 2 at 2 * 50.
  const StampPoint last = Map(p, 0, 0, 29);
  EXPECT_EQ(last.x, 900);
  EXPECT_EQ(last.y, 100);
  StampPoint in{0, 0};
  StampPoint out{};
  EXPECT_EQ(MapTiledPoint(&p, &in, 30, &out), -1);
  EXPECT_EQ(MapTiledPoint(&p, &in, -1, &out), -1);
}

TEST(StampPlacement, ACircleTurnsAboutItsCentre) {
  const StampSize area{1000, 500};
  const StampSize box{100, 50};
  for (std::int16_t angle : {90, 45, -30}) {
    SCOPED_TRACE(angle);
    StampPlacement p{};
    ASSERT_EQ(ComputeStampPlacement(&area, &box, angle, 2, 0x0101, &p), 1);
    // The middle of the 100 by 50 box must stay where it was at every angle, so turning adds no
    // offset to an aligned circle.
    const StampPoint centre = Map(p, 50, 25);
    EXPECT_NEAR(centre.x, 50, 1e-3);
    EXPECT_NEAR(centre.y, 25, 1e-3);
  }
}

TEST(StampPlacement, ATurnedBoxStartsAtTheOrigin) {
  // The turned box's corners all lie in [0, covered width] x [0, covered
  // height], touching 0 on both axes; a negative angle takes its offset
  // along x, a positive one along y.
  const StampSize area{2000, 2000};
  const StampSize box{100, 50};
  for (std::int16_t angle : {30, 60, -30, -45}) {
    SCOPED_TRACE(angle);
    StampPlacement p{};
    const std::int32_t tiles = ComputeStampPlacement(&area, &box, angle, 0, 0, &p);
    EXPECT_EQ(tiles, p.columns * p.rows);
    const double r = std::fabs(angle * 3.1415926536 / 180);
    // The steps are the sides of the upright rectangle round the turned box. At 30 degrees they
    // are 86.6 + 25 = 111.6 across and 50 + 43.3 = 93.3 down.
    EXPECT_NEAR(p.step_x, 100 * std::cos(r) + 50 * std::sin(r), 1e-3);
    EXPECT_NEAR(p.step_y, 100 * std::sin(r) + 50 * std::cos(r), 1e-3);
    // The offset pushes the turned box back to coordinates of 0 and above. At 30 degrees it is 100
    // * 0.5 = 50 along y, at -30 degrees 50 * 0.5 = 25 along x.
    if (angle > 0) {
      EXPECT_EQ(p.tx, 0);
      EXPECT_NEAR(p.ty, 100 * std::sin(r), 1e-3);
    } else {
      EXPECT_NEAR(p.tx, 50 * std::sin(r), 1e-3);
      EXPECT_EQ(p.ty, 0);
    }
    EXPECT_NEAR(p.m12, std::sin(angle * 3.1415926536 / 180), 1e-6);
    // The limits start far outside the area, so the first mapped corner replaces all four of them.
    float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {0.f, 50.f}, {100.f, 50.f}}) {
      const StampPoint q = Map(p, x, y);
      min_x = std::min(min_x, q.x);
      min_y = std::min(min_y, q.y);
      max_x = std::max(max_x, q.x);
      max_y = std::max(max_y, q.y);
    }
    EXPECT_NEAR(min_x, 0, 1e-3);
    EXPECT_NEAR(min_y, 0, 1e-3);
    EXPECT_NEAR(max_x, p.step_x, 1e-3);
    EXPECT_NEAR(max_y, p.step_y, 1e-3);
  }
}

TEST(StampPlacement, DegenerateInputs) {
  const StampSize area{1000, 500};
  const StampSize empty{0, 0};
  StampPlacement p{};
  EXPECT_EQ(ComputeStampPlacement(nullptr, &empty, 0, 0, 0, &p), -1);
  EXPECT_EQ(ComputeStampPlacement(&area, nullptr, 0, 0, 0, &p), -1);
  EXPECT_EQ(ComputeStampPlacement(&area, &empty, 0, 0, 0, nullptr), -1);
  // A box of no size gives no tiles.
  EXPECT_EQ(ComputeStampPlacement(&area, &empty, 0, 0, 0, &p), 0);
  StampPoint in{0, 0};
  StampPoint out{};
  EXPECT_EQ(MapTiledPoint(nullptr, &in, 0, &out), -1);
  EXPECT_EQ(MapTiledPoint(&p, nullptr, 0, &out), -1);
  // The count is held at 0x7FFFFFF.
  const StampSize unit{1, 1};
  const StampSize large{30000, 30000};
  // 30000 * 30000 is 900,000,000, above the limit of 134,217,727. Only the returned count is held;
  // the columns keep their real number.
  EXPECT_EQ(ComputeStampPlacement(&large, &unit, 0, 0, 0, &p), kMaxStampTiles);
  EXPECT_EQ(p.columns, 30000);
}

}  // namespace
