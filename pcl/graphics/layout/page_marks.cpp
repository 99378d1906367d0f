// Poster cut marks and N-up page borders.
#include "layout/page_marks.h"

#include <array>
#include <span>

#include "job/page_geometry.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

constexpr std::int32_t kMarkLength = 100;  // 10 mm
constexpr std::uint8_t kRopPatternCopy = 240;

// The output paper as the page, with none of the layout's placement.
PageState SheetPage(const PageState& page) {
  PageState p = page;
  p.logical.page = page.output;
  PageLayout& l = p.layout;
  l.half_turn = 0;
  l.scaling_on = 0;
  l.scale_percent = 100;
  l.pages_per_side = 1;
  l.nup_columns = l.nup_rows = 1;
  l.odd_grid = 0;
  l.nup_order = 0;
  l.shift_edge = 0;
  return p;
}

// The marks' bracket: their transform written at once (the tracker's cache
// set aside, so it is written whatever the cache holds), the clip off and
// the pen set; Finish writes the identity transform, and the cache comes
// back with a fresh graphics state in any case.
class MarkScope {
 public:
  MarkScope(PrinterPdev& pdev, const Transform2D& t) : pdev_(pdev), tracker_(*pdev.tracker) {
    saved_ = SetTransformCacheValid(tracker_, 0);
    result_ = UpdatePageTransform(tracker_, t) | ClearClipToPage(tracker_);
  }
  ~MarkScope() {
    SetTransformCacheValid(tracker_, saved_);
    // A destructor cannot answer; the next mark resets the state again.
    (void)ResetGraphicsState(tracker_);
  }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;

  // The pen: its width, round joins and caps, the dash (none: solid), no
  // fill, black.
  void Pen(const MarkPen& pen, std::span<const std::uint16_t> dash) {
    XLWriter& w = pdev_.job.writer;
    if (result_) return;
    result_ |= XLSetPenWidth(w, pen.width) | XLSetLineJoin(w, XLLineJoin::Round) | XLSetLineCap(w, XLLineCap::Round);
    result_ |= dash.empty() ? XLSetLineSolid(w) : XLSetLineDash(w, dash, 0);
    result_ |= XLSetBrushNull(w) | XLSetROP(w, kRopPatternCopy) | XLSetColorSpace(w, XLColorSpace::RGB) |
               XLSetPenRGB(w, 0, 0, 0);
  }

  void Line(POINTL from, POINTL to) {
    XLWriter& w = pdev_.job.writer;
    if (result_) return;
    result_ |= XLNewPath(w) | XLSetCursor(w, from) | XLLineTo(w, to) | XLPaintPath(w);
  }

  void Fail() { result_ = -1; }

  // The marks' result, after the identity transform.
  int Finish() {
    if (!result_) result_ |= UpdatePageTransform(tracker_, Transform2D{});
    return result_ ? -1 : 0;
  }

 private:
  PrinterPdev& pdev_;
  TransformTracker& tracker_;
  std::int32_t saved_ = 0;
  int result_ = 0;
};

std::int32_t Pixels(std::int32_t tenths, std::uint16_t resolution) {
  return static_cast<std::int32_t>(DeviceLength(tenths, resolution));
}

}  // namespace

MarkPen MarkPenFor(std::uint16_t resolution_x, std::uint16_t resolution_y) {
  MarkPen p{};
  p.r = static_cast<float>(resolution_x ? resolution_x : 600) * 0.25f / 72.0f;
  p.t = static_cast<float>(resolution_y ? resolution_y : 600) * 0.25f / 72.0f;
  p.width = static_cast<std::uint16_t>((static_cast<int>(p.r) + static_cast<int>(p.t) + 1) / 2);
  p.inset_x = static_cast<std::int32_t>((p.r + 1.999f) * 0.5f);
  p.inset_y = static_cast<std::int32_t>((p.t + 1.999f) * 0.5f);
  return p;
}

int WritePosterCutMarks(PrinterPdev& pdev) {
  if (!pdev.tracker) return -1;
  const PageState& page = pdev.page;
  PageState sheet = SheetPage(page);
  PageRecord& m = sheet.logical.page;
  m.left = m.right = page.output.offset_x;
  m.top = m.bottom = page.output.offset_y;
  Transform2D t;
  if (NupCellTransform(&t, sheet, 0, pdev.job.side_in_sheet ? 1 : 0) != 0) return -1;
  const std::uint16_t rx = page.layout.resolution_x, ry = page.layout.resolution_y;
  const bool landscape = page.logical.landscape != 0;
  const std::int32_t c = Pixels(landscape ? page.output.printable_height : page.output.printable_width, rx);
  const std::int32_t d = Pixels(landscape ? page.output.printable_width : page.output.printable_height, ry);
  const std::int32_t g = Pixels(kMarkLength, rx), h = Pixels(kMarkLength, ry);
  const MarkPen pen = MarkPenFor(rx, ry);
  // The dash follows the job's resolution (PrintQuality, which the page's
  // resolution was taken from).
  std::array<std::uint16_t, 2> dash = {static_cast<std::uint16_t>((rx / 15) % 256),
                                       static_cast<std::uint16_t>((rx / 60) % 256)};
  // A dash of nothing but gaps draws nothing: the marks go solid then.
  const std::span<const std::uint16_t> pattern = dash[0] || dash[1] ? std::span(dash) : std::span(dash).first(0);

  MarkScope marks(pdev, t);
  marks.Pen(pen, pattern);
  const std::int32_t u = pen.inset_x, v = pen.inset_y;
  const std::int32_t lower = d - v, upper = v, right = c - u, left = u;
  // Corners: along each edge from each corner.
  marks.Line({left, lower}, {left + g, lower});
  marks.Line({left, lower}, {left, lower - h});
  marks.Line({left, upper}, {left + g, upper});
  marks.Line({left, upper}, {left, upper + h});
  marks.Line({right, lower}, {right - g, lower});
  marks.Line({right, lower}, {right, lower - h});
  marks.Line({right, upper}, {right - g, upper});
  marks.Line({right, upper}, {right, upper + h});
  // Centres of the four edges.
  marks.Line({c / 2 - g / 2, lower}, {c / 2 + g / 2, lower});
  marks.Line({c / 2 - g / 2, upper}, {c / 2 + g / 2, upper});
  marks.Line({left, d / 2 + h / 2}, {left, d / 2 - h / 2});
  marks.Line({right, d / 2 + h / 2}, {right, d / 2 - h / 2});
  return marks.Finish();
}

int WriteNupBorders(PrinterPdev& pdev, unsigned cells) {
  if (!pdev.tracker) return -1;
  const PageState& page = pdev.page;
  PageState sheet = SheetPage(page);
  sheet.logical.landscape = 0;
  sheet.layout.landscape = 0;
  sheet.layout.cells_turned = 0;
  sheet.edge_mode = 0;
  PageRecord& m = sheet.logical.page;
  m.left = m.right = m.top = m.bottom = 0;
  // The sheet's own transform: in a 1 x 1 grid every slot is the one cell.
  Transform2D t;
  if (NupCellTransform(&t, sheet, 0, 1) != 0) return -1;
  const MarkPen pen = MarkPenFor(page.layout.resolution_x, page.layout.resolution_y);
  const unsigned side = pdev.job.side_in_sheet ? 1 : 0;

  MarkScope marks(pdev, t);
  marks.Pen(pen, {});
  const std::int32_t u = pen.inset_x, v = pen.inset_y;
  for (unsigned i = 0; i < cells; ++i) {
    RECTL r{};
    if (NupCellRectangle(page, i, side, &r) != 0) {
      marks.Fail();
      break;
    }
    const POINTL a{r.left + u, r.top + v}, b{r.left + u, r.bottom - v}, c{r.right - u, r.bottom - v},
        d{r.right - u, r.top + v};
    marks.Line(a, b);
    marks.Line(b, c);
    marks.Line(c, d);
    marks.Line(d, a);
  }
  return marks.Finish();
}

}  // namespace vorlgfx
