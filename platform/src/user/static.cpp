// The "Static" class: texts, rectangles, frames and etched lines. Pictures
// (icons, bitmaps) come with the other controls.
#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

struct StaticState : ControlData {};

UINT text_format(DWORD style) {
  UINT f = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  if (style & SS_CENTERIMAGE) f |= DT_VCENTER | DT_SINGLELINE;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER:
      return f | DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_RIGHT:
      return f | DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_LEFTNOWORDWRAP:
      return f | DT_LEFT | DT_EXPANDTABS;
    case SS_SIMPLE:
      return f | DT_LEFT | DT_SINGLELINE;
  }
  return f | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
}

void paint(HWND hwnd) {
  auto w = find_window(hwnd);
  const StaticState& s = control_data<StaticState>(hwnd);
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  RECT r = paint.client();
  const DWORD style = w->style;
  switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: {
      draw::fill(dc, r, draw::sys(COLOR_BTNFACE));
      RECT t = r;
      const bool enabled = !(style & WS_DISABLED);
      draw::text(dc, font_of(s), w->text, t, text_format(style),
                 draw::sys(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      break;
    }
    case SS_BLACKRECT:
      draw::fill(dc, r, draw::sys(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYRECT:
      draw::fill(dc, r, draw::sys(COLOR_BTNSHADOW));
      break;
    case SS_WHITERECT:
      draw::fill(dc, r, draw::sys(COLOR_BTNHIGHLIGHT));
      break;
    case SS_BLACKFRAME:
      draw::frame(dc, r, draw::sys(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYFRAME:
      draw::frame(dc, r, draw::sys(COLOR_BTNSHADOW));
      break;
    case SS_WHITEFRAME:
      draw::frame(dc, r, draw::sys(COLOR_BTNHIGHLIGHT));
      break;
    case SS_ETCHEDHORZ:
      draw::fill(dc, {r.left, r.top, r.right, r.top + 1}, draw::sys(COLOR_BTNSHADOW));
      draw::fill(dc, {r.left, r.top + 1, r.right, r.top + 2}, draw::sys(COLOR_BTNHIGHLIGHT));
      break;
    case SS_ETCHEDVERT:
      draw::fill(dc, {r.left, r.top, r.left + 1, r.bottom}, draw::sys(COLOR_BTNSHADOW));
      draw::fill(dc, {r.left + 1, r.top, r.left + 2, r.bottom}, draw::sys(COLOR_BTNHIGHLIGHT));
      break;
    case SS_ETCHEDFRAME:
      draw::etched(dc, r);
      break;
  }
  if (style & SS_SUNKEN) draw::edge(dc, r, draw::sys(COLOR_BTNSHADOW), draw::sys(COLOR_BTNHIGHLIGHT));
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!find_window(hwnd)) return 0;
  StaticState& s = control_data<StaticState>(hwnd);
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
