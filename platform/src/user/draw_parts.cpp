// The window manager's drawing calls for programs that draw parts of their
// own: the focus rectangle, 3-D edges, and buttons and scroll arrows as
// the controls draw theirs.
#include <algorithm>

#include "user/draw.h"
#include "vplat/fault.h"

namespace vplat::user {
namespace {

// A drawing with the DC's state kept around it; FALSE (with the DC's error)
// when the handle names no DC, or for no rectangle.
template <typename F>
BOOL drawing(HDC dc, const RECT* rect, F draw) {
  const int saved = SaveDC(dc);
  if (!saved) return FALSE;
  BOOL ok = FALSE;
  if (rect) ok = draw();
  else SetLastError(ERROR_INVALID_PARAMETER);
  RestoreDC(dc, saved);
  return ok;
}

BOOL not_drawn() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// The colours of one band of an edge: its top and left, its bottom and right.
struct Band {
  COLORREF top_left, bottom_right;
};

Band outer_band(UINT edge, UINT flags) {
  if (flags & BF_MONO) return {draw::sys(COLOR_WINDOWFRAME), draw::sys(COLOR_WINDOWFRAME)};
  if (flags & BF_FLAT) return {draw::sys(COLOR_3DSHADOW), draw::sys(COLOR_3DSHADOW)};
  const bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDOUTER)
    return {draw::sys(soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT), draw::sys(COLOR_3DDKSHADOW)};
  return {draw::sys(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW), draw::sys(COLOR_3DHIGHLIGHT)};
}

Band inner_band(UINT edge, UINT flags) {
  if (flags & BF_MONO) return {draw::sys(COLOR_WINDOW), draw::sys(COLOR_WINDOW)};
  if (flags & BF_FLAT) return {draw::sys(COLOR_3DFACE), draw::sys(COLOR_3DFACE)};
  const bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDINNER)
    return {draw::sys(soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT), draw::sys(COLOR_3DSHADOW)};
  return {draw::sys(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW), draw::sys(COLOR_3DLIGHT)};
}

// One band on the sides asked for; the rectangle shrinks by what was drawn.
void draw_band(HDC dc, RECT& r, const Band& band, UINT sides) {
  if (sides & BF_TOP) draw::fill(dc, {r.left, r.top, r.right, r.top + 1}, band.top_left);
  if (sides & BF_LEFT) draw::fill(dc, {r.left, r.top, r.left + 1, r.bottom}, band.top_left);
  if (sides & BF_BOTTOM) draw::fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, band.bottom_right);
  if (sides & BF_RIGHT) draw::fill(dc, {r.right - 1, r.top, r.right, r.bottom}, band.bottom_right);
  r = {r.left + ((sides & BF_LEFT) ? 1 : 0), r.top + ((sides & BF_TOP) ? 1 : 0), r.right - ((sides & BF_RIGHT) ? 1 : 0),
       r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

// The largest square in the middle of `r`.
RECT middle_square(const RECT& r) {
  const int side = std::max(0, std::min<int>(r.right - r.left, r.bottom - r.top));
  const int x = (r.left + r.right - side) / 2, y = (r.top + r.bottom - side) / 2;
  return {x, y, x + side, y + side};
}

BOOL draw_button(HDC dc, RECT& r, UINT state) {
  const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
  const bool enabled = !(state & DFCS_INACTIVE);
  const COLORREF ink = draw::sys(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  switch (state & 0xFF) {
    case DFCS_BUTTONPUSH: {
      RECT face = r;
      draw::button_face(dc, face, pushed);
      if (state & DFCS_ADJUSTRECT) r = face;
      return TRUE;
    }
    case DFCS_BUTTONCHECK:
    case DFCS_BUTTON3STATE: {
      const UINT check = !(state & DFCS_CHECKED)           ? BST_UNCHECKED
                         : (state & 0xFF) == DFCS_BUTTON3STATE ? BST_INDETERMINATE
                                                               : BST_CHECKED;
      draw::check_mark(dc, middle_square(r), false, check, (state & DFCS_PUSHED) != 0, enabled, ink);
      return TRUE;
    }
    case DFCS_BUTTONRADIO:
    case DFCS_BUTTONRADIOIMAGE:
      draw::check_mark(dc, middle_square(r), true, (state & DFCS_CHECKED) ? BST_CHECKED : BST_UNCHECKED,
                       (state & DFCS_PUSHED) != 0, enabled, ink);
      return TRUE;
  }
  return not_drawn();
}

BOOL draw_scroll_arrow(HDC dc, const RECT& r, UINT state) {
  draw::Arrow way = draw::Arrow::kUp;
  switch (state & 0xFF) {
    case DFCS_SCROLLUP: way = draw::Arrow::kUp; break;
    case DFCS_SCROLLDOWN:
    case DFCS_SCROLLCOMBOBOX: way = draw::Arrow::kDown; break;
    case DFCS_SCROLLLEFT: way = draw::Arrow::kLeft; break;
    case DFCS_SCROLLRIGHT: way = draw::Arrow::kRight; break;
    default: return not_drawn();
  }
  RECT face = r;
  draw::button_face(dc, face, (state & DFCS_PUSHED) != 0);
  draw::arrow(dc, face, way, draw::sys((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  return TRUE;
}

}  // namespace
}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
  VPLAT_FAIL_POINT("DrawFocusRect", ERROR_INVALID_HANDLE, FALSE);
  return drawing(dc, rect, [&] {
    // Every other pixel of the frame inverted, so that a second call takes it away.
    LOGBRUSH lb{BS_SOLID, 0, 0};
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_NOT);
    const BOOL ok = Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    return ok;
  });
}

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  VPLAT_FAIL_POINT("DrawEdge", ERROR_INVALID_HANDLE, FALSE);
  return drawing(dc, rect, [&] {
    if (flags & BF_DIAGONAL) return not_drawn();
    RECT r = *rect;
    if (edge & BDR_OUTER) draw_band(dc, r, outer_band(edge, flags), flags & BF_RECT);
    if (edge & BDR_INNER) draw_band(dc, r, inner_band(edge, flags), flags & BF_RECT);
    if (flags & BF_MIDDLE) draw::fill(dc, r, draw::sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
  });
}

BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  VPLAT_FAIL_POINT("DrawFrameControl", ERROR_INVALID_HANDLE, FALSE);
  return drawing(dc, rect, [&] {
    switch (type) {
      case DFC_BUTTON:
        return draw_button(dc, *rect, state);
      case DFC_SCROLL:
        return draw_scroll_arrow(dc, *rect, state);
    }
    return not_drawn();
  });
}

}  // extern "C"
