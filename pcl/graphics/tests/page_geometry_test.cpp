// Where logical pages land on an A4 sheet at 600 dpi: values worked out by
// hand from the page records (printable area 201.6 x 288.6 mm, centred).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "job/page_geometry.h"
#include "pdev/pdev.h"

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
  // A slot beyond the grid starts the walk again; 32 slots and two sides
  // are all there are.
  Transform2D wrapped;
  ASSERT_EQ(NupCellTransform(&wrapped, p, 4, 0), 0);
  EXPECT_EQ(wrapped, slot[0]);
  ASSERT_EQ(NupCellTransform(&wrapped, p, 6, 0), 0);
  EXPECT_EQ(wrapped, slot[2]);
  EXPECT_EQ(NupCellTransform(&wrapped, p, 32, 0), -1);
  EXPECT_EQ(NupCellTransform(&wrapped, p, 0, 2), -1);
}

// Which way a logical page lies on the device page: a landscape page alone
// on its side, or the layout of a grid of cells (turned for the odd grids of
// 2, 8 and 32 pages); a booklet's half-sheet pages the other way round.
TEST(PageGeometry, APageIsTurnedByItsOrientationItsGridOrItsBooklet) {
  struct Case {
    const char* name;
    bool booklet;
    std::uint16_t pages;
    bool layout_landscape, page_landscape;
    int turned;
  };
  const Case cases[] = {
      {"portrait alone", false, 1, false, false, 0},
      {"landscape alone", false, 1, false, true, 1},
      {"two up on a portrait layout", false, 2, false, false, 1},
      {"two up on a landscape layout", false, 2, true, false, 0},
      {"four up on a landscape layout", false, 4, true, false, 1},
      {"four up of landscape pages on a portrait layout", false, 4, false, true, 0},
      {"a booklet of a portrait layout", true, 1, false, true, 1},
      {"a booklet of a landscape layout", true, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdev = std::make_unique<PrinterPdev>();
    pdev->options.booklet = c.booklet;
    pdev->page = Layout(c.pages, 1, 1, c.layout_landscape, 0);
    pdev->page.logical.landscape = c.page_landscape;
    EXPECT_EQ(IsPageTurned(pdev.get()), c.turned);
  }
  EXPECT_EQ(IsPageTurned(nullptr), 1);
}

// The offset of an overlay repetition moves the sheet's printable area; a
// booklet half-sheet turns its page by half a turn unless it lies turned,
// and once more for binding 2; a page alone on its side takes the half turn
// its setting asks for the way it lies.
TEST(PageGeometry, TheOverlayOffsetTransformTakesTheBookletsAndTheHalfTurnsOfThePage) {
  struct Case {
    const char* name;
    bool booklet;
    std::uint32_t binding;
    std::uint8_t half_turn;
    bool turned;
    bool half_turned;  // the result is the plain transform turned by half a turn
  };
  const Case cases[] = {
      {"a page alone", false, 0, 0, false, false},
      {"a page alone, half turns for portrait pages", false, 0, 2, false, true},
      {"a page alone, half turns for landscape pages", false, 0, 1, false, false},
      {"a turned page alone, half turns for landscape pages", false, 0, 1, true, true},
      {"a page alone, half turns for all", false, 0, 3, true, true},
      {"a booklet", true, 1, 0, false, true},
      {"a booklet bound on the other edge", true, 2, 0, false, false},
      {"a turned booklet", true, 1, 0, true, false},
      {"a turned booklet bound on the other edge", true, 2, 0, true, true},
  };
  const float w = 2100 * kDots, h = 2970 * kDots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdev = std::make_unique<PrinterPdev>();
    pdev->options.booklet = c.booklet;
    pdev->page = Layout(1, 1, 1, false, 0);
    pdev->page.layout.booklet_binding = c.binding;
    pdev->page.layout.half_turn = c.half_turn;
    Transform2D plain, t;
    auto alone = std::make_unique<PrinterPdev>();
    alone->page = Layout(1, 1, 1, false, 0);
    ASSERT_EQ(ComputeOffsetTransform(*alone, &plain, 120, 60, c.turned), 0);
    ASSERT_EQ(ComputeOffsetTransform(*pdev, &t, 120, 60, c.turned), 0);
    const Transform2D expected = c.half_turned ? Then(plain, HalfTurnWithin(w, h)) : plain;
    EXPECT_NEAR(t.a, expected.a, kNear);
    EXPECT_NEAR(t.b, expected.b, kNear);
    EXPECT_NEAR(t.c, expected.c, kNear);
    EXPECT_NEAR(t.d, expected.d, kNear);
    EXPECT_NEAR(t.e, expected.e, 1e-2f);
    EXPECT_NEAR(t.f, expected.f, 1e-2f);
  }
  // Not turned, the offset moves the printable corner right and down by
  // whole tenths of a millimetre: 120 x 60 pixels are 50 x 25 tenths.
  auto alone = std::make_unique<PrinterPdev>();
  alone->page = Layout(1, 1, 1, false, 0);
  Transform2D t;
  ASSERT_EQ(ComputeOffsetTransform(*alone, &t, 120, 60, false), 0);
  EXPECT_NEAR(t.a, 1.0f, kNear);
  EXPECT_NEAR(t.d, 1.0f, kNear);
  EXPECT_NEAR(t.e, (42 + 50) * kDots, 1e-2f);
  EXPECT_NEAR(t.f, (42 + 25) * kDots, 1e-2f);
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
