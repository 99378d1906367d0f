// Lines, shapes, rectangle fills and paths on a DC: the logical figures are
// turned into device paths and handed to the DC's target.
#include <cmath>

#include "gdi/gdi_dc.h"
#include "vplat/fault.h"

namespace vplat::gdi {
namespace {

// The device point of a logical point; in the compatible graphics mode
// device coordinates are whole pixels.
PointD dev(const Dc& dc, double x, double y) {
  PointD p = dc.device_point(x, y);
  // Rounded before shapes are built, so that box can take off exactly one pixel.
  if (dc.state.graphics_mode == GM_COMPATIBLE) p = {std::round(p.x), std::round(p.y)};
  return p;
}

// A logical box on the device. The compatible mode leaves out the right and
// bottom edges (the box ends one pixel short of them).
bool box(const Dc& dc, int left, int top, int right, int bottom, double& l, double& t, double& r, double& b) {
  // Corners are sorted after the transform, because an axis that points up swaps top and bottom.
  const PointD a = dev(dc, left, top), c = dev(dc, right, bottom);
  l = std::min(a.x, c.x);
  r = std::max(a.x, c.x);
  t = std::min(a.y, c.y);
  b = std::max(a.y, c.y);
  if (dc.state.graphics_mode == GM_COMPATIBLE) {
    // Rectangle(0, 0, 10, 10) at one pixel per unit thus has its edges at 0 and 9. With equal left
    // and right, r falls below l and the box is reported as empty.
    r -= 1;
    b -= 1;
  }
  return r >= l && b >= t;
}

// Scaling and mirroring pass; a quarter turn does not, since its factors sit in m12 and m21.
bool axis_aligned(const Dc& dc) {
  const Matrix m = dc.to_device();
  return m.m12 == 0 && m.m21 == 0;
}

// Hands a finished figure set to the target, or to the path being recorded.
BOOL draw(Dc& dc, const DevicePath& path, bool stroke, bool fill) {
  if (dc.recording) {
    // While a path is recorded nothing is painted, so pen, brush and target are not looked at
    // here; they count when the path is painted.
    for (const Figure& f : path.figures) dc.path.figures.push_back(f);
    return TRUE;
  }
  if (!dc.can_draw()) return FALSE;
  const auto pen = stroke ? stroke_of(dc) : std::nullopt;
  const auto brush = fill ? fill_of(dc) : std::nullopt;
  // Null objects for both parts are a success without a call to the target.
  if (!pen && !brush) return TRUE;
  return dc.target->draw_path(path, pen ? &*pen : nullptr, brush ? &*brush : nullptr, dc.state.fill_mode,
                              dc.state.rop2, dc.clip())
             ? TRUE
             : FALSE;
}

template <typename F>
BOOL with_dc(HDC hdc, F f) {
  // The shared pointer holds the DC alive until f has returned, even if its handle is deleted
  // meanwhile.
  auto dc = dc_for(hdc);
  if (!dc) return FALSE;
  return f(*dc);
}

// A closed shape from a box: rectangle, ellipse or rounded rectangle, laid
// out in logical space when the transform turns or shears.
DevicePath shape(const Dc& dc, int kind, int left, int top, int right, int bottom, int rw = 0, int rh = 0) {
  DevicePath p;
  double l, t, r, b;
  const bool aligned = axis_aligned(dc);
  // The aligned case works in device pixels, so that box can round and drop the far edges.
  // Otherwise the figure is built in logical units and transformed at the end.
  if (aligned) {
    if (!box(dc, left, top, right, bottom, l, t, r, b)) return p;
  } else {
    l = std::min(left, right);
    r = std::max(left, right);
    t = std::min(top, bottom);
    b = std::max(top, bottom);
  }
  // rw and rh are the full width and height of the corner ellipse, so half of each is the radius.
  double ex = rw / 2.0, ey = rh / 2.0;
  if (aligned) {
    const Matrix m = dc.to_device();
    // The radii are lengths, so only the scale applies, and a mirrored axis must not make them
    // negative.
    ex = std::fabs(ex * m.m11);
    ey = std::fabs(ey * m.m22);
  }
  switch (kind) {
    case 0: add_rectangle(p, l, t, r, b); break;
    case 1:
      add_ellipse(p, l, t, r, b);
      // Marks the figure as a true ellipse besides its curves.
      p.ellipse = true;
      break;
    default: {
      // Limited to half the box, where opposite corners meet: a radius of 30 in a box 40 wide
      // becomes 20.
      ex = std::min(ex, (r - l) / 2);
      ey = std::min(ey, (b - t) / 2);
      // The usual factor for drawing a quarter circle as one cubic Bezier curve: each control
      // point lies this share of the radius along the tangent.
      constexpr double k = 0.5522847498307936;
      p.move_to({l + ex, t});
      p.line_to({r - ex, t});
      p.bezier_to({r - ex + ex * k, t}, {r, t + ey - ey * k}, {r, t + ey});
      p.line_to({r, b - ey});
      p.bezier_to({r, b - ey + ey * k}, {r - ex + ex * k, b}, {r - ex, b});
      p.line_to({l + ex, b});
      p.bezier_to({l + ex - ex * k, b}, {l, b - ey + ey * k}, {l, b - ey});
      p.line_to({l, t + ey});
      p.bezier_to({l, t + ey - ey * k}, {l + ex - ex * k, t}, {l + ex, t});
      p.close_figure();
      break;
    }
  }
  if (!aligned) p.transform(dc.to_device());
  return p;
}

// Shared by the line, curve and polygon calls. With from_current the current point is the start
// and all n points are targets; otherwise the first point is the start.
BOOL poly(HDC hdc, const POINT* apt, std::size_t n, bool closed, bool fill, bool from_current, bool bezier) {
  return with_dc(hdc, [&](Dc& dc) {
    // Each curve takes three points beyond the start, so PolyBezier accepts 1, 4, 7 and so on,
    // while PolyBezierTo accepts multiples of three. The loop below relies on this when it reads
    // apt[i + 2].
    if ((!apt && n > 0) || (bezier && (from_current ? n % 3 != 0 : (n == 0 || (n - 1) % 3 != 0)))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DevicePath p;
    std::size_t i = 0;
    if (from_current) p.move_to(dev(dc, dc.state.current.x, dc.state.current.y));
    else if (n > 0) {
      p.move_to(dev(dc, apt[0].x, apt[0].y));
      i = 1;
    }
    while (i < n) {
      if (bezier) {
        p.bezier_to(dev(dc, apt[i].x, apt[i].y), dev(dc, apt[i + 1].x, apt[i + 1].y),
                    dev(dc, apt[i + 2].x, apt[i + 2].y));
        i += 3;
      } else {
        p.line_to(dev(dc, apt[i].x, apt[i].y));
        ++i;
      }
    }
    if (closed) p.close_figure();
    // Kept in logical units, so a later change of the mapping also moves where the next line
    // starts on the device.
    if (from_current && n > 0) dc.state.current = {static_cast<double>(apt[n - 1].x), static_cast<double>(apt[n - 1].y)};
    if (dc.recording) {
      // Inside a path the figure continues from the current point.
      if (from_current && dc.path.has_open_figure()) {
        // Only the segments are added: the start point of p is already the end of the open figure.
        // Adding p whole would break the line into two figures, with a cap instead of a join
        // between them.
        for (const auto& s : p.figures.front().segments) dc.path.figures.back().segments.push_back(s);
        return TRUE;
      }
    }
    return draw(dc, p, true, fill);
  });
}

// Fills a logical rectangle with a raster operation. It goes straight to the target, so it paints
// even while a path is being recorded and does not become part of that path.
BOOL fill_rect(HDC hdc, const RECT* rc, std::shared_ptr<const Brush> brush, BYTE rop3) {
  return with_dc(hdc, [&](Dc& dc) {
    if (!rc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!dc.can_draw()) return FALSE;
    const PointD a = dev(dc, rc->left, rc->top), b = dev(dc, rc->right, rc->bottom);
    // The advanced mode can give fractions, which are rounded here. normalized then sorts the
    // edges, so negative widths and mirrored axes work.
    const RECT r = normalized(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                                   static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))});
    if (rect_empty(r)) return TRUE;
    const auto f = fill_of(dc, std::move(brush));
    // The high four bits of the code are the results with the pattern set, the low four those
    // without. If they match, the brush has no influence: 0xF0 needs it, 0x55 does not.
    const bool needs_pattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    if (needs_pattern && !f) return TRUE;  // a null brush paints nothing
    // Without a usable brush the target gets null, which is fine here as the operation does not
    // read it.
    return dc.target->pat_blt(r, f ? &*f : nullptr, rop3, dc.clip()) ? TRUE : FALSE;
  });
}

}  // namespace
}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  VPLAT_FAIL_POINT("LineTo", ERROR_INVALID_HANDLE, FALSE);
  // The one point is the line's end; poly takes its start from the current point.
  POINT pt{x, y};
  return poly(hdc, &pt, 1, false, false, true, false);
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  VPLAT_FAIL_POINT("Polyline", ERROR_INVALID_HANDLE, FALSE);
  // Checked before the cast to size_t, which would turn a negative count into a huge one.
  if (cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return poly(hdc, apt, static_cast<std::size_t>(cpt), false, false, false, false);
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  VPLAT_FAIL_POINT("PolylineTo", ERROR_INVALID_HANDLE, FALSE);
  return poly(hdc, apt, cpt, false, false, true, false);
}
BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  VPLAT_FAIL_POINT("PolyBezier", ERROR_INVALID_HANDLE, FALSE);
  return poly(hdc, apt, cpt, false, false, false, true);
}
BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  VPLAT_FAIL_POINT("PolyBezierTo", ERROR_INVALID_HANDLE, FALSE);
  return poly(hdc, apt, cpt, false, false, true, true);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  VPLAT_FAIL_POINT("Polygon", ERROR_INVALID_HANDLE, FALSE);
  if (cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The closing edge is added by poly, so the caller need not repeat the first point.
  return poly(hdc, apt, static_cast<std::size_t>(cpt), true, true, false, false);
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  VPLAT_FAIL_POINT("PolyPolygon", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [&](Dc& dc) {
    if (!apt || !asz || csz <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DevicePath p;
    std::size_t at = 0;
    for (int k = 0; k < csz; ++k) {
      // Because the check runs inside the loop, a bad count in a later polygon rejects the whole
      // call; nothing has been drawn or recorded by then.
      if (asz[k] < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      p.move_to(dev(dc, apt[at].x, apt[at].y));
      for (int i = 1; i < asz[k]; ++i) p.line_to(dev(dc, apt[at + i].x, apt[at + i].y));
      p.close_figure();
      // The polygons lie end to end in apt: counts 3 and 4 make the second one start at index 3.
      at += static_cast<std::size_t>(asz[k]);
    }
    // All polygons go into one path, so the fill mode also decides where they overlap. Separate
    // draws would fill each on its own.
    return draw(dc, p, true, true);
  });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  VPLAT_FAIL_POINT("Rectangle", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [&](Dc& dc) { return draw(dc, shape(dc, 0, left, top, right, bottom), true, true); });
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  VPLAT_FAIL_POINT("Ellipse", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [&](Dc& dc) { return draw(dc, shape(dc, 1, left, top, right, bottom), true, true); });
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  VPLAT_FAIL_POINT("RoundRect", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [&](Dc& dc) {
    // Negative corner sizes count by their absolute value.
    return draw(dc, shape(dc, 2, left, top, right, bottom, std::abs(width), std::abs(height)), true, true);
  });
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  VPLAT_FAIL_POINT("PatBlt", ERROR_INVALID_HANDLE, FALSE);
  // Negative w or h extends to the left or upwards; fill_rect puts the edges in order.
  const RECT r{x, y, x + w, y + h};
  // The raster operation proper is in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
  return fill_rect(hdc, &r, nullptr, static_cast<BYTE>((rop >> 16) & 0xFF));
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  VPLAT_FAIL_POINT("FillRect", ERROR_INVALID_HANDLE, 0);
  auto b = brush_of(hbr);
  // Rejected here because a null brush means something else to fill_rect: PatBlt passes it for the
  // DC's own brush.
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return fill_rect(hDC, lprc, b, 0xF0);
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  VPLAT_FAIL_POINT("InvertRect", ERROR_INVALID_HANDLE, FALSE);
  return fill_rect(hDC, lprc, nullptr, 0x55);  // DSTINVERT
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  VPLAT_FAIL_POINT("FrameRect", ERROR_INVALID_HANDLE, 0);
  auto b = brush_of(hbr);
  if (!b || !lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const RECT r = normalized(*lprc);
  if (rect_empty(r)) return 1;
  // Each side is one logical unit thick and inside the rectangle. The corners are painted twice,
  // which does no harm with 0xF0, a plain overwrite by the brush.
  const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                         {r.left, r.bottom - 1, r.right, r.bottom},
                         {r.left, r.top, r.left + 1, r.bottom},
                         {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& s : sides)
    if (!fill_rect(hDC, &s, b, 0xF0)) return 0;
  return 1;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  VPLAT_FAIL_POINT("SetPixel", ERROR_INVALID_HANDLE, CLR_INVALID);
  auto dc = dc_for(hdc);
  if (!dc || !dc->can_draw()) return CLR_INVALID;
  const PointD p = dev(*dc, x, y);
  // A pixel is a fill one device pixel wide and high, whatever the mapping. The size is added
  // after the transform, as a logical unit could cover many pixels or none.
  const RECT r{static_cast<LONG>(p.x), static_cast<LONG>(p.y), static_cast<LONG>(p.x) + 1, static_cast<LONG>(p.y) + 1};
  auto b = std::make_shared<Brush>();
  b->color = color & 0xFFFFFF;
  FillSpec f;
  f.brush = b;
  f.color = b->color;
  if (!dc->target->pat_blt(r, &f, 0xF0, dc->clip())) return CLR_INVALID;
  // The colour asked for is returned, not the one the device could show.
  return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  VPLAT_FAIL_POINT("GetPixel", ERROR_INVALID_HANDLE, CLR_INVALID);
  auto dc = dc_for(hdc);
  if (!dc || !dc->target) return CLR_INVALID;
  const PointD p = dev(*dc, x, y);
  // A target that cannot give the pixel's value yields CLR_INVALID.
  return dc->target->pixel(static_cast<int>(p.x), static_cast<int>(p.y)).value_or(CLR_INVALID);
}

// ---------------------------------------------------------------- paths

BOOL WINAPI BeginPath(HDC hdc) {
  VPLAT_FAIL_POINT("BeginPath", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [](Dc& dc) {
    dc.recording = true;
    dc.path_done = false;
    // A path left over from before is thrown away, finished or not.
    dc.path = DevicePath{};
    // Opens a figure at the current point, so that a first LineTo continues from there. If a shape
    // comes first instead, this figure stays empty and EndPath drops it.
    dc.path.move_to(dev(dc, dc.state.current.x, dc.state.current.y));
    return TRUE;
  });
}

BOOL WINAPI EndPath(HDC hdc) {
  VPLAT_FAIL_POINT("EndPath", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [](Dc& dc) {
    if (!dc.recording) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.recording = false;
    // From here the path can be painted or made into a clip, once: both uses clear the flag. Since
    // recording and path_done are not set together, a draw of the finished path cannot record
    // itself again.
    dc.path_done = true;
    dc.path.drop_empty_figures();
    return TRUE;
  });
}

BOOL WINAPI AbortPath(HDC hdc) {
  VPLAT_FAIL_POINT("AbortPath", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [](Dc& dc) {
    // Valid in any state, so it succeeds even when there is no path.
    dc.recording = false;
    dc.path_done = false;
    dc.path = DevicePath{};
    return TRUE;
  });
}

BOOL WINAPI CloseFigure(HDC hdc) {
  VPLAT_FAIL_POINT("CloseFigure", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [](Dc& dc) {
    if (!dc.recording) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.path.close_figure();
    return TRUE;
  });
}

static BOOL paint_path(HDC hdc, bool stroke, bool fill) {
  return with_dc(hdc, [&](Dc& dc) {
    if (!dc.path_done) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The path is taken out of the DC before it is drawn, so it is used up even if drawing fails.
    DevicePath p = std::move(dc.path);
    dc.path = DevicePath{};
    dc.path_done = false;
    // A filled path closes its open figures.
    if (fill)
      for (Figure& f : p.figures) f.closed = true;
    return draw(dc, p, stroke, fill);
  });
}

BOOL WINAPI StrokePath(HDC hdc) {
  VPLAT_FAIL_POINT("StrokePath", ERROR_INVALID_HANDLE, FALSE);
  return paint_path(hdc, true, false);
}
BOOL WINAPI FillPath(HDC hdc) {
  VPLAT_FAIL_POINT("FillPath", ERROR_INVALID_HANDLE, FALSE);
  return paint_path(hdc, false, true);
}
BOOL WINAPI StrokeAndFillPath(HDC hdc) {
  VPLAT_FAIL_POINT("StrokeAndFillPath", ERROR_INVALID_HANDLE, FALSE);
  return paint_path(hdc, true, true);
}

BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
  VPLAT_FAIL_POINT("SelectClipPath", ERROR_INVALID_HANDLE, FALSE);
  return with_dc(hdc, [&](Dc& dc) {
    if (!dc.path_done || mode < RGN_AND || mode > RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The clip is kept in device coordinates, as the recorded path is, so no transform is needed.
    // Curves become polygons first, and the fill mode decides what counts as inside.
    const Region r = Region::from_polygons(dc.path.polygons(0.2), dc.state.fill_mode == WINDING);
    dc.path = DevicePath{};
    dc.path_done = false;
    if (mode == RGN_COPY || !dc.state.clip) {
      if (mode == RGN_COPY) dc.state.clip = r;
      else dc.state.clip = Region(dc.device_rect()).combine(r, mode);
    } else {
      dc.state.clip = dc.state.clip->combine(r, mode);
    }
    return TRUE;
  });
}

}  // extern "C"
