// Booklet page arithmetic, booklet placement and poster tiles.
#include "layout/booklet_geometry.h"

#include <algorithm>
#include <cstdint>

namespace vorlgfx {
namespace {

constexpr Transform2D kQuarterTurnBack{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};

// Zero counts as not positive here, so PosterGeometry tests its terms against zero before it calls
// this.
bool SameSign(float x, float y) { return (x > 0) == (y > 0); }

// The alignment of a booklet page: the layout's page order for even pages,
// mirrored across the fold for odd ones.
std::uint32_t BookletAlignment(std::uint32_t order, bool layout_landscape, unsigned page_index) {
  // Orders 0 to 3 index the tables below; larger values fall to 4, which is the same on even and
  // odd pages.
  if (order > 4) return 4;
  if (page_index % 2 == 0 || order == 4) return order;
  static constexpr std::uint32_t kLandscape[] = {3, 2, 1, 0};
  static constexpr std::uint32_t kPortrait[] = {1, 0, 3, 2};
  return layout_landscape ? kLandscape[order] : kPortrait[order];
}

}  // namespace

int BookletSideCount(int first, int last, bool cover_one_sided) {
  // Four pages fill a sheet of two sides, rounded up: pages 0..8 give (8 + 4) / 4 = 3 sheets, 6
  // sides.
  if (!cover_one_sided || first != 0) return ((last - first + 4) / 4) * 2;
  // Rounds up as if there were two more pages, then takes off the back of the cover: pages 0..7
  // give (7 + 6) / 4 = 3 sheets and 5 sides, against 4 sides without such a cover.
  return ((last + 6) / 4) * 2 - 1;
}

// The two slots of a side add up to 2 * first + 2 * g - 1, one page counted from the front and one
// from the back, and the slots swap with the parity of x. For pages 0..7 with binding 0 and the
// outer sheet first, side 0 holds 0 and 7, side 1 holds 6 and 1.
int BookletPageAt(int first, int last, int side, int binding, int slot, bool outer_first, bool cover_one_sided) {
  const int g = BookletSideCount(first, last, cover_one_sided);
  const bool d = binding == 1, s = slot == 1;
  int x = side;
  int page;
  if (!outer_first) {
    if (first == 0 && cover_one_sided && side == g - 1) ++x;
    const bool p = (x % 2 == 1) != d;
    page = p != s ? first + g - side - 1 : first + g + side;
  } else {
    // The cover has no back, so the parity of the later sides steps over it. With pages 0..7 and g
    // = 5, side 1 counts as 2 and puts page 1 in slot 0; slot 1 would hold page 8 and comes out
    // blank.
    if (first == 0 && cover_one_sided && side != 0) ++x;
    const bool p = (x % 2 == 1) != d;
    page = p != s ? first + 2 * g - side - 1 : first + side;
  }
  return page > last ? kBlankBookletPage : page;
}

int IsSubBookletComplete(int first, int last, int set_size, bool cover_one_sided) {
  if (set_size <= 0) return 2;
  if (!cover_one_sided || first != 0) return last - first + 1 >= 4 * set_size ? 1 : 2;
  // The cover set is full two pages sooner: two sheets need pages 0..5 rather than 0..7.
  return last + 1 >= 4 * set_size - 2 ? 1 : 2;
}

// Whole sheets are shared out, so the sets differ by at most one sheet and the larger ones come
// first. 20 pages with set_size 2 make 5 sheets in 3 sets: 0..7, 8..15 and 16..19.
int SplitBooklet(int count, bool reverse, int set_size, std::span<BookletRange> out) {
  if (set_size < 0 || count < 0) return -1;
  const int sheets = (count + 3) / 4;
  // A printer that names no size of set takes the booklet in one.
  if (set_size == 0) set_size = std::max(sheets, 1);
  const int n = (sheets + set_size - 1) / set_size;
  if (out.empty() && n > 0) return n;
  if (n == 0) return 0;
  if (out.size() < static_cast<std::size_t>(n)) return -1;
  const int base = sheets / n, more = sheets % n;
  int start = 0;
  for (int j = 0; j < n; ++j) {
    const int pages = 4 * (base + (j < more ? 1 : 0));
    // A short last sheet shortens the last set alone: 18 pages also make 5 sheets, and the third
    // range ends at 17, not 19.
    const int end = std::min(start + pages - 1, count - 1);
    out[static_cast<std::size_t>(reverse ? n - 1 - j : j)] =
        BookletRange{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end)};
    start += pages;
  }
  return 0;
}

int SubBookletRanges(int first, int count, int set_size, bool cover_one_sided, bool reverse,
                     std::span<BookletRange> out) {
  if (set_size < 0 || count < 0 || first < 0) return -1;
  // No size of set: the booklet is folded in one set.
  if (set_size == 0) {
    if (count == 0) return 0;
    // An empty span is an error here, not a question for the number as in SplitBooklet.
    if (out.empty()) return -1;
    out[0] = BookletRange{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + count - 1)};
    return 1;
  }
  const int b = 4 * set_size;
  // Without a one-sided cover this rounds up to whole sets: 20 pages in sets of 8 give (20 + 8 + 2
  // - 3) / 8 = 3.
  const int n = (count + b + 2 * (cover_one_sided ? 0 : 1) - 3) / b;
  if (n <= 0) return 0;
  if (out.size() < static_cast<std::size_t>(n)) return -1;
  const int end = first + count - 1;
  for (int j = 0; j < n; ++j) {
    const int k = reverse ? n - j - 1 : j;
    int i = first + k * b;
    const bool from_cover = i == 0 && cover_one_sided;
    if (i != 0 && cover_one_sided) i -= 2;
    const int last = k == n - 1 ? end : from_cover ? b - 3 : i + b - 1;
    if (last < i || i < first || last > end) return -1;
    out[static_cast<std::size_t>(j)] = BookletRange{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(last)};
  }
  return n;
}

BookletGeometry BuildBookletGeometry(const PageState& page, unsigned slot, bool binding_two, unsigned page_index) {
  BookletGeometry g{};
  const PageLayout& l = page.layout;
  const PageRecord& p = page.logical.page;
  const std::uint16_t rx = l.resolution_x, ry = l.resolution_y;
  const DeviceArea in = DeviceAreaOf(p, rx, ry), out = DeviceAreaOf(page.output, rx, ry);
  g.page_width = in.width;
  g.page_height = in.height;
  g.page_left = in.left;
  g.page_top = in.top;
  g.page_right = in.right;
  g.page_bottom = in.bottom;
  g.landscape = page.logical.landscape != 0;
  g.sheet_width = out.width;
  g.sheet_height = out.height;
  g.area_left = out.left;
  g.area_top = out.top;
  g.area_right = out.right;
  g.area_bottom = out.bottom;
  g.layout_landscape = l.landscape;
  // The left and right margins of a landscape page scale by the y resolution, its top and bottom
  // ones by the x resolution.
  const std::uint16_t across = g.landscape ? ry : rx, along = g.landscape ? rx : ry;
  g.margin_left = DeviceLength(p.left, across);
  g.margin_right = DeviceLength(p.right, across);
  g.margin_top = DeviceLength(p.top, along);
  g.margin_bottom = DeviceLength(p.bottom, along);
  g.alignment = BookletAlignment(l.page_order, l.landscape != 0, page_index);
  g.resolution_x = static_cast<std::int16_t>(rx);
  g.resolution_y = static_cast<std::int16_t>(ry);
  g.creep = l.creep_on ? DeviceLength(l.creep_amount, rx) : 0.0f;
  g.slot = slot;
  g.binding_two = binding_two;
  g.half_turn = l.half_turn;
  g.creep_by_shrinking = l.creep_by_shrinking;
  g.edge_mode = page.edge_mode;
  g.edge_value1 = DeviceLength(page.edge_value1, rx);
  g.edge_value2 = DeviceLength(page.edge_value2, rx);
  return g;
}

// Half a booklet sheet is described to PlaceCell as a one-by-one grid on a sheet lying turned; the
// result is then turned back upright.
Transform2D BookletPlacement(const BookletGeometry& b) {
  LayoutGeometry g{};
  const bool turned = b.landscape != 0;
  g.page_width = turned ? b.page_height : b.page_width;
  g.page_height = turned ? b.page_width : b.page_height;
  g.page_left = turned ? b.page_top : b.page_left;
  g.page_top = turned ? b.page_left : b.page_top;
  g.page_right = turned ? b.page_bottom : b.page_right;
  g.page_bottom = turned ? b.page_right : b.page_bottom;
  // The sheet lies turned, its printable area cut in half at the fold.
  g.sheet_width = b.sheet_height;
  g.sheet_height = b.sheet_width;
  g.area_left = b.area_top;
  g.area_right = b.area_bottom;
  g.area_top = b.area_left;
  g.area_bottom = b.area_right;
  const float fold = g.sheet_width / 2.0f;
  if (b.slot == 1) {
    g.area_left = fold;
    g.shift_edge = 1;
  } else {
    g.area_right = fold;
    g.shift_edge = 2;
  }
  // The creep moves each half away from the fold.
  g.front_shift = g.back_shift = fold + b.creep;
  g.shift_by_shrinking = b.creep_by_shrinking;
  g.page_landscape = turned;
  g.layout_landscape = b.layout_landscape;
  g.cells_turned = b.layout_landscape != 0;
  g.pages_per_side = 1;
  g.columns = g.rows = 1;
  g.scale_percent = 100;
  g.half_turn = b.half_turn;
  g.alignment = b.alignment;
  g.margin_left = b.margin_left;
  g.margin_right = b.margin_right;
  g.margin_top = b.margin_top;
  g.margin_bottom = b.margin_bottom;
  g.edge_mode = b.edge_mode;
  g.edge_value1 = b.edge_value1;
  g.edge_value2 = b.edge_value2;
  Transform2D t = PlaceCell(g, 1, 1);
  // The half turn takes the sizes of the turned sheet, so it has to come before the quarter turn
  // back.
  if (b.binding_two) t = Then(t, HalfTurnWithin(g.sheet_width, g.sheet_height));
  Transform2D back = kQuarterTurnBack;
  back.e = g.sheet_height;
  t = Then(t, back);
  const Transform2D page = Then(Translation(g.page_left, g.page_top), FlipY(g.page_height));
  // Upright again, the sheet is g.sheet_width high, hence the flip over that value.
  return Then(Then(page, t), FlipY(g.sheet_width));
}

int PosterGeometry(const PageState& page, PosterPlacement* out) {
  const std::int16_t n = page.layout.poster_columns;
  if (!out || n < 2) return -1;
  // The virtual paper is built in a copy, since the real printable size of the caller's page is
  // needed again below for the tiles.
  PageState v = page;
  PageRecord& o = v.output;
  // The sums are made in 32 bits so that they can be checked before they are narrowed. The offsets
  // count once for the whole poster, not per tile: a printable width of 2000 with offset 50 and n
  // = 3 gives 6100.
  const std::int32_t width = std::int32_t{o.printable_width} * n + 2 * o.offset_x;
  const std::int32_t height = std::int32_t{o.printable_height} * n + 2 * o.offset_y;
  if (width > INT16_MAX || height > INT16_MAX) return -1;
  o.width = static_cast<std::int16_t>(width);
  o.height = static_cast<std::int16_t>(height);
  o.printable_width = static_cast<std::int16_t>(o.printable_width * n);
  o.printable_height = static_cast<std::int16_t>(o.printable_height * n);
  PosterPlacement p{};
  if (NupCellTransform(&p.base, v, 0, 0) != 0) return -1;
  const Transform2D& t = p.base;
  // Only whole quarter turns cut into whole tiles.
  if ((t.a != 0) == (t.b != 0) || (t.c != 0) == (t.d != 0)) return -1;
  p.columns = p.rows = static_cast<std::uint16_t>(n);
  p.row_major = true;
  p.start_column = p.start_row = 0;
  p.end_column = p.end_row = static_cast<std::int16_t>(n - 1);
  p.column_step = p.row_step = 1;
  // A half turn has a and d both negative and counts as upright as well, so it keeps the walk by
  // rows.
  const bool upright = t.a != 0 && t.d != 0 && SameSign(t.a, t.d);
  if (!upright && t.b != 0 && t.c != 0 && !SameSign(t.b, t.c)) {
    // A quarter-turned page is walked by columns, from the last row up.
    p.row_major = false;
    p.start_row = static_cast<std::int16_t>(n - 1);
    p.end_row = 0;
    p.row_step = -1;
  }
  p.tile_width = DeviceLength(page.output.printable_width, page.layout.resolution_x);
  p.tile_height = DeviceLength(page.output.printable_height, page.layout.resolution_y);
  *out = p;
  return 0;
}

int PosterTileOrigin(Transform2D* out, const PosterPlacement& p, unsigned n) {
  if (!out || p.columns == 0 || p.rows == 0 || n >= static_cast<unsigned>(p.columns) * p.rows) return -1;
  // The divisor is the length of the line walked first. With 3 x 3 tiles walked by columns from
  // row 2 up, tile 4 has c = 1 and r = 1, which is column 1, row 2 - 1 = 1.
  const unsigned c = p.row_major ? n % p.columns : n / p.rows;
  const unsigned r = p.row_major ? n / p.columns : n % p.rows;
  const int column = p.start_column + static_cast<int>(c) * p.column_step;
  const int row = p.start_row + static_cast<int>(r) * p.row_step;
  if (column < 0 || row < 0) return -1;
  // The same cell by walking the grid in its order.
  int wc = p.start_column, wr = p.start_row;
  // This walk turns at end_column and end_row, which the division above does not use; a placement
  // whose ends and steps disagree is answered with -1.
  for (unsigned i = 0; i < n; ++i) {
    if (p.row_major) {
      if (wc != p.end_column) {
        wc += p.column_step;
      } else {
        wc = p.start_column;
        wr += p.row_step;
      }
    } else if (wr != p.end_row) {
      wr += p.row_step;
    } else {
      wr = p.start_row;
      wc += p.column_step;
    }
  }
  if (wc != column || wr != row) return -1;
  Transform2D t = p.base;
  // The page moves against the tile: column 2 shifts it back by two tile widths.
  t.e -= static_cast<float>(column) * p.tile_width;
  t.f -= static_cast<float>(row) * p.tile_height;
  *out = t;
  return 0;
}

}  // namespace vorlgfx
