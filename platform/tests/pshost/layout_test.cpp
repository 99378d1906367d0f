// Where pages go on the paper: the page's matrix and the cells of a sheet
// of several pages, for A4 with 12-point margins.
#include <gtest/gtest.h>

#include <cmath>

#include "pshost/core/layout.h"

using namespace vplat::pshost;

namespace {

constexpr std::array<double, 4> kA4{12, 12, 583, 830};

struct Point {
  double x, y;
};

// A corner of the page (points from its top-left corner, y down) on the
// paper, through the page's matrix and its cell.
Point corner(const PageFrame& frame, const Affine& cell, double x, double y) {
  const auto p = page_matrix(frame, 72).then(cell).apply(x, y);
  return {p[0], p[1]};
}

TEST(SheetLayout, PagesGoIntoTheLargestCellsInReadingOrder) {
  struct Case {
    const char* what;
    int pages, rotation;
    double scale;
    bool turned;
    Point first, second;  // the top-left corners of the first two pages on the paper
  };
  const double k2 = 571.0 / 818.0;  // two pages side by side across the turned paper
  const double gap2 = (409 - k2 * 571) / 2;
  const Case cases[] = {
      // Two portrait pages: the paper turned, the first page's top at its
      // left edge and the page at its bottom half.
      {"two portrait pages", 2, 0, k2, true, {12, 12 + gap2}, {12, 12 + 409 + gap2}},
      // Two landscape pages one above the other, upright.
      {"two landscape pages", 2, 90, k2, false, {12, 830 - gap2}, {12, 830 - 409 - gap2}},
      {"four pages", 4, 0, 0.5, false, {12, 830}, {297.5, 830}},
      // Six portrait pages: three across the turned paper, two down it.
      {"six pages", 6, 0, 285.5 / 818, true, {12, 12 + (818.0 / 3 - 571 * 285.5 / 818) / 2},
       {12, 12 + 818.0 / 3 + (818.0 / 3 - 571 * 285.5 / 818) / 2}},
      {"nine pages", 9, 0, 1.0 / 3, false, {12, 830}, {12 + 571.0 / 3, 830}},
      {"sixteen pages", 16, 0, 0.25, false, {12, 830}, {12 + 571.0 / 4, 830}},
      {"sixteen landscape pages", 16, 270, 0.25, true, {12, 12}, {12, 12 + 818.0 / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PageFrame frame{kA4, c.rotation};
    const auto cells = sheet_cells(frame, c.pages);
    ASSERT_EQ(static_cast<std::size_t>(c.pages), cells.size());
    const bool landscape = c.rotation != 0;
    const double w = landscape ? 818 : 571, h = landscape ? 571 : 818;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      SCOPED_TRACE(i);
      // The page keeps its shape at the scale, inside the imageable area.
      const Point tl = corner(frame, cells[i], 0, 0), tr = corner(frame, cells[i], w, 0),
                  bl = corner(frame, cells[i], 0, h), br = corner(frame, cells[i], w, h);
      EXPECT_NEAR(c.scale * w, std::hypot(tr.x - tl.x, tr.y - tl.y), 1e-6);
      EXPECT_NEAR(c.scale * h, std::hypot(bl.x - tl.x, bl.y - tl.y), 1e-6);
      // The page reads across the paper, or up it when the sheet is turned.
      if (c.turned) EXPECT_NEAR(tl.x, tr.x, 1e-6);
      else EXPECT_NEAR(tl.y, tr.y, 1e-6);
      for (const Point& p : {tl, tr, bl, br}) {
        EXPECT_GE(p.x, 12 - 1e-6);
        EXPECT_LE(p.x, 583 + 1e-6);
        EXPECT_GE(p.y, 12 - 1e-6);
        EXPECT_LE(p.y, 830 + 1e-6);
      }
    }
    const Point first = corner(frame, cells[0], 0, 0), second = corner(frame, cells[1], 0, 0);
    EXPECT_NEAR(c.first.x, first.x, 1e-6);
    EXPECT_NEAR(c.first.y, first.y, 1e-6);
    EXPECT_NEAR(c.second.x, second.x, 1e-6);
    EXPECT_NEAR(c.second.y, second.y, 1e-6);
  }
}

TEST(SheetLayout, OnePageASheetOrACountWithoutAGridHasNoCells) {
  for (int pages : {0, 1, 3, 5, 8, 25}) {
    SCOPED_TRACE(pages);
    EXPECT_TRUE(sheet_cells(PageFrame{kA4, 0}, pages).empty());
  }
  EXPECT_TRUE(sheet_cells(PageFrame{{10, 10, 10, 20}, 0}, 4).empty());
}

TEST(SheetLayout, ThePageMatrixTakesDevicePixelsToThePaper) {
  struct Case {
    int rotation;
    Point top_left, one_inch_right;
  };
  // 600 dpi: 600 pixels are an inch.
  const Case cases[] = {
      {0, {12, 830}, {84, 830}},
      {90, {12, 12}, {12, 84}},     // landscape: the page's top at the paper's left edge
      {270, {583, 830}, {583, 758}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const Affine m = page_matrix(PageFrame{kA4, c.rotation}, 600);
    const auto a = m.apply(0, 0), b = m.apply(600, 0);
    EXPECT_NEAR(c.top_left.x, a[0], 1e-9);
    EXPECT_NEAR(c.top_left.y, a[1], 1e-9);
    EXPECT_NEAR(c.one_inch_right.x, b[0], 1e-9);
    EXPECT_NEAR(c.one_inch_right.y, b[1], 1e-9);
    const auto back = m.inverse().apply(b[0], b[1]);
    EXPECT_NEAR(600, back[0], 1e-9);
    EXPECT_NEAR(0, back[1], 1e-9);
  }
}

TEST(SheetLayout, AMirroredSheetIsThePlainSheetSeenThroughThePaper) {
  struct Case {
    const char* what;
    int pages, rotation;
    Point first;  // the first page's top-left corner on the paper, mirrored
  };
  const double gap2 = (409 - 571.0 / 818.0 * 571) / 2;
  const Case cases[] = {
      {"one portrait page", 1, 0, {583, 830}},
      {"one landscape page", 1, 90, {583, 12}},
      {"two portrait pages", 2, 0, {583, 12 + gap2}},
      {"four pages", 4, 0, {583, 830}},
      {"sixteen landscape pages", 16, 270, {583, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PageFrame frame{kA4, c.rotation};
    const Affine mirror = mirror_matrix(frame);
    const Affine page = page_matrix(frame, 72);
    auto plain = sheet_cells(frame, c.pages);
    if (plain.empty()) plain.push_back(Affine{});
    auto mirrored = c.pages > 1 ? mirrored_cells(frame, plain) : plain;
    ASSERT_EQ(plain.size(), mirrored.size());
    // Every page's corners where the plain sheet's are, across the
    // imageable area's upright middle (x' = 12 + 583 - x).
    for (std::size_t i = 0; i < plain.size(); ++i)
      for (const Point& corner : {Point{0, 0}, Point{500, 0}, Point{0, 500}}) {
        const auto a = page.then(plain[i]).apply(corner.x, corner.y);
        const auto b = page.then(mirror).then(mirrored[i]).apply(corner.x, corner.y);
        EXPECT_NEAR(595 - a[0], b[0], 1e-6);
        EXPECT_NEAR(a[1], b[1], 1e-6);
      }
    const auto first = page.then(mirror).then(mirrored[0]).apply(0, 0);
    EXPECT_NEAR(c.first.x, first[0], 1e-6);
    EXPECT_NEAR(c.first.y, first[1], 1e-6);
  }
}

}  // namespace
