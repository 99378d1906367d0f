// The path core.
#include "paths/path_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "blt/blt.h"
#include "brush/brush.h"
#include "job/job.h"
#include "paths/path_reduce.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

constexpr std::int32_t kStyleUnitsPerInch = 25;

std::int32_t Device(FIX v) { return v >> 4; }
POINTL Device(POINTFIX p) { return {p.x >> 4, p.y >> 4}; }
// The device pixel after the one a coordinate lies in. The engine clamps
// coordinates to the largest FIX; one pixel more must not wrap round.
std::int32_t DeviceEnd(FIX v) { return static_cast<std::int32_t>((std::int64_t{v} + 16) >> 4); }
// A coordinate one pixel on, held at the largest FIX.
FIX OnePixelOn(FIX v) { return static_cast<FIX>(std::min<std::int64_t>(std::int64_t{v} + 16, INT32_MAX)); }

bool Styled(const LINEATTRS* line) { return line && line->cstyle > 0 && line->pstyle; }
bool Geometric(const LINEATTRS* line) { return line && (line->fl & LA_GEOMETRIC); }

// The world transform of a geometric line as a page transform: its linear
// part, or only its scale factors for a transform that only scales; false
// for the identity.
bool LineTransform(const LineXform& xform, Transform2D& out) {
  const XFORML& m = xform.m;
  if (xform.kind == GX_IDENTITY || xform.kind == GX_OFFSET) return false;
  out = xform.kind == GX_SCALE ? Transform2D{m.eM11, 0.0f, 0.0f, m.eM22, 0.0f, 0.0f}
                               : Transform2D{m.eM11, m.eM12, m.eM21, m.eM22, 0.0f, 0.0f};
  return out != Transform2D{};
}

// A line is simple when it has no style and, for a geometric line, no
// transform that would change its width.
bool SimpleLine(const LINEATTRS* line, const LineXform& xform) {
  if (Styled(line)) return false;
  if (!Geometric(line)) return true;
  Transform2D t;
  return !LineTransform(xform, t);
}

// The width of a stroke's pen in device units: a geometric pen's width in
// world units grows with the line's transform.
double DevicePenWidth(const LINEATTRS& line, const LineXform& xform) {
  if (!Geometric(&line)) return line.elWidth.l;
  Transform2D t;
  if (!LineTransform(xform, t)) return line.elWidth.e;
  return line.elWidth.e * std::max(std::fabs(t.a) + std::fabs(t.c), std::fabs(t.b) + std::fabs(t.d));
}

RECTL PathBounds(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  return {Device(b.xLeft), Device(b.yTop), DeviceEnd(b.xRight), DeviceEnd(b.yBottom)};
}

// The rectangle of a rectangle path: the sorted corners of its second and
// fourth points (28.4); a rectangle of one point is one unit wide and high.
RECTFX RectangleOf(const FlattenedPath& path) {
  const POINTFIX a = path.points[1], b = path.points[3];
  RECTFX r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (r.xLeft == r.xRight && r.yTop == r.yBottom) {
    r.xRight = OnePixelOn(r.xRight);
    r.yBottom = OnePixelOn(r.yBottom);
  }
  return r;
}

bool IsDegenerateRectangle(const FlattenedPath& path) {
  return path.points.size() >= 4 && path.points[1].x == path.points[3].x && path.points[1].y == path.points[3].y;
}

// A clip rectangle that cuts a rectangle path is applied to the rectangle
// itself.
bool RectClipCutsRectPath(CLIPOBJ* clip, const RECTL& bounds, int kind) {
  if (!clip || clip->iDComplexity != DC_RECT || kind != kPathRectangle) return false;
  const RECTL& c = clip->rclBounds;
  return !(bounds.left >= c.left && bounds.top >= c.top && bounds.right <= c.right && bounds.bottom <= c.bottom);
}

int ApplyPathClip(PrinterPdev& pdev, PATHOBJ* path, CLIPOBJ* clip, int kind, int mode) {
  // The second pass draws into the clip of the first.
  if (GetSecondPassState(&pdev)) return 1;
  const RECTL bounds = PathBounds(path);
  if (mode == kPaintFill && RectClipCutsRectPath(clip, bounds, kind)) return ApplyClip(pdev, nullptr, &bounds);
  return ApplyClip(pdev, clip, &bounds);
}

int SelectPaintMode(XLWriter& w, int mode) {
  if (mode == kPaintStroke) return XLSetBrushNull(w);
  if (mode == kPaintFill) return XLSetPenNull(w);
  return 0;
}

int SetupLineAndBrushes(PrinterPdev& pdev, BRUSHOBJ* stroke, const LINEATTRS* line, BRUSHOBJ* fill,
                        POINTL* origin, MIX mix, FLONG fill_options, int mode) {
  const ROP4 rop = RopToWriterRop(mix);
  if (mode != kPaintFill) {
    if (!line || SetLineAttributes(pdev, *line) != 0) return -1;
    if (!SelectFillSource(pdev, kSourcePen, origin, stroke, &rop)) return -1;
  }
  if (mode != kPaintStroke) {
    if (!SelectFillSource(pdev, kSourceBrush, origin, fill, &rop)) return -1;
    XLFillMode fill_mode;
    if (fill_options == FP_ALTERNATEMODE) fill_mode = XLFillMode::EvenOdd;
    else if (fill_options == FP_WINDINGMODE) fill_mode = XLFillMode::NonZeroWinding;
    else return -1;
    if (XLSetFillMode(pdev.job.writer, fill_mode) != 0) return -1;
  }
  return 0;
}

int DrawEllipse(PrinterPdev& pdev, PATHOBJ* path, int mode) {
  XLWriter& w = pdev.job.writer;
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  if (SelectPaintMode(w, mode) != 0) return -1;
  return XLEllipse(w, Device(b.xLeft), Device(b.yTop), Device(b.xRight), Device(b.yBottom));
}

// A rectangle cut to a box (28.4); false when nothing of it is left.
bool CutRectangle(RECTFX& r, const RECTFX& box) {
  r.xLeft = std::max(r.xLeft, box.xLeft);
  r.yTop = std::max(r.yTop, box.yTop);
  r.xRight = std::min(r.xRight, box.xRight);
  r.yBottom = std::min(r.yBottom, box.yBottom);
  return r.xLeft < r.xRight && r.yTop < r.yBottom;
}

int DrawRectangle(PrinterPdev& pdev, const FlattenedPath& path, CLIPOBJ* clip, int mode, const RECTFX* cut) {
  XLWriter& w = pdev.job.writer;
  RECTFX r = RectangleOf(path);
  // Cut by the clip rectangle in 28.4, since the clip was not set for it.
  if (mode == kPaintFill && clip && clip->iDComplexity == DC_RECT) {
    const RECTL& c = clip->rclBounds;
    if (!CutRectangle(r, RECTFX{c.left * 16, c.top * 16, c.right * 16, c.bottom * 16})) return 0;
  }
  if (cut && !CutRectangle(r, *cut)) return 0;
  if (SelectPaintMode(w, mode) != 0) return -1;
  return XLRectangle(w, Device(r.xLeft), Device(r.yTop), Device(r.xRight), Device(r.yBottom));
}

int DrawGeneralPath(PrinterPdev& pdev, const FlattenedPath& path, const LINEATTRS* line, const LineXform& xform,
                    int mode) {
  XLWriter& w = pdev.job.writer;
  if (SendPath(w, path) != 0 || SelectPaintMode(w, mode) != 0) return -1;
  Transform2D world;
  if (mode == kPaintFill || !Geometric(line) || !pdev.tracker || !LineTransform(xform, world))
    return XLPaintPath(w);
  // The path lies in device space already; the pen's width (and dash) follow
  // the line's world transform when the page transform includes it at the
  // paint.
  const Transform2D page = GetCachedTransform(*pdev.tracker);
  const Transform2D pen = Then(world, page);
  int r = SetPageTransform(&pdev, &pen);
  r |= XLPaintPath(w);
  r |= SetPageTransform(&pdev, &page);
  return r ? -1 : 0;
}

int Draw(PrinterPdev& pdev, int kind, PATHOBJ* path, const FlattenedPath& points, CLIPOBJ* clip,
         const LINEATTRS* line, const LineXform& xform, int mode, const RECTFX* cut) {
  switch (kind) {
    case kPathEllipse: return DrawEllipse(pdev, path, mode);
    case kPathRectangle: return DrawRectangle(pdev, points, clip, mode, cut);
    default: return DrawGeneralPath(pdev, points, line, xform, mode);
  }
}

}  // namespace

bool IsAxisAlignedRectangle(const FlattenedPath& path) {
  if (path.runs.size() != 1 || path.points.size() != 4) return false;
  const FlatRun& run = path.runs[0];
  if ((run.flags & PD_BEZIERS) || !(run.flags & PD_CLOSEFIGURE)) return false;
  const POINTFIX* p = path.points.data();
  return p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[0].x == p[3].x;
}

int ClassifyPath(PATHOBJ* path, const FlattenedPath& points, const LINEATTRS* line, const LineXform& xform,
                 int mode) {
  if (path && (path->fl & PO_ELLIPSE)) {
    // An ellipse with a geometric line goes out as a path, whose pen follows
    // the line's transform.
    if (mode == kPaintFill || (!Styled(line) && !Geometric(line))) return kPathEllipse;
    return kPathGeneral;
  }
  if (IsAxisAlignedRectangle(points) && (mode == kPaintFill || SimpleLine(line, xform))) return kPathRectangle;
  return kPathGeneral;
}

int SetLineDash(XLWriter& w, const LINEATTRS& line, std::int32_t multiplier) {
  if (!Styled(&line)) return XLSetLineSolid(w);
  const bool geometric = Geometric(&line);
  const auto entry = [&](const FLOAT_LONG& v) {
    const std::int64_t n = geometric ? static_cast<std::int64_t>(v.e) : v.l;
    return std::clamp<std::int64_t>(n * multiplier, 0, 0xFFFF);
  };
  std::vector<std::uint16_t> dash;
  for (ULONG i = 0; i < line.cstyle; ++i) dash.push_back(static_cast<std::uint16_t>(entry(line.pstyle[i])));
  std::int64_t state = geometric ? static_cast<std::int64_t>(line.elStyleState.e) : line.elStyleState.l;
  if ((line.fl & LA_STARTGAP) && !dash.empty()) {
    std::rotate(dash.rbegin(), dash.rbegin() + 1, dash.rend());
    state += geometric ? static_cast<std::int64_t>(line.pstyle[line.cstyle - 1].e) : line.pstyle[line.cstyle - 1].l;
  }
  const auto offset = static_cast<std::uint16_t>(std::clamp<std::int64_t>(state * multiplier, 0, 0xFFFF));
  return XLSetLineDash(w, dash, offset);
}

int SetLineAttributes(PrinterPdev& pdev, const LINEATTRS& line) {
  XLWriter& w = pdev.job.writer;
  if (Geometric(&line)) {
    const XLLineJoin join = line.iJoin == JOIN_BEVEL  ? XLLineJoin::Bevel
                            : line.iJoin == JOIN_MITER ? XLLineJoin::Miter
                                                       : XLLineJoin::Round;
    const XLLineCap cap = line.iEndCap == ENDCAP_SQUARE ? XLLineCap::Square
                          : line.iEndCap == ENDCAP_BUTT ? XLLineCap::Butt
                                                        : XLLineCap::Round;
    if (XLSetLineJoin(w, join) != 0 || XLSetLineCap(w, cap) != 0) return -1;
    // The limit's failure leaves the printer's own limit; the line still prints.
    (void)XLSetMiterLimit(w, std::max(line.eMiterLimit, 1.0f));
    const float width = std::clamp(line.elWidth.e, 0.0f, 65535.0f);
    if (XLSetPenWidth(w, static_cast<std::uint16_t>(width)) != 0) return -1;
    return SetLineDash(w, line, 1);
  }
  if (XLSetPenWidth(w, static_cast<std::uint16_t>(std::clamp<LONG>(line.elWidth.l, 0, 0xFFFF))) != 0) return -1;
  if (line.fl & LA_ALTERNATE) {
    const std::uint16_t alternate[] = {1, 1};
    return XLSetLineDash(w, alternate, 0);
  }
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  return SetLineDash(w, line, std::max(dpi / kStyleUnitsPerInch, 1));
}

int SendPath(XLWriter& w, const FlattenedPath& path) {
  if (XLNewPath(w) != 0) return -1;
  POINTL current{0, 0};
  std::vector<POINTL> points;
  for (const FlatRun& run : path.runs) {
    const POINTFIX* p = path.points.data() + run.first;
    std::uint32_t n = run.count;
    if (run.flags & PD_BEGINSUBPATH) {
      current = Device(p[0]);
      if (XLSetCursor(w, current) != 0) return -1;
      ++p;
      --n;
    }
    if ((run.flags & PD_BEZIERS) && n % 3 != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    points.resize(n);
    FixPointsToDevice(std::span<const POINTL>(reinterpret_cast<const POINTL*>(p), n), points.data());
    if (n > 0) {
      const int r = (run.flags & PD_BEZIERS) ? XLBezierPathPoints(w, points, current) : XLLinePathPoints(w, points, current);
      if (r != 0) return -1;
    }
    if ((run.flags & PD_CLOSEFIGURE) && (run.flags & PD_ENDSUBPATH) && XLCloseSubPath(w) != 0) return -1;
  }
  return 0;
}

BOOL RenderPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG fill_options, int mode) {
  PrinterPdev* pdev = PdevOfSurface(pso);
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->ddi_flags & kDdiJobFailed) return FALSE;
  // A geometric pen's width follows the line's transform, read once: one
  // that cannot be read would stroke the line in another width.
  LineXform transform;
  if (mode != kPaintFill && Geometric(line) && xform) {
    transform.kind = XFORMOBJ_iGetXform(xform, &transform.m);
    if (transform.kind == DDI_ERROR) return FALSE;
  }
  if (EnsurePageStarted(pdev) != 0 || FlushQueuedImages(pdev, true) != 0) return FALSE;
  const FlattenedPath points = FlattenPathObj(path);
  int kind = ClassifyPath(path, points, line, transform, mode);
  if (!ApplyPathClip(*pdev, path, clip, kind, mode)) return FALSE;
  LINEATTRS round{};
  const LINEATTRS* used = line;
  if (kind == kPathRectangle && mode != kPaintFill && line && IsDegenerateRectangle(points)) {
    round = *line;
    round.iJoin = JOIN_ROUND;
    used = &round;
  }
  // A shape reaching past what the stream carries as it is goes out cut to
  // the page: rectangles as rectangles, anything else as a cut path. A dashed
  // stroke stays whole, since cutting it would move its dashes.
  FlattenedPath cut_path;
  const FlattenedPath* drawn = &points;
  RECTFX cut_box{};
  const RECTFX* cut = nullptr;
  const bool stroked = mode != kPaintFill && used;
  if (!FitsStreamRange(PathBounds(path)) && !(stroked && (Styled(used) || (used->fl & LA_ALTERNATE)))) {
    const std::int32_t margin = CutMargin(stroked ? DevicePenWidth(*used, transform) : 0.0);
    if (margin >= 0) {
      cut_box = PageCutBox(pso->sizlBitmap, margin);
      cut = &cut_box;
      if (kind != kPathRectangle) {
        cut_path = CutPathToBox(points, cut_box, mode != kPaintStroke);
        // Nothing of it comes near the page.
        if (cut_path.empty()) return TRUE;
        drawn = &cut_path;
        kind = kPathGeneral;
      }
    }
  }
  if (SetupLineAndBrushes(*pdev, stroke, used, fill, brush_origin, mix, fill_options, mode) != 0 ||
      Draw(*pdev, kind, path, *drawn, clip, used, transform, mode, cut) != 0)
    return FALSE;
  return TRUE;
}

}  // namespace vorlgfx
