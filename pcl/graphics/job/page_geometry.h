// Where a logical page lands on the device page: 2x3 transforms, the cell
// placement of a page on its sheet side, and the queries built on it (is the
// page turned, the shifted transform of an overlay repetition). Lengths of
// the geometry are device pixels of the job's resolution.
#pragma once

#include <cstdint>

#include "job/job_options.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

// (x, y) -> (a x + c y + e, b x + d y + f).
struct Transform2D {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;
  friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

// The product that applies `first`, then `second`.
[[nodiscard]] Transform2D Then(const Transform2D& first, const Transform2D& second);
Transform2D Translation(float x, float y);
// y -> height - y.
[[nodiscard]] Transform2D FlipY(float height);
// A half turn within (w, h): (x, y) -> (w - x, h - y).
[[nodiscard]] Transform2D HalfTurnWithin(float w, float h);
// A page length in tenths of a millimetre as device pixels of an axis of
// `resolution` dots per inch (unchanged when the resolution is 0).
[[nodiscard]] float DeviceLength(std::int32_t tenths, std::uint16_t resolution);
// A paper and its printable area in device pixels.
struct DeviceArea {
  float width, height;
  float left, top, right, bottom;
};
[[nodiscard]] DeviceArea DeviceAreaOf(const PageRecord& paper, std::uint16_t resolution_x, std::uint16_t resolution_y);

// The page, the sheet and the layout of one placement.
struct LayoutGeometry {
  float page_width, page_height;
  float page_left, page_bottom, page_right, page_top;
  float sheet_width, sheet_height;
  float area_left, area_bottom, area_right, area_top;
  std::uint8_t half_turn;
  std::uint32_t scaling_on;
  std::uint32_t scale_percent;
  std::uint32_t page_landscape;
  std::uint32_t sheet_landscape;
  std::uint32_t layout_landscape;
  std::uint32_t binding;
  std::uint32_t nup_order;
  std::uint16_t pages_per_side;
  std::uint32_t odd_grid;
  std::uint16_t columns, rows;
  std::uint32_t cells_turned;
  std::uint32_t shift_edge;
  float front_shift, back_shift;
  std::uint32_t shift_by_shrinking;
  std::uint32_t alignment;
  float margin_left, margin_right, margin_top, margin_bottom;
  std::uint32_t edge_mode;
  float edge_value1, edge_value2;
};

[[nodiscard]] LayoutGeometry BuildLayoutGeometry(const PageState& page);
// A cell's rectangle on the sheet, in device pixels from its top-left corner.
struct CellRect {
  float left, top, right, bottom;
};
// The transform of the page into cell `cell` (1-based) of side `side` (1
// front, 2 back); `rect`, when given, receives the cell's rectangle.
[[nodiscard]] Transform2D PlaceCell(const LayoutGeometry& g, unsigned cell, unsigned side, CellRect* rect = nullptr);
// The device transform of N-up slot `slot` on side `side` (0 front, 1
// back): 0, or -1 for a slot beyond the grid or a bad side.
[[nodiscard]] int NupCellTransform(Transform2D* out, const PageState& page, unsigned slot, unsigned side);
// The rectangle of N-up slot `slot` on side `side` in whole device pixels
// (cut toward zero), for the page borders: 0, or -1 as NupCellTransform.
[[nodiscard]] int NupCellRectangle(const PageState& page, unsigned slot, unsigned side, RECTL* out);

// 1 when the logical page lies turned on the device page; 1 without a PDEV.
[[nodiscard]] int IsPageTurned(const PrinterPdev* pdev);
// The transform of the current logical page moved by (dx, dy) device pixels,
// as the overlay repetitions of escape 0x5004 ask.
[[nodiscard]] int ComputeOffsetTransform(const PrinterPdev& pdev, Transform2D* out, std::int32_t dx, std::int32_t dy,
                                         bool turned);

}  // namespace vorlgfx
