// The "Static" class: texts, rectangles, frames, etched lines and
// pictures: an SS_ICON static shows an icon and takes its size (unless
// SS_CENTERIMAGE or SS_REALSIZECONTROL), an SS_BITMAP static a bitmap
// likewise; a picture named by the template's text is loaded from the
// dialog's module. With SS_NOTIFY a click tells STN_CLICKED.
#include "engine/gdi_object.h"
#include "user/controls.h"
#include "user/draw.h"
#include "vplat/modules.h"

namespace vplat::user {
namespace {

// Keeps a static control's picture and draws the control from its style bits. static_proc looks up
// the window and its state, offers the message to the handling shared with other controls, and
// deals with the rest itself. A picture arrives either from the window text at WM_CREATE or later
// by STM_SETICON and STM_SETIMAGE; both ways end in fit_to_picture, which may resize the control.
// Painting reads the style anew and switches on its type, so pictures, text, rectangles and etched
// lines share one entry. The state holds plain handles that this code does not delete: a replaced
// one goes back to the sender.
struct StaticState : ControlData {
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

// The type is a number held in the low style bits, not a set of flags, so it must be masked out
// and compared whole.
DWORD type_of(DWORD style) { return style & SS_TYPEMASK; }

// An icon is looked at before a bitmap. With no picture, or a handle that does not resolve, the
// size is 0 by 0, which fit_to_picture takes as a sign to leave the control alone.
SIZE picture_size(const StaticState& s) {
  if (s.icon) {
    const auto icon = gdi::icon_of(s.icon);
    return icon ? SIZE{icon->width, icon->height} : SIZE{};
  }
  BITMAP bm{};
  if (!s.bitmap || !GetObjectW(s.bitmap, sizeof bm, &bm)) return {};
  return {bm.bmWidth, bm.bmHeight};
}

// A picture takes its own size unless the control is to centre or fit it.
void fit_to_picture(HWND hwnd, const StaticState& s) {
  if (style_of(hwnd) & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  const SIZE size = picture_size(s);
  if (size.cx <= 0 || size.cy <= 0) return;
  RECT w;
  GetWindowRect(hwnd, &w);
  RECT c;
  GetClientRect(hwnd, &c);
  // The picture must fill the client area, so the width of the borders is added back: a 32 pixel
  // icon in a window 102 wide with a client area of 100 gives 32 + 102 - 100 = 34. SWP_NOMOVE
  // makes the two zeros for the position count for nothing.
  set_window_pos(hwnd, nullptr, 0, 0, size.cx + width(w) - width(c), size.cy + height(w) - height(c),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where the picture goes: its own size at the top left, centred, or the
// whole control.
RECT picture_place(HWND hwnd, const StaticState& s, const RECT& client) {
  const DWORD style = style_of(hwnd);
  // Tested first, so fitting wins over centring when both styles are set.
  if (style & SS_REALSIZECONTROL) return client;
  const SIZE size = picture_size(s);
  if (style & SS_CENTERIMAGE) {
    // A picture larger than the client area gets a negative offset and loses the same amount on
    // both sides: 140 in a client width of 100 starts at -20 and ends at 120.
    const int x = (width(client) - size.cx) / 2, y = (height(client) - size.cy) / 2;
    return {x, y, x + size.cx, y + size.cy};
  }
  return {0, 0, size.cx, size.cy};
}

void paint_picture(HWND hwnd, const StaticState& s, HDC dc, const RECT& client) {
  // The background goes first because the picture may cover just a part of the client area.
  draw::fill(dc, client, draw::sys(COLOR_BTNFACE));
  const RECT at = picture_place(hwnd, s, client);
  // The handle and the style's type must agree; otherwise the control shows the bare background.
  if (s.icon && type_of(style_of(hwnd)) == SS_ICON) {
    DrawIconEx(dc, at.left, at.top, s.icon, width(at), height(at), 0, nullptr, DI_NORMAL);
  } else if (s.bitmap && type_of(style_of(hwnd)) == SS_BITMAP) {
    const SIZE size = picture_size(s);
    HDC mem = CreateCompatibleDC(dc);
    // A bitmap can be read by StretchBlt only through a DC it is selected into. The former object
    // goes back before DeleteDC, so the bitmap is free to be selected again at the next paint.
    HGDIOBJ old = SelectObject(mem, s.bitmap);
    // Source and target sizes are equal except with SS_REALSIZECONTROL, where the whole bitmap is
    // scaled to the client area.
    StretchBlt(dc, at.left, at.top, width(at), height(at), mem, 0, 0, size.cx, size.cy, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
}

// A picture named by the text of the window being made.
void load_named_picture(HWND hwnd, StaticState& s, const CREATESTRUCTW* cs) {
  if (!cs || !cs->lpszName) return;
  LPCWSTR name = cs->lpszName;
  // A first unit of 0xFFFF says that the next unit is a resource number: 0xFFFF, 101 becomes
  // MAKEINTRESOURCEW(101).
  if (name[0] == 0xFFFF) {
    name = MAKEINTRESOURCEW(name[1]);
  } else if (!name[0]) {
    return;
  }
  // Text statics come through here as well. They match neither type, so nothing is loaded and
  // fit_to_picture finds no size to apply.
  const DWORD type = type_of(style_of(hwnd));
  if (type == SS_ICON) s.icon = LoadIconW(cs->hInstance, name);
  if (type == SS_BITMAP) s.bitmap = LoadBitmapW(cs->hInstance, name);
  fit_to_picture(hwnd, s);
}

UINT text_format(DWORD style) {
  UINT f = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  // DT_VCENTER has an effect only on single-line text, so the two flags go together.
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
  // SS_LEFT ends here, and so does a type without a case of its own.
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
    case SS_ICON:
    case SS_BITMAP:
      paint_picture(hwnd, s, dc, r);
      break;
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
      // A dark line with a light one directly below it looks like a groove: with the top at 0 they
      // take rows 0 and 1. SS_ETCHEDVERT does the same with columns.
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
  // SS_SUNKEN lies outside the type bits, so the edge is drawn last, over whatever the type has
  // painted.
  if (style & SS_SUNKEN) draw::edge(dc, r, draw::sys(COLOR_BTNSHADOW), draw::sys(COLOR_BTNHIGHLIGHT));
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  StaticState& s = control_data<StaticState>(hwnd);
  const DWORD type = type_of(w->style);
  // A picture's text names the picture: it is no text to show.
  if (message == WM_SETTEXT && (type == SS_ICON || type == SS_BITMAP)) return TRUE;
  // A message taken here does not reach the switch below. The WM_SETTEXT test therefore has to
  // come before this call.
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_CREATE:
      load_named_picture(hwnd, s, reinterpret_cast<const CREATESTRUCTW*>(lParam));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) notify_parent(hwnd, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
      return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
      // STM_SETICON has the handle in wParam and implies an icon; STM_SETIMAGE has the kind in
      // wParam and the handle in lParam.
      const bool icon = message == STM_SETICON || wParam == IMAGE_ICON;
      if (message == STM_SETIMAGE && wParam != IMAGE_ICON && wParam != IMAGE_BITMAP) return 0;
      // A picture of the wrong kind for the style is refused with 0, and the state stays as it
      // was.
      if (type != (icon ? SS_ICON : SS_BITMAP)) return 0;
      HANDLE before;
      if (icon) {
        before = s.icon;
        s.icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      } else {
        before = s.bitmap;
        s.bitmap = reinterpret_cast<HBITMAP>(lParam);
      }
      fit_to_picture(hwnd, s);
      // Needed even after the fit, since a new picture of the same size leaves the window's size
      // unchanged.
      InvalidateRect(hwnd, nullptr, TRUE);
      // The former handle is given to the sender, as the control keeps no further record of it.
      return reinterpret_cast<LRESULT>(before);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s.icon);
    case STM_GETIMAGE:
      return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(s.icon)
                                  : wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s.bitmap) : 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
