// Booklet and poster geometry: which stored page goes on which side and half
// of a booklet sheet, how a booklet is cut into sub-booklets, where a page
// lands in its half of the sheet, and the tiles of a poster page. Pages are
// stored-page indices; "first" and "last" bound a (sub-)booklet. Lengths are
// device pixels of the job's resolution.
#pragma once

#include <cstdint>
#include <span>

#include "job/page_geometry.h"

namespace vorlgfx {

// The page number of an empty booklet slot.
inline constexpr std::uint16_t kBlankBookletPage = 0xFF9C;

// Sheet sides of a (sub-)booklet of pages first..last; with a one-sided
// cover the first booklet has one side less.
[[nodiscard]] int BookletSideCount(int first, int last, bool cover_one_sided);
// The page on `slot` (0 or 1) of side `side`: the outer sheet first or the
// innermost first, binding 1 mirroring the slots. kBlankBookletPage for a
// slot beyond the last page.
[[nodiscard]] int BookletPageAt(int first, int last, int side, int binding, int slot, bool outer_first,
                                bool cover_one_sided);
// 1 when pages first..last fill a sub-booklet of `set_size` sheets, 2 when
// not, and for a set size of 0.
[[nodiscard]] int IsSubBookletComplete(int first, int last, int set_size, bool cover_one_sided);

struct BookletRange {
  std::uint16_t first;
  std::uint16_t last;
};
// The sub-booklets of `count` pages at most `set_size` sheets each, spread
// evenly: without `out` their number; with it, the ranges (the last
// sub-booklet first when `reverse`) and 0. A set size of 0 sets no limit:
// one sub-booklet of every page. -1 for a negative set size, and for an
// `out` too small.
[[nodiscard]] int SplitBooklet(int count, bool reverse, int set_size, std::span<BookletRange> out);

// The sub-booklets of `set_size` sheets (4 * set_size pages) each that the
// stored pages first .. first + count - 1 make when they are replayed whole;
// a one-sided cover leaves the first sub-booklet two pages short. Their
// number (the last one first when `reverse`), with the ranges in `out`; a
// set size of 0 makes one of every page. -1 for a negative set size, a range
// outside the pages, or an `out` too small.
[[nodiscard]] int SubBookletRanges(int first, int count, int set_size, bool cover_one_sided, bool reverse,
                                   std::span<BookletRange> out);

// One booklet page placement.
struct BookletGeometry {
  float page_width, page_height;
  float page_left, page_bottom, page_right, page_top;
  std::uint32_t landscape;
  float sheet_width, sheet_height;
  float area_left, area_bottom, area_right, area_top;
  std::uint32_t layout_landscape;
  float margin_left, margin_right, margin_top, margin_bottom;
  std::uint32_t alignment;
  std::int16_t resolution_x, resolution_y;
  float creep;
  std::uint32_t slot;
  std::uint32_t binding_two;
  std::uint8_t half_turn;
  std::uint32_t creep_by_shrinking;
  std::uint32_t edge_mode;
  float edge_value1, edge_value2;
};

// The placement of a page (its PageState copy holds its logical page) into
// `slot` of the sheet side; `page_index` chooses the alignment (odd pages
// mirror it).
[[nodiscard]] BookletGeometry BuildBookletGeometry(const PageState& page, unsigned slot, bool binding_two,
                                                   unsigned page_index);
// The device transform of the page into its half of the sheet side.
[[nodiscard]] Transform2D BookletPlacement(const BookletGeometry& g);

// The tiles of a poster page and the placement of each.
struct PosterPlacement {
  Transform2D base;  // the page on the virtual paper, tile 0
  std::uint16_t columns, rows;
  bool row_major;
  std::int16_t start_column, end_column, column_step;
  std::int16_t start_row, end_row, row_step;
  float tile_width, tile_height;  // the real printable area
};
// The page blown up over n x n sheets: a virtual paper n times the
// printable area plus the margins. -1 when the poster has fewer than 2
// tiles a row or its transform is not a whole quarter turn.
[[nodiscard]] int PosterGeometry(const PageState& page, PosterPlacement* out);
// The transform of tile `n`, counted in the grid's walk: 0, or -1 for a
// tile beyond the grid or outside it.
[[nodiscard]] int PosterTileOrigin(Transform2D* out, const PosterPlacement& placement, unsigned n);

}  // namespace vorlgfx
