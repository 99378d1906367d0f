// Booklets, sub-booklets, posters and N-up cells on A4 and A3 sheets at 600
// dpi: the page arithmetic and the transforms worked out by hand from the
// page records (A4 2100 x 2970, A3 2970 x 4200 tenths of a millimetre, each
// with 4.2 mm around its printable area). k is the device pixels of a tenth
// of a millimetre, 600 / 254.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "layout/booklet_geometry.h"
#include "page_records.h"

namespace vorlgfx::testing {
namespace {

constexpr float k = 600.0f / 254.0f;
constexpr float kNear = 1e-2f;  // a hundredth of a pixel

PageRecord Paper(std::int16_t w, std::int16_t h) { return PaperRecord(w, h); }

PageState Pages(PageRecord output) {
  PageState p{};
  p.logical.page = Paper(2100, 2970);
  p.output = output;
  p.layout.pages_per_side = 1;
  p.layout.nup_columns = p.layout.nup_rows = 1;
  p.layout.scale_percent = 100;
  p.layout.resolution_x = p.layout.resolution_y = 600;
  return p;
}

void ExpectTransform(const Transform2D& t, std::array<float, 6> want) {
  EXPECT_NEAR(t.a, want[0], kNear);
  EXPECT_NEAR(t.b, want[1], kNear);
  EXPECT_NEAR(t.c, want[2], kNear);
  EXPECT_NEAR(t.d, want[3], kNear);
  EXPECT_NEAR(t.e, want[4], kNear);
  EXPECT_NEAR(t.f, want[5], kNear);
}

std::string Sides(int first, int last, int binding, bool outer_first, bool cover) {
  std::string out;
  for (int side = 0; side < BookletSideCount(first, last, cover); ++side) {
    auto page = [&](int slot) {
      const int p = BookletPageAt(first, last, side, binding, slot, outer_first, cover);
      return p == kBlankBookletPage ? std::string("-") : std::to_string(p);
    };
    out += "(" + page(0) + "," + page(1) + ")";
  }
  return out;
}

TEST(BookletPages, SidesOfABookletInEachOrderAndBinding) {
  struct Case {
    int first, last, binding;
    bool outer_first, cover;
    const char* sides;
  };
  const Case cases[] = {
      {0, 7, 1, true, false, "(7,0)(1,6)(5,2)(3,4)"},
      {0, 7, 1, false, false, "(3,4)(5,2)(1,6)(7,0)"},   // innermost first
      {0, 7, 2, true, false, "(0,7)(6,1)(2,5)(4,3)"},    // the other binding swaps the slots
      {0, 4, 1, true, false, "(-,0)(1,-)(-,2)(3,4)"},    // five pages: three sides carry one
      {0, 0, 1, true, false, "(-,0)(-,-)"},              // a single page: one side left empty
      {8, 15, 1, true, false, "(15,8)(9,14)(13,10)(11,12)"},  // a later sub-booklet
      {0, 5, 1, true, true, "(5,0)(4,1)(2,3)"},          // a one-sided cover: its inside is left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " binding " << c.binding);
    EXPECT_EQ(Sides(c.first, c.last, c.binding, c.outer_first, c.cover), c.sides);
  }
  EXPECT_EQ(BookletSideCount(0, 4, false), 4);
  EXPECT_EQ(BookletSideCount(0, 13, true), 7);  // ((13 + 6) / 4) * 2 - 1
  EXPECT_EQ(BookletSideCount(6, 13, true), 4);  // only the first booklet has the cover
}

TEST(BookletPages, SubBookletsAreCompleteAtFourPagesASheet) {
  EXPECT_EQ(IsSubBookletComplete(0, 7, 2, false), 1);
  EXPECT_EQ(IsSubBookletComplete(0, 6, 2, false), 2);
  EXPECT_EQ(IsSubBookletComplete(0, 5, 2, true), 1);  // the one-sided cover leaves two pages out
  EXPECT_EQ(IsSubBookletComplete(6, 13, 2, true), 1);
  EXPECT_EQ(IsSubBookletComplete(6, 12, 2, true), 2);
  EXPECT_EQ(IsSubBookletComplete(0, 100, 0, false), 2);  // no set size: never complete
}

std::string Ranges(std::span<const BookletRange> r) {
  std::string out;
  for (const BookletRange& x : r) out += std::to_string(x.first) + "-" + std::to_string(x.last) + " ";
  return out;
}

TEST(BookletPages, AReplayedBookletFallsIntoSubBookletsOfItsSetSize) {
  struct Case {
    int count, set;
    bool cover, reverse;
    const char* ranges;
  };
  const Case cases[] = {
      {14, 2, true, false, "0-5 6-13 "},  // a one-sided cover: 14 pages of set size 2
      {14, 2, false, false, "0-7 8-13 "},
      {14, 2, true, true, "6-13 0-5 "},
      {16, 2, false, false, "0-7 8-15 "},
      {1, 1, false, false, "0-0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranges);
    std::array<BookletRange, 8> r{};
    const int n = SubBookletRanges(0, c.count, c.set, c.cover, c.reverse, r);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Ranges(std::span(r).first(static_cast<std::size_t>(n))), c.ranges);
  }
  std::array<BookletRange, 8> r{};
  // A printer that names no set size folds the booklet in one set.
  ASSERT_EQ(SubBookletRanges(0, 14, 0, true, false, r), 1);
  EXPECT_EQ(Ranges(std::span(r).first(1)), "0-13 ");
  EXPECT_EQ(SubBookletRanges(0, 14, -1, true, false, r), -1);
  EXPECT_EQ(SubBookletRanges(0, 0, 2, false, false, r), 0);
  EXPECT_EQ(SubBookletRanges(0, 14, 2, true, false, std::span(r).first(1)), -1);
}

TEST(BookletPages, ASplitSpreadsTheSheetsEvenly) {
  // 30 pages are 8 sheets; at most 3 a sub-booklet makes 3 of 3, 3 and 2.
  EXPECT_EQ(SplitBooklet(30, false, 3, {}), 3);
  std::array<BookletRange, 3> r{};
  ASSERT_EQ(SplitBooklet(30, false, 3, r), 0);
  EXPECT_EQ(Ranges(r), "0-11 12-23 24-29 ");
  ASSERT_EQ(SplitBooklet(30, true, 3, r), 0);
  EXPECT_EQ(Ranges(r), "24-29 12-23 0-11 ");
  // No set size: one sub-booklet of all the sheets.
  EXPECT_EQ(SplitBooklet(30, false, 0, {}), 1);
  ASSERT_EQ(SplitBooklet(30, false, 0, std::span(r).first(1)), 0);
  EXPECT_EQ(Ranges(std::span(r).first(1)), "0-29 ");
  EXPECT_EQ(SplitBooklet(30, false, -1, r), -1);
  EXPECT_EQ(SplitBooklet(30, false, 3, std::span(r).first(2)), -1);
  EXPECT_EQ(SplitBooklet(0, false, 3, {}), 0);
}

// An A4 page in each half of an A3 sheet (portrait records): the sheet lies
// turned, the fold at 2100 tenths along its height. With binding 1 the
// page is turned a quarter to the left, its top at the sheet's left edge.
TEST(BookletPlacement, EachHalfOfTheSheetTakesItsPage) {
  const PageState p = Pages(Paper(2970, 4200));
  struct Case {
    unsigned slot;
    bool binding_two;
    std::array<float, 6> transform;
  };
  const Case cases[] = {
      // slot 0, the lower half: page x runs up from y = 4158k, page y right from x = 42k
      {0, false, {0, -1, 1, 0, 42 * k, 4158 * k}},
      // slot 1, the upper half: the same turned page from y = 2100k
      {1, false, {0, -1, 1, 0, 42 * k, 2100 * k}},
      // binding 2 turns the sheet round: the page turned to the right, its top at the right edge
      {0, true, {0, 1, -1, 0, 2928 * k, 42 * k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << (c.binding_two ? " binding 2" : ""));
    ExpectTransform(BookletPlacement(BuildBookletGeometry(p, c.slot, c.binding_two, 0)), c.transform);
  }
}

TEST(BookletPlacement, CreepMovesEachHalfAwayFromTheFold) {
  PageState p = Pages(Paper(2970, 4200));
  p.layout.creep_on = 1;
  p.layout.creep_amount = 10;  // 1 mm
  // Slot 1 begins 10 tenths above the fold; the page goes with it.
  ExpectTransform(BookletPlacement(BuildBookletGeometry(p, 1, false, 0)), {0, -1, 1, 0, 42 * k, 2090 * k});
  // Slot 0 ends 10 tenths below it: its area and page move down by as much.
  ExpectTransform(BookletPlacement(BuildBookletGeometry(p, 0, false, 0)), {0, -1, 1, 0, 42 * k, 4168 * k});
}

TEST(BookletPlacement, OddPagesMirrorTheAlignmentAcrossTheFold) {
  PageState p = Pages(Paper(2970, 4200));
  p.layout.page_order = 1;
  EXPECT_EQ(BuildBookletGeometry(p, 0, false, 0).alignment, 1u);
  EXPECT_EQ(BuildBookletGeometry(p, 0, false, 1).alignment, 0u);
  p.layout.landscape = 1;
  EXPECT_EQ(BuildBookletGeometry(p, 0, false, 1).alignment, 2u);
  p.layout.page_order = 4;
  EXPECT_EQ(BuildBookletGeometry(p, 0, false, 1).alignment, 4u);
  p.layout.page_order = 9;
  EXPECT_EQ(BuildBookletGeometry(p, 0, false, 0).alignment, 4u);
}

// A 2 x 2 poster of an A4 page on A4 sheets: the virtual paper is twice the
// printable area plus the margins (4116 x 5856), the page doubled onto it
// from (42k, 42k); each tile moves one printable width or height.
TEST(PosterTiles, EachTileShowsItsPartOfTheDoubledPage) {
  PageState p = Pages(Paper(2100, 2970));
  p.layout.poster_columns = p.layout.poster_rows = 2;
  PosterPlacement poster{};
  ASSERT_EQ(PosterGeometry(p, &poster), 0);
  ExpectTransform(poster.base, {2, 0, 0, 2, 42 * k, 42 * k});
  EXPECT_TRUE(poster.row_major);
  const float w = 2016 * k, h = 2886 * k;
  const std::array<std::array<float, 2>, 4> origins = {{{42 * k, 42 * k},
                                                        {42 * k - w, 42 * k},
                                                        {42 * k, 42 * k - h},
                                                        {42 * k - w, 42 * k - h}}};  // tile 3: the diagonal cell
  for (unsigned t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    Transform2D tile;
    ASSERT_EQ(PosterTileOrigin(&tile, poster, t), 0);
    ExpectTransform(tile, {2, 0, 0, 2, origins[t][0], origins[t][1]});
  }
  Transform2D none;
  EXPECT_EQ(PosterTileOrigin(&none, poster, 4), -1);
}

TEST(PosterTiles, NineTilesOfAThreeByThreePoster) {
  PageState p = Pages(Paper(2100, 2970));
  p.layout.poster_columns = p.layout.poster_rows = 3;
  PosterPlacement poster{};
  ASSERT_EQ(PosterGeometry(p, &poster), 0);
  ExpectTransform(poster.base, {3, 0, 0, 3, 42 * k, 42 * k});
  for (unsigned t = 0; t < 9; ++t) {
    SCOPED_TRACE(t);
    Transform2D tile;
    ASSERT_EQ(PosterTileOrigin(&tile, poster, t), 0);
    EXPECT_NEAR(tile.e, 42 * k - static_cast<float>(t % 3) * 2016 * k, kNear);
    EXPECT_NEAR(tile.f, 42 * k - static_cast<float>(t / 3) * 2886 * k, kNear);
  }
  p.layout.poster_columns = 1;
  EXPECT_EQ(PosterGeometry(p, &poster), -1);
}

TEST(PosterTiles, AQuarterTurnedPosterIsWalkedByColumnsFromTheLastRow) {
  PosterPlacement poster{};
  poster.base = {0, -1, 1, 0, 0, 0};
  poster.columns = poster.rows = 2;
  poster.row_major = false;
  poster.start_row = 1;
  poster.end_row = 0;
  poster.row_step = -1;
  poster.end_column = 1;
  poster.column_step = 1;
  poster.tile_width = 10;
  poster.tile_height = 20;
  const std::array<std::array<float, 2>, 4> origins = {{{0, -20}, {0, 0}, {-10, -20}, {-10, 0}}};
  for (unsigned t = 0; t < 4; ++t) {
    Transform2D tile;
    ASSERT_EQ(PosterTileOrigin(&tile, poster, t), 0);
    EXPECT_EQ(tile.e, origins[t][0]) << t;
    EXPECT_EQ(tile.f, origins[t][1]) << t;
  }
  poster.start_row = 0;  // a row step that leaves the grid
  Transform2D tile;
  EXPECT_EQ(PosterTileOrigin(&tile, poster, 1), -1);
}

// The cells of 4-up portrait sides (cells not turned) in each walk order:
// which corner each slot takes, and the page halved into it.
TEST(NupCells, FourUpWalksEachOrderFromItsCorner) {
  const float left = 42 * k, right = 1050 * k, top = 42 * k, bottom = 1485 * k;
  struct Case {
    std::uint32_t order;
    std::array<std::array<float, 2>, 4> origins;
  };
  const Case cases[] = {
      {0, {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}}},  // as order 3
      {3, {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}}},  // rows from the top left
      {4, {{{left, top}, {left, bottom}, {right, top}, {right, bottom}}}},  // columns from the top left
      {5, {{{right, top}, {left, top}, {right, bottom}, {left, bottom}}}},  // rows from the top right
      {6, {{{right, top}, {right, bottom}, {left, top}, {left, bottom}}}},  // columns from the top right
  };
  for (const Case& c : cases) {
    PageState p = Pages(Paper(2100, 2970));
    PageLayout& l = p.layout;
    l.pages_per_side = 4;
    l.nup_columns = l.nup_rows = 2;
    l.nup_order = c.order;
    for (unsigned slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE(::testing::Message() << "order " << c.order << " slot " << slot);
      Transform2D t;
      ASSERT_EQ(NupCellTransform(&t, p, slot, 0), 0);
      ExpectTransform(t, {0.5f, 0, 0, 0.5f, c.origins[slot][0], c.origins[slot][1]});
    }
  }
}

// Two pages a portrait side: the cells are turned, each page a quarter to
// the left (its top at the sheet's left edge) into a half of the sheet,
// scaled by 2016 / 2886 to the sheet's width. Its top-left corner lies at
// the bottom of its half: y = 2928k for the lower half, 1485k for the upper.
TEST(NupCells, TwoUpTurnsEachPageIntoItsHalfInEachOrder) {
  const float e = 2016.0f / 2886.0f;
  const float upper = 1485 * k, lower = 2928 * k;
  struct Case {
    std::uint32_t order;
    float first, second;
  };
  // Orders 1, 3 and 4 start in the lower half, the others in the upper.
  const Case cases[] = {{0, upper, lower}, {1, lower, upper}, {2, upper, lower},
                        {3, lower, upper}, {4, lower, upper}, {5, upper, lower}, {6, upper, lower}};
  for (const Case& c : cases) {
    PageState p = Pages(Paper(2100, 2970));
    PageLayout& l = p.layout;
    l.pages_per_side = 2;
    l.nup_columns = 1;
    l.nup_rows = 2;
    l.odd_grid = 1;
    l.cells_turned = 1;
    l.nup_order = c.order;
    for (unsigned slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE(::testing::Message() << "order " << c.order << " slot " << slot);
      Transform2D t;
      ASSERT_EQ(NupCellTransform(&t, p, slot, 0), 0);
      ExpectTransform(t, {0, -e, e, 0, 42 * k, slot == 0 ? c.first : c.second});
    }
  }
}

TEST(NupCells, BorderRectanglesCountFromTheSheetsTopLeft) {
  PageState p = Pages(Paper(2100, 2970));
  p.layout.pages_per_side = 4;
  p.layout.nup_columns = p.layout.nup_rows = 2;
  p.layout.nup_order = 3;
  RECTL r{};
  ASSERT_EQ(NupCellRectangle(p, 0, 0, &r), 0);
  // 42k = 99.2, 1050k = 2480.3, 1485k = 3507.9: cut toward zero.
  EXPECT_EQ(r.left, 99);
  EXPECT_EQ(r.top, 99);
  EXPECT_EQ(r.right, 2480);
  EXPECT_EQ(r.bottom, 3507);
  ASSERT_EQ(NupCellRectangle(p, 3, 0, &r), 0);
  EXPECT_EQ(r.left, 2480);
  EXPECT_EQ(r.top, 3507);
  EXPECT_EQ(r.right, 4861);  // 2058k = 4861.4
  EXPECT_EQ(r.bottom, 6916);  // 2928k = 6916.5
  // A slot beyond the grid wraps round to the first cells.
  ASSERT_EQ(NupCellRectangle(p, 7, 0, &r), 0);
  EXPECT_EQ(r.left, 2480);
  EXPECT_EQ(r.top, 3507);
  EXPECT_EQ(NupCellRectangle(p, 32, 0, &r), -1);
  EXPECT_EQ(NupCellRectangle(p, 0, 2, &r), -1);
}

}  // namespace
}  // namespace vorlgfx::testing
