// Placement: window and client rectangles, the frame a window's styles
// give it, mapping points between windows, finding the child under a point,
// and moving, sizing and ordering windows.
#include <algorithm>

#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// Computes window geometry from stored rectangles and style bits, and applies moves, sizes and
// z-order changes. A child's rect is relative to its parent's client area, so client_origin adds
// up origins through the ancestors to reach screen coordinates; the mapping functions and
// GetWindowRect build on it. Client areas are not stored but derived from the frame insets each
// time. Changes of place funnel into set_window_pos, which lets the window adjust the request,
// applies it, invalidates, activates and then reports the result. Right and bottom edges lie
// outside a rectangle throughout.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Moves a window within its siblings' z-order: to the top, to the bottom or
// behind `after`. Top-level windows only come to the top.
void reorder(HWND hwnd, HWND after) {
  if (after == HWND_TOP) {
    bring_to_top(hwnd);
    return;
  }
  auto w = find_window(hwnd);
  auto p = w ? find_window(w->parent) : nullptr;
  if (!p) return;
  // The lock covers removal and insertion together, so the sibling list is not seen under it with
  // hwnd absent.
  std::lock_guard g(table_lock());
  auto& list = p->children;
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  // The front of the list is the top. With children A, B, C, putting A behind B first leaves B, C,
  // then inserts after B to give B, A, C. If `after` is not found, hwnd goes to the bottom.
  auto at = after == HWND_BOTTOM ? list.end() : std::find(list.begin(), list.end(), after);
  if (at != list.end()) ++at;
  list.insert(at, hwnd);
}

}  // namespace

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// Rectangles that merely touch do not intersect: {0,0,10,10} and {10,0,20,10} give left = right =
// 10, so out is zeroed and the result is false.
bool intersect(RECT& out, const RECT& a, const RECT& b) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (out.left >= out.right || out.top >= out.bottom) {
    out = {};
    return false;
  }
  return true;
}

// Empty rectangles get no special treatment: uniting {0,0,0,0} with {50,50,60,60} gives
// {0,0,60,60}, so start from a real rectangle.
void unite(RECT& into, const RECT& r) {
  into = {std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
          std::max(into.bottom, r.bottom)};
}

// The first match wins and the widths do not add up. WS_CAPTION contains WS_DLGFRAME, so a
// captioned window without WS_THICKFRAME gets the dialog width.
int frame_band(DWORD style, DWORD ex_style) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

Insets frame_insets(DWORD style, DWORD ex_style) {
  int b = frame_band(style, ex_style);
  // The edge styles add to the band, and the same width serves all four sides.
  if (ex_style & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (ex_style & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
  Insets in{b, b, b, b};
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; a plain & test would give a merely bordered
  // window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// The result is relative to the window's own top left corner. A window 5 wide with insets of 4
// left and right gives 5 - 4 - 4 = -3, clamped to 0, so the client area is empty but not inverted.
RECT client_in_window(const Window& w) {
  const Insets in = frame_insets(w.style, w.ex_style);
  const int cx = std::max(0, width(w.rect) - in.left - in.right);
  const int cy = std::max(0, height(w.rect) - in.top - in.bottom);
  return {in.left, in.top, in.left + cx, in.top + cy};
}

// Screen position of the client area's top left corner. If the parent's client origin is (104,
// 130) and a frameless child sits at (10, 10), the result is (114, 140). An unknown window gives
// (0, 0).
POINT client_origin(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return {0, 0};
  POINT p{w->rect.left, w->rect.top};
  if (w->parent) {
    const POINT o = client_origin(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  const RECT c = client_in_window(*w);
  return {p.x + c.left, p.y + c.top};
}

BOOL set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  // Fills in the current values for parts that stay, so the WM_WINDOWPOSCHANGING handler sees a
  // full placement.
  if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
  if (flags & SWP_NOSIZE) pos.cx = width(w->rect), pos.cy = height(w->rect);
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The handler may have destroyed the window. From here on pos counts, not the arguments, because
  // the handler may have edited its fields and flags.
  if (!(w = find_window(hwnd))) return FALSE;
  const RECT old = w->rect;
  // Moves with the old size first; the sizing step below then keeps the new corner and replaces
  // only right and bottom.
  if (!(pos.flags & SWP_NOMOVE)) w->rect = {pos.x, pos.y, pos.x + width(old), pos.y + height(old)};
  if (!(pos.flags & SWP_NOSIZE))
    w->rect = {w->rect.left, w->rect.top, w->rect.left + std::max(pos.cx, 0), w->rect.top + std::max(pos.cy, 0)};
  if (!(pos.flags & SWP_NOZORDER)) reorder(hwnd, pos.hwndInsertAfter);
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // Compared with the old rectangle and not with the flags: a request for the same size does not
  // invalidate.
  const bool sized = width(old) != width(w->rect) || height(old) != height(w->rect);
  const bool moved = old.left != w->rect.left || old.top != w->rect.top;
  if (!(pos.flags & SWP_NOREDRAW)) {
    if (!was_visible && (w->style & WS_VISIBLE)) {
      // A window that becomes visible needs its whole tree painted; one that was merely resized
      // invalidates itself.
      invalidate_tree(hwnd, true);
    } else if (sized) {
      invalidate_all(*w, true);
    }
  }
  if (pos.flags & SWP_FRAMECHANGED) w->frame_dirty = true;
  // Comes after the style change, so a top-level window shown by this very call is activated too.
  if (!w->parent && (w->style & WS_VISIBLE) && !(pos.flags & SWP_NOACTIVATE)) activate(hwnd);
  // Tells the WM_WINDOWPOSCHANGED handler what really changed: a move to the current position is
  // reported with SWP_NOMOVE.
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  pos.x = w->rect.left, pos.y = w->rect.top, pos.cx = width(w->rect), pos.cy = height(w->rect);
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// Keeps z-order and activation; without repaint, set_window_pos skips its invalidation.
BOOL move_window(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return set_window_pos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  VPLAT_FAIL_POINT("GetWindowRect", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w || !rect) return FALSE;
  POINT o{0, 0};
  // A top-level rect is already in screen coordinates; a child's needs its parent's client origin
  // added.
  if (w->parent) o = client_origin(w->parent);
  *rect = {w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  VPLAT_FAIL_POINT("GetClientRect", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w || !rect) return FALSE;
  // Only the size matters here, since client coordinates start at (0, 0).
  const RECT c = client_in_window(*w);
  *rect = {0, 0, width(c), height(c)};
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from && !get_window(from)) || (to && !get_window(to))) return 0;
  const HWND desk = GetDesktopWindow();
  // Null and the desktop both stand for the screen, with origin (0, 0).
  const POINT a = from && from != desk ? client_origin(from) : POINT{0, 0};
  const POINT b = to && to != desk ? client_origin(to) : POINT{0, 0};
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The offset is packed with dx in the low word and dy in the high word. From origin (100, 50) to
  // (30, 20) it is dx = 70, dy = 30. Zero is ambiguous: it means a bad handle or two equal
  // origins.
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  VPLAT_FAIL_POINT("ScreenToClient", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!get_window(hwnd) || !point) return FALSE;
  MapWindowPoints(nullptr, hwnd, point, 1);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  VPLAT_FAIL_POINT("ClientToScreen", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!get_window(hwnd) || !point) return FALSE;
  MapWindowPoints(hwnd, nullptr, point, 1);
  return TRUE;
}

// Takes a point in the parent's client coordinates and looks at direct children only. A point
// outside the client area gives null; one that hits no eligible child gives the parent itself.
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  auto p = get_window(parent);
  if (!p) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!inside(client, point)) return nullptr;
  for (HWND c : std::vector<HWND>(p->children)) {
    auto w = find_window(c);
    if (!w) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (w->ex_style & WS_EX_TRANSPARENT)) continue;
    // Children are tried from the top of the z-order, so the first hit is the uppermost. The point
    // needs no mapping, as child rects use the parent's client coordinates.
    if (inside(w->rect, point)) return c;
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

// Callers inside the module, such as ShowWindow, use set_window_pos directly and so do not pass
// this fail point.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  VPLAT_FAIL_POINT("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return set_window_pos(hwnd, insert_after, x, y, cx, cy, flags);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  VPLAT_FAIL_POINT("MoveWindow", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return move_window(hwnd, x, y, width, height, repaint);
}

}  // extern "C"
