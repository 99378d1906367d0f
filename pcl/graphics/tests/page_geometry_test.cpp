// Where logical pages land on an A4 sheet at 600 dpi: values worked out by
// hand from the page records (printable area 201.6 x 288.6 mm, centred).
#include <gtest/gtest.h>

#include <cmath>

#include "job/page_geometry.h"

namespace vorlgfx::testing {
namespace {

constexpr float kDots = 600.0f / 254.0f;  // device pixels per tenth of a millimetre
constexpr float kNear = 1e-3f;

PageRecord A4(std::int32_t flag) {
  PageRecord r{};
  r.width = 2100;
  r.height = 2970;
  r.printable_width = 2016;
  r.printable_height = 2886;
  r.offset_x = r.offset_y = 42;
  r.left = r.right = r.top = r.bottom = 42;
  r.flag = flag;
  return r;
}

PageState Layout(std::uint16_t pages, std::int16_t columns, std::int16_t rows, bool landscape, std::uint32_t order) {
  PageState p{};
  p.logical.page = A4(1);
  p.output = A4(0);
  PageLayout& l = p.layout;
  l.pages_per_side = pages;
  l.nup_columns = columns;
  l.nup_rows = rows;
  l.landscape = landscape;
  l.odd_grid = pages == 2 || pages == 8 || pages == 32;
  l.cells_turned = l.landscape != l.odd_grid;
  l.nup_order = order;
  l.scale_percent = 100;
  l.resolution_x = l.resolution_y = 600;
  return p;
}

TEST(PageGeometry, OnePageASideIsMovedToThePrintableArea) {
  Transform2D t;
  ASSERT_EQ(NupCellTransform(&t, Layout(1, 1, 1, false, 0), 0, 0), 0);
  EXPECT_NEAR(t.a, 1.0f, kNear);
  EXPECT_NEAR(t.b, 0.0f, kNear);
  EXPECT_NEAR(t.c, 0.0f, kNear);
  EXPECT_NEAR(t.d, 1.0f, kNear);
  EXPECT_NEAR(t.e, 42 * kDots, kNear);  // 99.21 pixels
  EXPECT_NEAR(t.f, 42 * kDots, kNear);
}

TEST(PageGeometry, TwoPagesOnAPortraitSideAreTurnedAQuarterIntoTheirHalves) {
  Transform2D t;
  ASSERT_EQ(NupCellTransform(&t, Layout(2, 1, 2, false, 0), 0, 0), 0);
  // A cell is the printable width by half the printable height; the page
  // turned into it scales by min(2016 / 2886, 1443 / 2016).
  const float e = 2016.0f / 2886.0f;
  EXPECT_NEAR(t.a, 0.0f, kNear);
  EXPECT_NEAR(t.d, 0.0f, kNear);
  EXPECT_NEAR(std::fabs(t.b), e, kNear);
  EXPECT_NEAR(std::fabs(t.c), e, kNear);
  EXPECT_LT(t.b * t.c, 0.0f);  // a turn, not a mirror
}

TEST(PageGeometry, FourUpInOrderThreeFillsRowsFromTheTopLeft) {
  const PageState p = Layout(4, 2, 2, false, 3);
  Transform2D slot[3];
  for (unsigned s = 0; s < 3; ++s) ASSERT_EQ(NupCellTransform(&slot[s], p, s, 0), 0);
  EXPECT_NEAR(slot[0].a, 0.5f, kNear);
  EXPECT_NEAR(slot[0].d, 0.5f, kNear);
  EXPECT_NEAR(slot[0].e, 42 * kDots, kNear);
  EXPECT_NEAR(slot[0].f, 42 * kDots, kNear);
  EXPECT_NEAR(slot[1].e - slot[0].e, 1008 * kDots, kNear);  // half the printable width to the right
  EXPECT_NEAR(slot[1].f, slot[0].f, kNear);
  EXPECT_NEAR(slot[2].e, slot[0].e, kNear);
  EXPECT_NEAR(slot[2].f - slot[0].f, 1443 * kDots, kNear);  // half the printable height down
  Transform2D none;
  EXPECT_EQ(NupCellTransform(&none, p, 4, 0), -1);
  EXPECT_EQ(NupCellTransform(&none, p, 0, 2), -1);
}

TEST(PageGeometry, ProductsApplyTheFirstTransformFirst) {
  const Transform2D scale{2.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f};
  const Transform2D move = Translation(10.0f, 20.0f);
  EXPECT_EQ(Then(scale, move), (Transform2D{2.0f, 0.0f, 0.0f, 3.0f, 10.0f, 20.0f}));
  EXPECT_EQ(Then(move, scale), (Transform2D{2.0f, 0.0f, 0.0f, 3.0f, 20.0f, 60.0f}));
  EXPECT_EQ(Then(FlipY(100.0f), FlipY(100.0f)), Transform2D{});
}

}  // namespace
}  // namespace vorlgfx::testing
