// A DC's attributes, coordinate spaces and clip region.
#include <cmath>
#include <utility>

#include "gdi/gdi_dc.h"
#include "vplat/fault.h"

namespace vplat::gdi {
namespace {

// Keeps the attributes, coordinate mapping and clip region of a DC and serves the GDI calls that
// read and change them. A call goes through `with_dc`, which turns the handle into a DC and runs
// the call's body on it; most of what the bodies touch lies in `dc.state`. Map mode, origins,
// extents and world transform are only stored here, and calls that need device coordinates ask
// `dc.to_device()` for the combined matrix. The clip is optional and held in device coordinates:
// an absent clip means the whole device area, which is different from an empty region.
Matrix matrix_of(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
XFORM xform_of(const Matrix& m) {
  return {static_cast<FLOAT>(m.m11), static_cast<FLOAT>(m.m12), static_cast<FLOAT>(m.m21),
          static_cast<FLOAT>(m.m22), static_cast<FLOAT>(m.dx),  static_cast<FLOAT>(m.dy)};
}

// A logical rectangle on the device (its corners through the transforms).
RECT device_rect_of(const Dc& dc, int left, int top, int right, int bottom) {
  // Only two opposite corners are transformed. A mirroring matrix swaps their order, so the result
  // is normalized: with x scaled by -1, left 10 and right 30 become -10 and -30, and the rectangle
  // must run from -30 to -10.
  const Matrix m = dc.to_device();
  const PointD a = m.apply({static_cast<double>(left), static_cast<double>(top)});
  const PointD b = m.apply({static_cast<double>(right), static_cast<double>(bottom)});
  return normalized(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                         static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))});
}

// The kind of the stored region is what the clip calls return, so they can end with this call. An
// empty region is stored like any other and does not remove the clip.
int set_clip(Dc& dc, Region r) {
  dc.state.clip = std::move(r);
  return dc.state.clip->kind();
}

// The current clip, or the whole device area when there is none.
Region clip_or_all(const Dc& dc) { return dc.state.clip ? *dc.state.clip : Region(dc.device_rect()); }

// The DC a call works on: `call` names the call for its fail point, and the
// call fails with `fail` when the handle names no DC.
template <typename T, typename F>
T with_dc(const char* call, HDC hdc, T fail, F f) {
  // The fail point comes before the handle lookup, so a forced failure leaves the DC untouched.
  // The local `dc` pointer shares ownership and keeps the DC alive while `f` runs. `T` is deduced
  // from `fail`, and the body's result is converted to it.
  VPLAT_FAIL_POINT(call, ERROR_INVALID_HANDLE, fail);
  auto dc = dc_for(hdc);
  if (!dc) return fail;
  return f(*dc);
}

// The member pointer picks which point of the state is changed, so the brush, window and viewport
// origins share this code. The old value is handed out before the new one replaces it.
BOOL set_point(const char* call, HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old) {
  return with_dc(call, hdc, FALSE, [&](Dc& dc) {
    if (old) *old = dc.state.*field;
    dc.state.*field = {x, y};
    return TRUE;
  });
}

// A null `out` fails the call without setting a last error.
BOOL get_point(const char* call, HDC hdc, POINT DcState::*field, LPPOINT out) {
  return with_dc(call, hdc, FALSE, [&](Dc& dc) {
    if (!out) return FALSE;
    *out = dc.state.*field;
    return TRUE;
  });
}

// The old extent is reported first, so the caller gets it even when the new one is then ignored or
// refused. In a fixed map mode the call succeeds and changes nothing, even for a zero extent:
// under MM_TEXT, setting (100, 100) returns TRUE and leaves the stored extent as it was.
BOOL set_extent(const char* call, HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old) {
  return with_dc(call, hdc, FALSE, [&](Dc& dc) {
    if (old) *old = dc.state.*field;
    // Extents count only in the scalable map modes, and never zero.
    if (dc.state.map_mode != MM_ISOTROPIC && dc.state.map_mode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.state.*field = {x, y};
    return TRUE;
  });
}

}  // namespace
}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

// ---------------------------------------------------------------- attributes

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  // The mask drops the top byte, so 0x02112233 is stored as 0x00112233. A stored colour therefore
  // cannot equal CLR_INVALID, the failure value.
  return with_dc("SetTextColor", hdc, CLR_INVALID,
                 [&](Dc& dc) { return std::exchange(dc.state.text_color, color & 0xFFFFFF); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return with_dc("GetTextColor", hdc, CLR_INVALID, [](Dc& dc) { return dc.state.text_color; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return with_dc("SetBkColor", hdc, CLR_INVALID,
                 [&](Dc& dc) { return std::exchange(dc.state.bk_color, color & 0xFFFFFF); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return with_dc("GetBkColor", hdc, CLR_INVALID, [](Dc& dc) { return dc.state.bk_color; });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  // Zero is not a valid mode, so it can serve as the failure result beside the previous mode.
  return with_dc("SetBkMode", hdc, 0, [&](Dc& dc) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(dc.state.bk_mode, mode);
  });
}
int WINAPI GetBkMode(HDC hdc) {
  return with_dc("GetBkMode", hdc, 0, [](Dc& dc) { return dc.state.bk_mode; });
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  // The alignment flags are stored without a check, unlike the modes around them.
  return with_dc("SetTextAlign", hdc, GDI_ERROR, [&](Dc& dc) { return std::exchange(dc.state.text_align, align); });
}
UINT WINAPI GetTextAlign(HDC hdc) {
  return with_dc("GetTextAlign", hdc, GDI_ERROR, [](Dc& dc) { return dc.state.text_align; });
}

int WINAPI SetROP2(HDC hdc, int rop2) {
  return with_dc("SetROP2", hdc, 0, [&](Dc& dc) {
    // The raster operations are numbered without gaps from R2_BLACK to R2_WHITE, so testing the
    // two ends covers them all.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(dc.state.rop2, rop2);
  });
}
int WINAPI GetROP2(HDC hdc) {
  return with_dc("GetROP2", hdc, 0, [](Dc& dc) { return dc.state.rop2; });
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  return with_dc("SetPolyFillMode", hdc, 0, [&](Dc& dc) {
    if (mode != ALTERNATE && mode != WINDING) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(dc.state.fill_mode, mode);
  });
}
int WINAPI GetPolyFillMode(HDC hdc) {
  return with_dc("GetPolyFillMode", hdc, 0, [](Dc& dc) { return dc.state.fill_mode; });
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return with_dc("SetStretchBltMode", hdc, 0, [&](Dc& dc) {
    // This relies on the stretch modes being consecutive numbers from BLACKONWHITE to HALFTONE.
    if (mode < BLACKONWHITE || mode > HALFTONE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(dc.state.stretch_mode, mode);
  });
}
int WINAPI GetStretchBltMode(HDC hdc) {
  return with_dc("GetStretchBltMode", hdc, 0, [](Dc& dc) { return dc.state.stretch_mode; });
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_point("SetBrushOrgEx", hdc, &DcState::brush_org, x, y, lppt);
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) { return get_point("GetBrushOrgEx", hdc, &DcState::brush_org, lppt); }

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
  return with_dc("SetDCBrushColor", hdc, CLR_INVALID,
                 [&](Dc& dc) { return std::exchange(dc.state.dc_brush_color, color & 0xFFFFFF); });
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
  return with_dc("SetDCPenColor", hdc, CLR_INVALID,
                 [&](Dc& dc) { return std::exchange(dc.state.dc_pen_color, color & 0xFFFFFF); });
}
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  // Zero and small negative spacings are ordinary values, so failure is reported as 0x80000000
  // instead.
  return with_dc("SetTextCharacterExtra", hdc, static_cast<int>(0x80000000u),
                 [&](Dc& dc) { return std::exchange(dc.state.char_extra, extra); });
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return with_dc("MoveToEx", hdc, FALSE, [&](Dc& dc) {
    // The current position is kept in doubles and rounded only for the caller. `lround` takes
    // halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (lppt)
      *lppt = {static_cast<LONG>(std::lround(dc.state.current.x)), static_cast<LONG>(std::lround(dc.state.current.y))};
    dc.state.current = {static_cast<double>(x), static_cast<double>(y)};
    // The path records device points while `current` stays logical, so a later change of the
    // mapping does not move points already recorded.
    if (dc.recording) dc.path.move_to(dc.device_point(x, y));
    return TRUE;
  });
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  return with_dc("GetCurrentPositionEx", hdc, FALSE, [&](Dc& dc) {
    if (!lppt) return FALSE;
    *lppt = {static_cast<LONG>(std::lround(dc.state.current.x)), static_cast<LONG>(std::lround(dc.state.current.y))};
    return TRUE;
  });
}

// ---------------------------------------------------------------- coordinate spaces

int WINAPI SetMapMode(HDC hdc, int mode) {
  return with_dc("SetMapMode", hdc, 0, [&](Dc& dc) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const int old = dc.state.map_mode;
    dc.state.map_mode = mode;
    // Entering a scalable mode from a fixed one starts from extents of 1:1. A switch between the
    // two scalable modes keeps the extents: MM_TEXT to MM_ANISOTROPIC resets them, MM_ISOTROPIC to
    // MM_ANISOTROPIC does not.
    if (mode != old && (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) && old != MM_ISOTROPIC &&
        old != MM_ANISOTROPIC) {
      dc.state.window_ext = {1, 1};
      dc.state.viewport_ext = {1, 1};
    }
    return old;
  });
}
DWORD WINAPI GetLayout(HDC hdc) {
  return with_dc("GetLayout", hdc, GDI_ERROR, [](Dc& dc) { return dc.layout; });
}
DWORD WINAPI SetLayout(HDC hdc, DWORD layout) {
  return with_dc("SetLayout", hdc, GDI_ERROR, [&](Dc& dc) {
    // LAYOUT_RTL is the only bit accepted; any other bit refuses the whole value and leaves the
    // old layout in place.
    if (layout & ~LAYOUT_RTL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return GDI_ERROR;
    }
    const DWORD old = dc.layout;
    dc.layout = layout;
    return old;
  });
}

int WINAPI GetMapMode(HDC hdc) {
  return with_dc("GetMapMode", hdc, 0, [](Dc& dc) { return dc.state.map_mode; });
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_point("SetWindowOrgEx", hdc, &DcState::window_org, x, y, lppt);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  return get_point("GetWindowOrgEx", hdc, &DcState::window_org, lppoint);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_point("SetViewportOrgEx", hdc, &DcState::viewport_org, x, y, lppt);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return get_point("GetViewportOrgEx", hdc, &DcState::viewport_org, lppoint);
}
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return set_extent("SetWindowExtEx", hdc, &DcState::window_ext, x, y, lpsz);
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return set_extent("SetViewportExtEx", hdc, &DcState::viewport_ext, x, y, lpsz);
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
  return with_dc("GetWindowExtEx", hdc, FALSE, [&](Dc& dc) {
    if (!lpsize) return FALSE;
    *lpsize = dc.state.window_ext;
    return TRUE;
  });
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  return with_dc("GetViewportExtEx", hdc, FALSE, [&](Dc& dc) {
    if (!lpsize) return FALSE;
    *lpsize = dc.state.viewport_ext;
    return TRUE;
  });
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return with_dc("OffsetViewportOrgEx", hdc, FALSE, [&](Dc& dc) {
    if (lppt) *lppt = dc.state.viewport_org;
    // The offset is added as it is, with no transform: an origin of (10, 20) moved by (5, -5)
    // becomes (15, 15).
    dc.state.viewport_org.x += x;
    dc.state.viewport_org.y += y;
    return TRUE;
  });
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return with_dc("OffsetWindowOrgEx", hdc, FALSE, [&](Dc& dc) {
    if (lppt) *lppt = dc.state.window_org;
    dc.state.window_org.x += x;
    dc.state.window_org.y += y;
    return TRUE;
  });
}

int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  return with_dc("SetGraphicsMode", hdc, 0, [&](Dc& dc) {
    // Setting a world transform requires GM_ADVANCED, and leaving that mode requires an identity
    // one. Together the checks keep a non-identity transform from being carried into the
    // compatible mode.
    if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Back to the compatible mode only with an identity world transform.
    if (iMode == GM_COMPATIBLE && !dc.state.world.is_identity()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(dc.state.graphics_mode, iMode);
  });
}
int WINAPI GetGraphicsMode(HDC hdc) {
  return with_dc("GetGraphicsMode", hdc, 0, [](Dc& dc) { return dc.state.graphics_mode; });
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  return with_dc("SetWorldTransform", hdc, FALSE, [&](Dc& dc) {
    // The identity stands in when `lpxf` is null, so nothing is dereferenced before the test below
    // refuses the call. A zero determinant is refused too, because DPtoLP and GetClipBox need the
    // inverse.
    const Matrix m = lpxf ? matrix_of(*lpxf) : Matrix{};
    if (!lpxf || dc.state.graphics_mode != GM_ADVANCED || m.determinant() == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.state.world = m;
    return TRUE;
  });
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  return with_dc("GetWorldTransform", hdc, FALSE, [&](Dc& dc) {
    if (!lpxf) return FALSE;
    *lpxf = xform_of(dc.state.world);
    return TRUE;
  });
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
  return with_dc("ModifyWorldTransform", hdc, FALSE, [&](Dc& dc) {
    if (dc.state.graphics_mode != GM_ADVANCED || (mode != MWT_IDENTITY && !lpxf)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The result is built apart from the DC, so a bad mode or a singular product leaves the
    // current transform unchanged. MWT_IDENTITY keeps this default value.
    Matrix next;
    switch (mode) {
      case MWT_IDENTITY:
        break;
      case MWT_LEFTMULTIPLY:
        // Left multiplication applies the new transform before the current one, right
        // multiplication after it. With a world that scales by 2 and a new shift of 10, x = 1
        // becomes (1 + 10) * 2 = 22 on the left and 1 * 2 + 10 = 12 on the right.
        next = matrix_of(*lpxf).then(dc.state.world);
        break;
      case MWT_RIGHTMULTIPLY:
        next = dc.state.world.then(matrix_of(*lpxf));
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Two invertible factors can still give a product whose determinant underflows to zero, so the
    // result itself is tested.
    if (next.determinant() == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.state.world = next;
    return TRUE;
  });
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  return with_dc("LPtoDP", hdc, FALSE, [&](Dc& dc) {
    // A null array is accepted when there are no points to convert; a count of zero or less
    // converts nothing and succeeds.
    if (!lppt && c > 0) return FALSE;
    const Matrix m = dc.to_device();
    for (int i = 0; i < c; ++i) {
      const PointD p = m.apply({static_cast<double>(lppt[i].x), static_cast<double>(lppt[i].y)});
      lppt[i] = {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
    }
    return TRUE;
  });
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  return with_dc("DPtoLP", hdc, FALSE, [&](Dc& dc) {
    Matrix inv;
    // The inverse is found before the first point is rewritten, so a failure leaves the caller's
    // array whole. Rounding means a trip through both calls need not return the same point: at a
    // scale of one half, 3 goes to 1.5, is rounded to 2 and comes back as 4.
    if ((!lppt && c > 0) || !dc.to_device().invert(inv)) return FALSE;
    for (int i = 0; i < c; ++i) {
      const PointD p = inv.apply({static_cast<double>(lppt[i].x), static_cast<double>(lppt[i].y)});
      lppt[i] = {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
    }
    return TRUE;
  });
}

// ---------------------------------------------------------------- clipping

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
  // ExtSelectClipRgn has a fail point under its own name, so this call can be made to fail under
  // either.
  VPLAT_FAIL_POINT("SelectClipRgn", ERROR_INVALID_HANDLE, RGN_ERROR);
  return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  return with_dc("ExtSelectClipRgn", hdc, RGN_ERROR, [&](Dc& dc) {
    // A null region removes the clip, which makes sense only for RGN_COPY; the combining modes
    // need a second region.
    if (!hrgn) {
      if (mode != RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
      }
      dc.state.clip.reset();
      return SIMPLEREGION;
    }
    auto r = region_of(hrgn);
    if (!r || mode < RGN_AND || mode > RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return RGN_ERROR;
    }
    // The region is taken in device coordinates, without a transform. It is passed by value, so
    // the DC gets its own copy and later changes to the caller's region do not reach the clip.
    if (mode == RGN_COPY) return set_clip(dc, *r);
    // Without a clip the combination starts from the whole device area. On an unclipped 100 by 100
    // device, RGN_DIFF with the left half leaves the right half as the clip.
    return set_clip(dc, clip_or_all(dc).combine(*r, mode));
  });
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return with_dc("IntersectClipRect", hdc, RGN_ERROR, [&](Dc& dc) {
    // The rectangle arrives in logical units and has to be mapped to the device first, because the
    // clip is kept there.
    return set_clip(dc, clip_or_all(dc).combine(Region(device_rect_of(dc, left, top, right, bottom)), RGN_AND));
  });
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return with_dc("ExcludeClipRect", hdc, RGN_ERROR, [&](Dc& dc) {
    return set_clip(dc, clip_or_all(dc).combine(Region(device_rect_of(dc, left, top, right, bottom)), RGN_DIFF));
  });
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  return with_dc("OffsetClipRgn", hdc, RGN_ERROR, [&](Dc& dc) {
    // An absent clip already covers the whole device, so there is nothing to move and the DC stays
    // unclipped.
    if (!dc.state.clip) return SIMPLEREGION;
    // An offset is a distance, so it is scaled but not shifted by the origins. With a scale of 2
    // and an origin at 50, an offset of 10 moves the clip by 20, not 70.
    const PointD d = dc.to_device().apply_vector({static_cast<double>(x), static_cast<double>(y)});
    dc.state.clip->offset(static_cast<LONG>(std::lround(d.x)), static_cast<LONG>(std::lround(d.y)));
    return dc.state.clip->kind();
  });
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  return with_dc("GetClipBox", hdc, RGN_ERROR, [&](Dc& dc) {
    if (!lprect) return RGN_ERROR;
    // What can be drawn: the clip within the part of the DC that shows.
    const Region r = clip_or_all(dc).combine(Region(dc.shown_rect()), RGN_AND);
    // The box is measured in device units and then mapped back to logical ones. The corners may
    // change order on the way, hence the normalizing below, while the returned kind describes the
    // device region.
    const RECT b = r.bounds();
    Matrix inv;
    if (!dc.to_device().invert(inv)) return RGN_ERROR;
    const PointD a = inv.apply({static_cast<double>(b.left), static_cast<double>(b.top)});
    const PointD c = inv.apply({static_cast<double>(b.right), static_cast<double>(b.bottom)});
    *lprect = normalized(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                              static_cast<LONG>(std::lround(c.x)), static_cast<LONG>(std::lround(c.y))});
    return r.kind();
  });
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  return with_dc("GetClipRgn", hdc, -1, [&](Dc& dc) {
    // The handle is checked before the clip, so a bad one fails with -1 even on an unclipped DC.
    auto r = region_of(hrgn);
    if (!r) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    // Zero tells the caller that there is no clip, and its region keeps its former contents.
    // Otherwise the clip is copied into the region behind the existing handle and the result is 1.
    if (!dc.state.clip) return 0;
    *r = *dc.state.clip;
    return 1;
  });
}

}  // extern "C"
