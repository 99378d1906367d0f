// Painting: each window's pixels, update areas, WM_PAINT and WM_ERASEBKGND,
// window DCs on the application-side GDI, and the plain window frames.
#include <algorithm>
#include <atomic>

#include "gdi/gdi_dc.h"
#include "engine/gdi_object.h"
#include "user/controls.h"
#include "user/draw.h"
#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// Keeps track of what each window still has to paint and makes the DCs that draw into its own
// 32-bit bitmap. Invalidation leaves one client-coordinate rectangle plus an erase and a frame
// flag on the window. pending_in later finds a waiting window from these, and BeginPaint takes the
// rectangle, clears it and returns a DC clipped to it. Window DCs come from dc_on, which gets the
// bitmap from pixels_of, sized to the part of the window that shows. Window procedures run inside
// several of these functions through SendMessageW, so window state can change between two lines.
RECT client_rect(const Window& w) {
  const RECT c = client_in_window(w);
  return {0, 0, width(c), height(c)};
}

// The area is clipped to the client rectangle first; if nothing is left, the erase flag is not set
// either.
void add_update(Window& w, const RECT& r, bool erase) {
  RECT part;
  if (!intersect(part, r, client_rect(w))) return;
  if (w.update) {
    unite(*w.update, part);
  } else {
    w.update = part;
  }
  // Erase is only ever switched on here, so a later call without it does not cancel an earlier
  // request.
  if (erase) w.erase = true;
}

bool has_frame(const Window& w) {
  const Insets in = frame_insets(w.style, w.ex_style);
  return in.left || in.top || in.right || in.bottom;
}

// A DC on the window's `area` (window coordinates) over its pixels.
HDC dc_on(Window& w, const RECT& area) {
  // pixels_of must run before pixels_at is read, since it may replace the bitmap and move its
  // origin.
  auto pixels = pixels_of(w);
  const POINT at = w.pixels_at;
  // Shifts window coordinates to bitmap coordinates. With pixels_at.x = 20 an area starting at 0
  // starts at -20 in the bitmap, left of the pixels that are kept.
  return gdi::make_window_dc(std::move(pixels),
                             {area.left - at.x, area.top - at.y, area.right - at.x, area.bottom - at.y},
                             (w.ex_style & WS_EX_LAYOUTRTL) ? LAYOUT_RTL : 0);
}

// The first window at or below `hwnd` that waits for painting, each window
// before its children; frames alone are drawn on the way.
HWND pending_in(HWND hwnd) {
  auto w = find_window(hwnd);
  // A hidden window, or one with redraw off, holds back its whole subtree, not just itself.
  if (!w || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
  // With an update area waiting, the frame is left to BeginPaint, which sends WM_NCPAINT itself.
  // The flag is cleared before sending, so a handler that sets it again is not overruled.
  if (w->frame_dirty && !w->update) {
    w->frame_dirty = false;
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  if (w->update) return hwnd;
  // Works on a copy, because the recursion sends WM_NCPAINT and a handler may add or remove
  // children.
  for (HWND c : std::vector<HWND>(w->children))
    if (HWND p = pending_in(c)) return p;
  return nullptr;
}

void validate(Window& w, const RECT* r) {
  if (!w.update) return;
  RECT covered;
  // The update area is dropped whole or not at all: for {0,0,50,50}, validating {0,0,50,40}
  // changes nothing. A null rectangle drops it.
  if (!r || (intersect(covered, *w.update, *r) && covered.left == w.update->left && covered.top == w.update->top &&
             covered.right == w.update->right && covered.bottom == w.update->bottom)) {
    w.update.reset();
    w.erase = false;
  }
}

// `r` is in the client coordinates of `hwnd`, and each level converts it for the next. This only
// marks windows; RedrawWindow does the painting afterwards.
void redraw_tree(HWND hwnd, const RECT& r, UINT flags, bool children) {
  auto w = find_window(hwnd);
  if (!w) return;
  if (flags & RDW_INVALIDATE) {
    add_update(*w, r, (flags & RDW_ERASE) != 0);
    if (flags & RDW_FRAME) w->frame_dirty = has_frame(*w);
  }
  if (flags & RDW_VALIDATE) {
    validate(*w, &r);
    if (flags & RDW_NOFRAME) w->frame_dirty = false;
  }
  if (!children) return;
  for (HWND c : w->children) {
    auto cw = find_window(c);
    RECT part;
    if (!cw || !intersect(part, r, cw->rect)) continue;
    // In the child's client coordinates.
    const RECT inner = client_in_window(*cw);
    // A child's rect is relative to its parent's client area, so its client origin is that corner
    // plus its frame. With rect.left 30 and inner.left 2, a part starting at 40 starts at 8 in the
    // child.
    const int dx = cw->rect.left + inner.left, dy = cw->rect.top + inner.top;
    redraw_tree(c, {part.left - dx, part.top - dy, part.right - dx, part.bottom - dy}, flags, true);
  }
}

void paint_one(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return;
  if (w->frame_dirty && !w->update) {
    w->frame_dirty = false;
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  if (!w->update) return;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  // Looks the window up again because its WM_PAINT handler may have destroyed it. Clearing what
  // remains keeps a handler that never calls BeginPaint from leaving the window pending.
  if ((w = find_window(hwnd))) w->update.reset(), w->erase = false;
}

}  // namespace

// The result is in the window's own coordinates and is narrowed by each ancestor in turn. For a
// child at {150,10,250,60} in a frameless, fully shown 200 by 100 parent, the limit is
// {-150,-10,50,90} and the result {0,0,50,50}.
RECT shown_part(const Window& w) {
  const RECT all{0, 0, width(w.rect), height(w.rect)};
  // A template's sizes must not cost more memory or time than a screen.
  RECT limit{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (auto p = w.parent ? find_window(w.parent) : nullptr) {
    const RECT client = client_in_window(*p);
    RECT shown;
    if (!intersect(shown, client, shown_part(*p))) return RECT{};
    const int dx = client.left + w.rect.left, dy = client.top + w.rect.top;
    limit = {shown.left - dx, shown.top - dy, shown.right - dx, shown.bottom - dy};
  }
  RECT part;
  return intersect(part, all, limit) ? part : RECT{};
}

std::shared_ptr<gdi::Bitmap> pixels_of(Window& w) {
  const RECT part = shown_part(w);
  // A window that does not show at all still gets a 1 by 1 bitmap, so callers need no empty case.
  const int cx = std::max(1, width(part)), cy = std::max(1, height(part));
  const POINT at{part.left, part.top};
  const SIZE size{width(w.rect), height(w.rect)};
  // Compares the full window size, not the bitmap's, which may be smaller when part of the window
  // is cut off.
  const bool same_size = w.pixels_for.cx == size.cx && w.pixels_for.cy == size.cy;
  if (w.pixels && same_size && w.pixels->width() == cx && w.pixels->height() == cy && w.pixels_at.x == at.x &&
      w.pixels_at.y == at.y)
    return w.pixels;
  auto fresh = std::make_shared<gdi::Bitmap>(cx, cy, 32);
  // When only the part that shows changed (the window moved within its
  // parent), what was painted and still shows is kept; a new size starts
  // unpainted.
  RECT kept;
  // `kept` is in window coordinates, so each bitmap's own origin is subtracted: with the old
  // origin at 20 and the new one at 0, x = 25 is read from column 5 and written to column 25.
  if (w.pixels && same_size &&
      intersect(kept, {w.pixels_at.x, w.pixels_at.y, w.pixels_at.x + w.pixels->width(),
                       w.pixels_at.y + w.pixels->height()}, part))
    for (int y = kept.top; y < kept.bottom; ++y)
      for (int x = kept.left; x < kept.right; ++x)
        fresh->set_pixel(x - at.x, y - at.y, w.pixels->pixel(x - w.pixels_at.x, y - w.pixels_at.y));
  w.pixels = std::move(fresh);
  w.pixels_at = at;
  w.pixels_for = size;
  return w.pixels;
}

void invalidate_all(Window& w, bool erase) {
  add_update(w, client_rect(w), erase);
  if (has_frame(w)) w.frame_dirty = true;
}

void invalidate_tree(HWND hwnd, bool erase) {
  auto w = find_window(hwnd);
  if (!w) return;
  invalidate_all(*w, erase);
  for (HWND c : std::vector<HWND>(w->children)) invalidate_tree(c, erase);
}

// While this is above zero, next_to_paint reports no window; paint_one and paint_pending do not
// look at it.
std::atomic<int> g_paint_on_demand{0};

// The search goes through pending_in, so asking for the next window can itself send WM_NCPAINT.
HWND next_to_paint(DWORD thread) {
  if (g_paint_on_demand.load() > 0) return nullptr;
  for (HWND top : top_levels(thread))
    if (HWND h = pending_in(top)) return h;
  return nullptr;
}

void paint_pending(HWND root) {
  // Bounded: a window that invalidates itself while painting is painted once more at most.
  for (int round = 0; round < 64; ++round) {
    // Each round searches again from the root, since the last paint may have changed the tree. One
    // window is painted per round, so a call paints at most 64.
    const HWND h = pending_in(root);
    if (!h) return;
    paint_one(h);
  }
}

void draw_frame(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return;
  const RECT all{0, 0, width(w->rect), height(w->rect)};
  HDC dc = dc_on(*w, all);
  const DWORD style = w->style, ex = w->ex_style;
  // `r` is the space still free: the border and then the caption cut it down, and the edges are
  // drawn in what is left.
  RECT r = all;
  const int band = frame_band(style, ex);
  if (band > 0) {
    draw::frame(dc, r, draw::sys(COLOR_WINDOWFRAME));
    const COLORREF face = draw::sys((style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_BTNFACE);
    const RECT in{r.left + band, r.top + band, r.right - band, r.bottom - band};
    // The outline above is one pixel wide and is the whole border when band is 1. With band 3,
    // these four strips fill the remaining two pixels on each side.
    if (band > 1) {
      draw::fill(dc, {r.left + 1, r.top + 1, r.right - 1, in.top}, face);
      draw::fill(dc, {r.left + 1, in.bottom, r.right - 1, r.bottom - 1}, face);
      draw::fill(dc, {r.left + 1, in.top, in.left, in.bottom}, face);
      draw::fill(dc, {in.right, in.top, r.right - 1, in.bottom}, face);
    }
    r = in;
  }
  // WS_CAPTION is made of two style bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
  // nonzero test would give bordered windows a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const bool active = thread_state_of(w->thread).active == hwnd;
    RECT bar{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
    draw::fill(dc, bar, draw::sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    const COLORREF ink = draw::sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    RECT label{bar.left + 6, bar.top, bar.right - 6, bar.bottom};
    if (style & WS_SYSMENU) {
      // The close box: a cross at the right end of the bar.
      const int cx = bar.right - 14, cy = (bar.top + bar.bottom) / 2;
      draw::line(dc, cx - 4, cy - 4, cx + 4, cy + 4, ink);
      draw::line(dc, cx - 4, cy + 4, cx + 4, cy - 4, ink);
      label.right = bar.right - GetSystemMetrics(SM_CXSIZE);
    }
    draw::text(dc, ui_font(), w->text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX,
               ink);
    r.top = bar.bottom;
  }
  if (ex & WS_EX_CLIENTEDGE) draw::sunken(dc, r);
  if (ex & WS_EX_STATICEDGE) draw::edge(dc, r, draw::sys(COLOR_BTNSHADOW), draw::sys(COLOR_BTNHIGHLIGHT));
  if (style & (WS_VSCROLL | WS_HSCROLL)) draw_window_bars(hwnd, dc, client_in_window(*w));
  DeleteDC(dc);
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  VPLAT_FAIL_POINT("InvalidateRect", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!hwnd) {
    // Without a window, the thread's top-level windows are invalidated whole with their
    // descendants, and `rect` is not used.
    for (HWND top : top_levels(this_thread())) invalidate_tree(top, erase != FALSE);
    return TRUE;
  }
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  add_update(*w, rect ? *rect : client_rect(*w), erase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  VPLAT_FAIL_POINT("ValidateRect", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  validate(*w, rect);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  VPLAT_FAIL_POINT("BeginPaint", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto w = get_window(hwnd);
  if (!w || !paint) return nullptr;
  // The frame goes first, before the update area is read, so anything the WM_NCPAINT handler
  // invalidates is still part of this paint.
  if (w->frame_dirty) {
    w->frame_dirty = false;
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  // With nothing to update the area is empty, and clipping to it leaves a DC that draws nothing.
  const RECT area = w->update.value_or(RECT{});
  const bool erase = w->erase;
  // Cleared before WM_ERASEBKGND is sent, so an area invalidated by that handler is not lost here.
  w->update.reset();
  w->erase = false;
  HDC dc = dc_on(*w, client_in_window(*w));
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = area;
  // WM_ERASEBKGND is sent only when an erase was asked for. fErase is TRUE if the handler returned
  // 0, which leaves the background to the caller.
  paint->fErase = erase && !SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? TRUE : FALSE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!get_window(hwnd) || !paint) return FALSE;
  DeleteDC(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  VPLAT_FAIL_POINT("GetDC", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // No window, or the desktop: the screen.
  if (!hwnd || hwnd == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  auto w = get_window(hwnd);
  // Unlike BeginPaint, this neither clips to the update area nor clears it.
  return w ? dc_on(*w, client_in_window(*w)) : nullptr;
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  VPLAT_FAIL_POINT("GetWindowDC", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!hwnd || hwnd == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  auto w = get_window(hwnd);
  return w ? dc_on(*w, RECT{0, 0, width(w->rect), height(w->rect)}) : nullptr;
}

// GetDC and GetWindowDC make a new DC for each call, so releasing one means deleting it; the
// window is not needed.
int WINAPI ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc) ? 1 : 0; }

BOOL WINAPI UpdateWindow(HWND hwnd) {
  VPLAT_FAIL_POINT("UpdateWindow", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  // Paints this window alone, without its children. A hidden window keeps its update area, and the
  // call still returns TRUE.
  if (visible_chain(hwnd) && w->redraw) paint_one(hwnd);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  VPLAT_FAIL_POINT("RedrawWindow", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!hwnd) {
    for (HWND top : top_levels(this_thread())) RedrawWindow(top, rect, region, flags);
    return TRUE;
  }
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  RECT r = client_rect(*w);
  // A rectangle wins over a region, and a region counts only by its bounding box. With neither,
  // the whole client area is used.
  if (rect) {
    r = *rect;
  } else if (region) {
    GetRgnBox(region, &r);
  }
  // RDW_NOCHILDREN wins when both flags are given.
  const bool children = (flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN);
  redraw_tree(hwnd, r, flags, children);
  if (flags & RDW_UPDATENOW) {
    if (children) {
      paint_pending(hwnd);
    } else if (visible_chain(hwnd)) {
      paint_one(hwnd);
    }
  }
  return TRUE;
}

}  // extern "C"
