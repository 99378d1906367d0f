// Cell placement of logical pages on their sheet side.
#include "job/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pdev/pdev.h"

namespace vorlgfx {
namespace {

// Works out the transform that puts a logical page into its cell on a sheet side.
// BuildLayoutGeometry converts the page state from tenths of a millimetre to device pixels;
// PlaceCell then shifts the sheet area, turns and scales the page, picks the cell by walk order
// and aligns the page in it. Inside PlaceCell y grows upward, so area_top is the smaller y and row
// 0 lies at the sheet's bottom; NupCellTransform flips y on the way in and out.
// ComputeOffsetTransform sends an altered copy of the page state down the same path. Nothing is
// kept between calls.
float Device(std::int32_t tenths, std::uint16_t resolution) { return DeviceLength(tenths, resolution); }

// The binding shift moves the printable area away from the bound edge.
void ShiftArea(LayoutGeometry& g, unsigned side) {
  if (g.shift_edge == 0) return;
  static constexpr int kEdgeCode[] = {0, 0, 3, 1, 2};
  // k names the edge to clear: 0 left, 3 right, 2 the area_top side, 1 the area_bottom side.
  // Opposite edges add up to 3, which is what lets 3 - k swap them on a back side.
  int k = kEdgeCode[std::min<std::uint32_t>(g.shift_edge, 4)];
  float amount = g.front_shift;
  if (side % 2 == 0 && g.binding != 0) {
    amount = g.back_shift;
    // Binding 2 mirrors the left and right edges on the back, binding 1 the other two, so the
    // shift stays at the same physical edge of the sheet.
    if ((g.binding == 2 && (g.shift_edge == 1 || g.shift_edge == 2)) ||
        (g.binding == 1 && (g.shift_edge == 3 || g.shift_edge == 4)))
      k = 3 - k;
  }
  switch (k) {
    case 0:
      // The shift is a minimum distance from the edge, not an addition. With amount 100 and
      // area_left 40 the area moves by 60; with area_left 120 nothing changes. Without shrinking
      // the opposite edge moves too, which keeps the area's size.
      if (amount > g.area_left) {
        const float diff = amount - g.area_left;
        g.area_left = amount;
        if (!g.shift_by_shrinking) g.area_right += diff;
      }
      break;
    case 3: {
      // The same test measured from the far edge: over is the amount less the gap between
      // area_right and the sheet's edge.
      const float over = amount - g.sheet_width + g.area_right;
      if (over > 0) {
        g.area_right -= over;
        if (!g.shift_by_shrinking) g.area_left -= over;
      }
      break;
    }
    case 2:
      if (amount > g.area_top) {
        const float diff = amount - g.area_top;
        g.area_top = amount;
        if (!g.shift_by_shrinking) g.area_bottom += diff;
      }
      break;
    default: {
      const float over = amount - g.sheet_height + g.area_bottom;
      if (over > 0) {
        g.area_bottom -= over;
        if (!g.shift_by_shrinking) g.area_top -= over;
      }
      break;
    }
  }
}

// The walk state of the cells: which corner the first page takes and in
// which direction the next ones go. Orders 0 to 2 with more than two pages
// a side walk like order 3 (rows from the top, left to right): the settings
// keep them apart, and a state must be set for every order.
int WalkState(const LayoutGeometry& g) {
  if (g.pages_per_side <= 1) return 4;
  const bool order_134 = g.nup_order == 1 || g.nup_order == 3 || g.nup_order == 4;
  // With two pages the walk runs along a column, from row 0 up in state 1 and from the highest row
  // down in state 5. The two differ only when the grid has more than one row.
  if (g.pages_per_side == 2) return (g.cells_turned && order_134) || (!g.cells_turned && !order_134) ? 1 : 5;
  static constexpr int kNotTurned[] = {4, 4, 4, 4, 5, 6, 7};
  static constexpr int kTurned[] = {1, 1, 1, 1, 0, 5, 4};
  const std::uint32_t order = std::min<std::uint32_t>(g.nup_order, 6);
  return g.cells_turned ? kTurned[order] : kNotTurned[order];
}

// w is the 0-based page index, t the columns, u the rows; r and k receive row and column. It needs
// w < t * u, or the unsigned subtractions wrap. State 4 on a 2 by 2 grid gives (r, k) = (1, 0),
// (1, 1), (0, 0), (0, 1), which is top row first because row 1 is the upper one.
void CellOf(int state, unsigned w, unsigned t, unsigned u, unsigned& r, unsigned& k) {
  switch (state) {
    case 0: r = w / t; k = w % t; break;
    case 1: r = w % u; k = w / u; break;
    case 2: r = w / t; k = t - 1 - w % t; break;
    case 3: r = w % u; k = t - 1 - w / u; break;
    case 4: r = u - 1 - w / t; k = w % t; break;
    case 5: r = u - 1 - w % u; k = w / u; break;
    case 6: r = u - 1 - w / t; k = t - 1 - w % t; break;
    default: r = u - 1 - w % u; k = t - 1 - w / u; break;
  }
}

// Alignment on a back side mirrors with the binding.
std::uint32_t SideAlignment(const LayoutGeometry& g, unsigned side) {
  std::uint32_t a = g.alignment;
  if (side % 2 != 0 || g.binding == 0 || a >= 4) return a;
  // Together with the factor tables in PlaceCell, binding 2 swaps left and right on the sheet and
  // other bindings swap top and bottom. Turned cells exchange the roles of the two tables, hence
  // the comparison with cells_turned.
  const bool across = (g.binding == 2) != static_cast<bool>(g.cells_turned);
  static constexpr std::uint32_t kAcross[] = {1, 0, 3, 2};
  static constexpr std::uint32_t kAlong[] = {3, 2, 1, 0};
  return across ? kAcross[a] : kAlong[a];
}

}  // namespace

// Points are row vectors, so the product is t times u and the order of the arguments matters: u
// also acts on t's translation.
Transform2D Then(const Transform2D& t, const Transform2D& u) {
  return {t.a * u.a + t.b * u.c, t.a * u.b + t.b * u.d, t.c * u.a + t.d * u.c,
          t.c * u.b + t.d * u.d, t.e * u.a + t.f * u.c + u.e, t.e * u.b + t.f * u.d + u.f};
}

Transform2D Translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }

Transform2D FlipY(float height) { return {1.0f, 0.0f, 0.0f, -1.0f, 0.0f, height}; }

Transform2D HalfTurnWithin(float w, float h) { return {-1.0f, 0.0f, 0.0f, -1.0f, w, h}; }

float DeviceLength(std::int32_t tenths, std::uint16_t resolution) {
  // 254 tenths of a millimetre make an inch: 2100 tenths at 600 dots per inch give about 4960.6
  // pixels. The fraction is kept.
  return resolution ? static_cast<float>(tenths) * static_cast<float>(resolution) / 254.0f
                    : static_cast<float>(tenths);
}

DeviceArea DeviceAreaOf(const PageRecord& r, std::uint16_t rx, std::uint16_t ry) {
  // The last two values are edges, not sizes. Offset and size are added in tenths first and
  // converted once.
  return {DeviceLength(r.width, rx),
          DeviceLength(r.height, ry),
          DeviceLength(r.offset_x, rx),
          DeviceLength(r.offset_y, ry),
          DeviceLength(r.offset_x + r.printable_width, rx),
          DeviceLength(r.offset_y + r.printable_height, ry)};
}

LayoutGeometry BuildLayoutGeometry(const PageState& p) {
  LayoutGeometry g{};
  const PageLayout& l = p.layout;
  const PageRecord& page = p.logical.page;
  const bool turned = p.logical.landscape != 0;
  const std::uint16_t rx = l.resolution_x, ry = l.resolution_y;
  // A landscape logical page lies with its axes swapped.
  const std::int32_t w = turned ? page.height : page.width, h = turned ? page.width : page.height;
  // Offsets and printable sizes must swap together with the width and height, or the printable
  // area would not fit the turned page.
  const std::int32_t ox = turned ? page.offset_y : page.offset_x, oy = turned ? page.offset_x : page.offset_y;
  const std::int32_t pw = turned ? page.printable_height : page.printable_width;
  const std::int32_t ph = turned ? page.printable_width : page.printable_height;
  g.page_width = Device(w, rx);
  g.page_height = Device(h, ry);
  g.page_left = Device(ox, rx);
  g.page_top = Device(oy, ry);
  g.page_right = Device(ox + pw, rx);
  g.page_bottom = Device(oy + ph, ry);
  // The output paper is not swapped; its orientation enters later through layout_landscape and
  // cells_turned.
  const DeviceArea out = DeviceAreaOf(p.output, rx, ry);
  g.sheet_width = out.width;
  g.sheet_height = out.height;
  g.area_left = out.left;
  g.area_top = out.top;
  g.area_right = out.right;
  g.area_bottom = out.bottom;
  g.half_turn = l.half_turn;
  g.scaling_on = l.scaling_on;
  g.scale_percent = l.scale_percent;
  g.page_landscape = turned;
  g.layout_landscape = l.landscape;
  g.binding = static_cast<std::uint32_t>(l.binding);
  g.nup_order = l.nup_order;
  g.pages_per_side = l.pages_per_side;
  g.odd_grid = l.odd_grid;
  // At least one column and one row, since PlaceCell divides by both and takes a remainder by
  // their product.
  g.columns = static_cast<std::uint16_t>(std::max<std::int16_t>(l.nup_columns, 1));
  g.rows = static_cast<std::uint16_t>(std::max<std::int16_t>(l.nup_rows, 1));
  g.cells_turned = l.cells_turned;
  g.shift_edge = static_cast<std::uint32_t>(l.shift_edge);
  g.front_shift = Device(l.front_shift, rx);
  g.back_shift = Device(l.back_shift, rx);
  g.shift_by_shrinking = l.shift_by_shrinking;
  // page_order holds the alignment code used by SideAlignment; the order in which cells are filled
  // comes from nup_order.
  g.alignment = l.page_order;
  // The margins keep the names of the unturned paper. PlaceCell picks the ones that apply to a
  // landscape page, so here only the axis resolution is exchanged.
  g.margin_left = Device(page.left, turned ? ry : rx);
  g.margin_right = Device(page.right, turned ? ry : rx);
  g.margin_top = Device(page.top, turned ? rx : ry);
  g.margin_bottom = Device(page.bottom, turned ? rx : ry);
  g.edge_mode = p.edge_mode;
  g.edge_value1 = Device(p.edge_value1, rx);
  g.edge_value2 = Device(p.edge_value2, rx);
  return g;
}

Transform2D PlaceCell(const LayoutGeometry& geometry, unsigned cell, unsigned side, CellRect* rect) {
  // A copy, because the binding shift and the edge values below move the area.
  LayoutGeometry g = geometry;
  const float m = g.page_landscape ? g.margin_bottom : g.margin_left;
  const float n = g.page_landscape ? g.margin_left : g.margin_top;
  // Moves the page by the difference between its margins and its printable offsets. A left margin
  // of 150 against page_left 100 gives 50 to the right; a top margin larger than the gap below the
  // printable area moves it down.
  Transform2D t = Translation(m - g.page_left, -(n - g.page_height + g.page_bottom));
  ShiftArea(g, side);
  if (g.edge_mode != 0) {
    const bool flag = (g.layout_landscape == 0) != static_cast<bool>(g.odd_grid);
    const float dx = flag ? g.edge_value1 : -g.edge_value2;
    const float dy = flag ? g.edge_value2 : g.edge_value1;
    g.area_left += dx;
    g.area_right += dx;
    g.area_top += dy;
    g.area_bottom += dy;
  }
  // Mode 1 turns landscape pages, 2 portrait pages, 3 both. The turn is about the centre of the
  // printable area, so the page still covers the same rectangle afterwards.
  if ((g.half_turn == 1 && g.page_landscape) || (g.half_turn == 2 && !g.page_landscape) || g.half_turn == 3)
    t = Then(t, HalfTurnWithin(g.page_right + g.page_left, g.page_top + g.page_bottom));
  const float s = g.scaling_on ? static_cast<float>(g.scale_percent) / 100.0f : 1.0f;
  // Whichever orientation is chosen, a page with a centred printable area ends with one corner at
  // the origin and extends to positive x and negative y. The placement into the cell below relies
  // on that.
  Transform2D orient{1.0f, 0.0f, 0.0f, 1.0f, -g.page_left, -g.page_bottom};
  if (!g.layout_landscape && g.page_landscape) orient = {0.0f, 1.0f, -1.0f, 0.0f, g.page_bottom, -g.page_right};
  else if (g.layout_landscape && !g.page_landscape) orient = {0.0f, -1.0f, 1.0f, 0.0f, -g.page_top, g.page_left};
  t = Then(t, {orient.a * s, orient.b * s, orient.c * s, orient.d * s, orient.e * s, orient.f * s});

  const unsigned columns = g.columns, rows = g.rows;
  // Cells count from 1, and the remainder wraps them: cell 5 of a 2 by 2 grid lands where cell 1
  // does.
  const unsigned w = (cell - 1) % (columns * rows);
  unsigned r = 0, k = 0;
  CellOf(WalkState(g), w, columns, rows, r, k);
  const float cell_width = (g.area_right - g.area_left) / static_cast<float>(columns);
  const float cell_height = (g.area_bottom - g.area_top) / static_cast<float>(rows);
  const float left = g.area_left + static_cast<float>(k) * cell_width;
  const float top = g.area_top + static_cast<float>(r) * cell_height;
  const float bottom = top + cell_height;
  // The rectangle goes out with y from the sheet's top.
  if (rect) *rect = CellRect{left, g.sheet_height - bottom, left + cell_width, g.sheet_height - top};

  // p_len and q_len are the printable width and height of the unturned paper, so the swap made for
  // landscape pages is undone here.
  const float p_len = std::fabs(g.page_landscape ? g.page_bottom - g.page_top : g.page_right - g.page_left);
  const float q_len = std::fabs(g.page_landscape ? g.page_right - g.page_left : g.page_bottom - g.page_top);
  float e_scale = 1.0f;
  // Without a fixed scale the page is fitted to the cell by the smaller ratio, which may also
  // enlarge it. A 4800 by 6400 page in a 2400 by 3000 cell gets min(3000 / 6400, 2400 / 4800) =
  // 0.46875. Empty pages keep 1, which avoids a division by zero.
  if (!g.scaling_on && p_len > 0 && q_len > 0) {
    const bool same = static_cast<bool>(g.layout_landscape) == static_cast<bool>(g.cells_turned);
    const float c = same ? cell_height : cell_width;
    const float d = same ? cell_width : cell_height;
    e_scale = std::min(c / q_len, d / p_len);
  }
  // A turned page grows from the cell's low-y corner, an unturned one hangs from its high-y edge.
  // This is why the y factors below are positive for turned cells and negative for the others.
  t = Then(t, g.cells_turned ? Transform2D{0.0f, e_scale, -e_scale, 0.0f, left, top}
                             : Transform2D{e_scale, 0.0f, 0.0f, e_scale, left, bottom});

  const std::uint32_t a = SideAlignment(g, side);
  // x and y are the space left in the cell after scaling. With a cell 3000 wide and a page of
  // 2400, x is 600: alignment 1 in an unturned cell moves the page by 600, alignment 4 by 300.
  float x = (g.area_right - g.area_left) / static_cast<float>(columns) - s * e_scale * (g.odd_grid ? q_len : p_len);
  float y = (g.area_bottom - g.area_top) / static_cast<float>(rows) - s * e_scale * (g.odd_grid ? p_len : q_len);
  if (a == 4) {
    x /= 2.0f;
    y /= 2.0f;
  }
  static constexpr float kPlain[5][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
  static constexpr float kTurned[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
  // The index is capped because the alignment comes from the layout unchecked and the tables have
  // five rows.
  const float* factors = g.cells_turned ? kTurned[std::min<std::uint32_t>(a, 4)] : kPlain[std::min<std::uint32_t>(a, 4)];
  return Then(t, Translation(factors[0] * x, factors[1] * y));
}

int NupCellTransform(Transform2D* out, const PageState& page, unsigned slot, unsigned side) {
  const LayoutGeometry g = BuildLayoutGeometry(page);
  // A slot beyond the grid wraps round: the cell walk takes it modulo the
  // cells.
  if (!out || side > 1 || slot >= 32) return -1;
  // PlaceCell counts cells and sides from 1 and tells front from back by odd and even, hence both
  // additions.
  const Transform2D cell = PlaceCell(g, slot + 1, side + 1);
  // Input is relative to the printable area with y downward. It is moved to page coordinates and
  // flipped, placed, then flipped back by the sheet height; the flips use different heights
  // because page and sheet differ in size.
  Transform2D t = Then(Translation(g.page_left, g.page_top), FlipY(g.page_height));
  t = Then(Then(t, cell), FlipY(g.sheet_height));
  *out = t;
  return 0;
}

int NupCellRectangle(const PageState& page, unsigned slot, unsigned side, RECTL* out) {
  // The rectangle is that of the whole cell after shifts, not of the scaled page inside it.
  const LayoutGeometry g = BuildLayoutGeometry(page);
  if (!out || side > 1 || slot >= 32) return -1;
  CellRect r{};
  // slot and side were checked above; a cell not placed stays empty.
  (void)PlaceCell(g, slot + 1, side + 1, &r);
  *out = RECTL{static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
               static_cast<LONG>(r.bottom)};
  return 0;
}

int IsPageTurned(const PrinterPdev* pdev) {
  if (!pdev) return 1;
  const PageLayout& l = pdev->page.layout;
  const bool booklet = pdev->options.booklet != 0;
  // For a booklet p equals the layout's own orientation, so pages_per_side makes no difference
  // there and the answer is simply inverted at the end.
  const bool p = booklet ? l.landscape != 0 : pdev->page.logical.landscape != 0;
  bool t;
  if (l.odd_grid) t = !l.landscape;
  else t = l.pages_per_side == 1 ? p : l.landscape != 0;
  return (booklet ? !t : t) ? 1 : 0;
}

int ComputeOffsetTransform(const PrinterPdev& pdev, Transform2D* out, std::int32_t dx, std::int32_t dy, bool turned) {
  if (!out) return -1;
  // The changes below go to a copy, so the job's real layout stays as it is.
  PageState p = pdev.page;
  PageLayout& l = p.layout;
  const PageRecord sheet = p.output;
  // The sheet takes the place of the logical page, so page and cell have the same size and only
  // the offset moves the result.
  p.logical.page = sheet;
  p.logical.landscape = turned;
  // An offset from an escape: computed wide and kept within a page length.
  const auto tenths = [](std::int32_t pixels, std::uint16_t resolution) -> std::int64_t {
    // Widened before multiplying, as a 32-bit product with 254 could overflow. 600 pixels at 600
    // dots per inch give 254 tenths; a resolution of 0 gives no offset.
    return resolution ? std::int64_t{pixels} * 254 / resolution : 0;
  };
  const auto length = [](std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
  };
  const std::int64_t u = tenths(dx, l.resolution_x), v = tenths(dy, l.resolution_y);
  p.output.offset_x = length(sheet.offset_x + (turned ? v : u));
  // y grows upward during placement, so a downward dy is subtracted; on a turned page the two axes
  // change places.
  p.output.offset_y = length(sheet.offset_y + (turned ? u : -v));
  // Margins equal to the offsets cancel PlaceCell's first translation, apart from the rounding of
  // an odd centring gap.
  p.logical.page.left = p.logical.page.right = sheet.offset_x;
  p.logical.page.top = p.logical.page.bottom = sheet.offset_y;
  l.landscape = turned;
  l.cells_turned = turned;
  l.pages_per_side = 1;
  l.nup_columns = l.nup_rows = 1;
  l.odd_grid = 0;
  // Cleared here because the real half turn is applied at the end, about the whole sheet instead
  // of the printable area.
  l.half_turn = 0;
  l.scaling_on = 0;
  l.scale_percent = 100;
  l.shift_edge = 0;
  p.edge_mode = 0;
  l.nup_order = 0;
  Transform2D t;
  if (NupCellTransform(&t, p, 0, pdev.job.side_in_sheet ? 1 : 0) != 0) return -1;
  const float w = static_cast<float>(sheet.width) * l.resolution_x / 254.0f;
  const float h = static_cast<float>(sheet.height) * l.resolution_y / 254.0f;
  const PageLayout& real = pdev.page.layout;
  if (pdev.options.booklet) {
    // Two half turns within the same sheet cancel, so an unturned page with booklet_binding 2 ends
    // as it was placed.
    if (!turned) t = Then(t, HalfTurnWithin(w, h));
    if (real.booklet_binding == 2) t = Then(t, HalfTurnWithin(w, h));
  } else if (real.pages_per_side == 1 &&
             ((real.half_turn == 1 && turned) || (real.half_turn == 2 && !turned) || real.half_turn == 3)) {
    t = Then(t, HalfTurnWithin(w, h));
  }
  *out = t;
  return 0;
}

}  // namespace vorlgfx
