// Scroll bars: the "ScrollBar" control, the bars in a window's frame
// (WS_HSCROLL, WS_VSCROLL), and the calls that set and read both. A bar
// only tells its parent what the user did (WM_HSCROLL, WM_VSCROLL); the
// parent moves it.
#include <algorithm>

#include "user/controls.h"
#include "user/draw.h"
#include "vplat/fault.h"

namespace vplat::user {
namespace {

struct ScrollBarState : ControlData {
  // A control's range is empty at first.
  ScrollValues values;
  // The part under the button from press to release; kNone means no press is under way. It tells
  // WM_MOUSEMOVE whether to drag and WM_LBUTTONUP what to report.
  enum class Press { kNone, kUp, kDown, kPageUp, kPageDown, kThumb } press = Press::kNone;
  int grab = 0;  // the thumb's offset under the mouse while it is dragged
  // Set by a key that scrolls, so its release sends one SB_ENDSCROLL even after many repeats, and
  // other keys send none.
  bool key = false;
};

// Goes by the class's window procedure, not by the class name. The SB_CTL calls need this before
// they send SBM_ messages.
bool is_bar_control(HWND hwnd) {
  auto w = find_window(hwnd);
  return w && w->cls && w->cls->proc == scrollbar_proc;
}

// Anything but SB_HORZ maps to the vertical entry, so callers check `bar` first.
int bar_index(int bar) { return bar == SB_HORZ ? 0 : 1; }

// The highest position: the range less the page.
int top_pos(const ScrollValues& v) {
  // For a range of 0 to 100 and a page of 10, the highest position is 100 - 9 = 91, where the last
  // page just fits. With no page it is the maximum itself. The result never falls below the
  // minimum.
  const int span = v.page > 0 ? static_cast<int>(v.page) - 1 : 0;
  return std::max(v.min, v.max - span);
}

// top_pos is never below v.min, which std::clamp requires of its bounds.
void clamp(ScrollValues& v) { v.pos = std::clamp(v.pos, v.min, top_pos(v)); }

// Whether the range asks for a bar at all.
bool needed(const ScrollValues& v) {
  // A page as large as the range needs no bar: 0 to 9 holds 10 positions, so a page of 10 gives
  // false and a page of 9 gives true. The sum is done in 64 bits because the range may fill an
  // int.
  if (v.page > 0) return static_cast<long long>(v.max) - v.min + 1 > static_cast<long long>(v.page);
  return v.max > v.min;
}

// Applies the fields of `info` to `v`; false for a bad record.
bool apply(ScrollValues& v, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    // Checked before anything is stored, so a refused record leaves `v` unchanged. The difference
    // is taken in 64 bits; from -2147483648 to 0 is one too many.
    if (static_cast<long long>(info.nMax) - info.nMin > 0x7FFFFFFF) return false;
    v.min = info.nMin;
    v.max = info.nMax;
  }
  // The range is stored first because the page is limited by it: for 0 to 100, a page of 500
  // becomes 101. The position is clamped last, against the new range and page, even when the
  // record does not set it.
  if (info.fMask & SIF_PAGE) v.page = std::min<UINT>(info.nPage, static_cast<UINT>(std::max(0, v.max - v.min + 1)));
  if (info.fMask & SIF_POS) v.pos = info.nPos;
  clamp(v);
  return true;
}

// Writes only the fields the mask asks for; the caller's other fields stay as they were.
void read(const ScrollValues& v, SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) info.nMin = v.min, info.nMax = v.max;
  if (info.fMask & SIF_PAGE) info.nPage = v.page;
  if (info.fMask & SIF_POS) info.nPos = v.pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = v.track;
}

// A window's bar changed: it shows while its range needs it, and the
// frame is drawn again.
void window_bar_changed(HWND hwnd, int bar, bool disable_no_scroll, bool redraw) {
  auto w = find_window(hwnd);
  ScrollValues& v = w->bars[bar_index(bar)];
  const DWORD flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  const bool show = needed(v) || disable_no_scroll;
  // A bar that is kept visible without being needed is drawn disabled. The flag is worked out
  // afresh on each change, so a range that needs the bar enables it again.
  v.disabled = !needed(v);
  const bool shown = (w->style & flag) != 0;
  // Showing or hiding a bar changes the client area, so the frame is laid out again and the window
  // hears its new size. This happens even when the caller asked for no redraw.
  if (show != shown) {
    w->style = show ? w->style | flag : w->style & ~flag;
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read after the frame change, so it holds the new client size. The client origin is 0, 0,
    // which makes right and bottom the width and height.
    RECT c;
    GetClientRect(hwnd, &c);
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (redraw && show) {
    // Marks the frame for drawing; nothing is painted here.
    if ((w = find_window(hwnd))) w->frame_dirty = true;
  }
}

// Reports to the parent with the bar's handle in lParam, and does nothing without a parent. The
// message is sent, not posted, so the parent may already have changed the bar's values on return.
// The position is cut to 16 bits: 70000 arrives as 4464, while SIF_TRACKPOS reads the full drag
// position.
void tell(HWND bar, WORD code, int pos = 0) {
  const UINT message = (style_of(bar) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  auto w = find_window(bar);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(bar));
}

RECT client_of(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// The position under a point of the track while the thumb is dragged.
int pos_at(HWND bar, const ScrollBarState& s, POINT p) {
  const bool vertical = (style_of(bar) & SBS_VERT) != 0;
  const ScrollValues& v = s.values;
  const BarParts parts = bar_parts(client_of(bar), vertical, v.min, v.max, v.page, v.pos);
  const int thumb = vertical ? height(parts.thumb) : width(parts.thumb);
  const int start = vertical ? parts.track.top : parts.track.left;
  // The distance the thumb can travel. The start of the track and the grab offset are taken off
  // the mouse point, so the thumb does not jump to the pointer.
  const int room = (vertical ? height(parts.track) : width(parts.track)) - thumb;
  const int at = (vertical ? p.y : p.x) - s.grab - start;
  // With no room to move, the division below would be by zero.
  if (room <= 0) return v.min;
  const int span = top_pos(v) - v.min;
  // Scales pixels to positions and rounds to the nearest. With 90 pixels of room and positions 0
  // to 91, pixel 45 gives (45 * 91 + 45) / 90 = 46. A point beyond either end counts as that end.
  return v.min + static_cast<int>((static_cast<long long>(std::clamp(at, 0, room)) * span + room / 2) / room);
}

// Finds the part under the point and records it before telling the parent. The thumb is tested
// before the track because it lies inside it. A press on the thumb sends nothing yet; reports
// begin when the drag changes the position.
void press(HWND bar, ScrollBarState& s, POINT p) {
  const bool vertical = (style_of(bar) & SBS_VERT) != 0;
  const ScrollValues& v = s.values;
  const BarParts parts = bar_parts(client_of(bar), vertical, v.min, v.max, v.page, v.pos);
  using Press = ScrollBarState::Press;
  if (contains(parts.up, p)) {
    s.press = Press::kUp;
    tell(bar, SB_LINEUP);
  } else if (contains(parts.down, p)) {
    s.press = Press::kDown;
    tell(bar, SB_LINEDOWN);
  } else if (contains(parts.thumb, p)) {
    s.press = Press::kThumb;
    s.grab = vertical ? p.y - parts.thumb.top : p.x - parts.thumb.left;
    s.values.track = v.pos;
  } else if (contains(parts.track, p)) {
    const bool before = vertical ? p.y < parts.thumb.top : p.x < parts.thumb.left;
    s.press = before ? Press::kPageUp : Press::kPageDown;
    tell(bar, before ? SB_PAGEUP : SB_PAGEDOWN);
  }
}

void paint(HWND hwnd, const ScrollBarState& s) {
  PaintScope paint(hwnd);
  const ScrollValues& v = s.values;
  // During a drag the thumb is drawn at the tracked position, because `pos` stays put until the
  // parent sets it.
  draw_bar(paint.dc(), paint.client(), (style_of(hwnd) & SBS_VERT) != 0, v.min, v.max, v.page,
           s.press == ScrollBarState::Press::kThumb ? v.track : v.pos, enabled(hwnd) && !v.disabled);
}

}  // namespace

// The one place where a bar's geometry is worked out, for both drawing and hit testing, so the two
// agree. For a vertical bar 16 by 200, range 0 to 99, page 10 and position 45: buttons 16, track
// 168, thumb 168 * 10 / 100 = 16, offset (168 - 16) * 45 / 90 = 76. The thumb runs from 92 to 108.
BarParts bar_parts(const RECT& bar, bool vertical, int min_pos, int max_pos, UINT page, int pos) {
  BarParts p{};
  const int length = vertical ? height(bar) : width(bar);
  const int across = vertical ? width(bar) : height(bar);
  // On a short bar the two buttons share the length: at 20 pixels each takes 10 and no track is
  // left.
  const int button = std::min(across, length / 2);
  const int track = std::max(0, length - 2 * button);
  const long long range = static_cast<long long>(max_pos) - min_pos + 1;
  // Without a page the thumb is as long as the bar is thick.
  int thumb = across;
  if (page > 0 && range > 0) thumb = static_cast<int>(track * std::min<long long>(page, range) / range);
  // At least 8 pixels, so a huge range still leaves something to grab, but never longer than the
  // track.
  thumb = std::clamp(thumb, std::min(8, track), track);
  // The same highest position as top_pos, so the thumb touches the end of the track exactly there.
  const int top = page > 0 ? std::max(min_pos, max_pos - static_cast<int>(page) + 1) : max_pos;
  const long long span = static_cast<long long>(top) - min_pos;
  const int offset =
      span > 0 ? static_cast<int>((track - thumb) * (static_cast<long long>(std::clamp(pos, min_pos, top)) - min_pos) / span)
               : 0;
  auto along = [&](int from, int to) {
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
  };
  p.up = along(0, button);
  p.down = along(length - button, length);
  p.track = along(button, button + track);
  p.thumb = along(button + offset, button + offset + thumb);
  return p;
}

void draw_bar(HDC dc, const RECT& bar, bool vertical, int min_pos, int max_pos, UINT page, int pos, bool enabled) {
  const BarParts p = bar_parts(bar, vertical, min_pos, max_pos, page, pos);
  draw::fill(dc, p.track, draw::sys(COLOR_SCROLLBAR));
  const COLORREF ink = draw::sys(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (const auto& [r, way] : {std::pair{p.up, vertical ? draw::Arrow::kUp : draw::Arrow::kLeft},
                               std::pair{p.down, vertical ? draw::Arrow::kDown : draw::Arrow::kRight}}) {
    RECT face = r;
    draw::button_face(dc, face, false);
    draw::arrow(dc, face, way, ink);
  }
  // A disabled bar or one with an empty range shows no thumb, though bar_parts still gives it a
  // rectangle.
  if (enabled && max_pos > min_pos) {
    RECT thumb = p.thumb;
    draw::button_face(dc, thumb, false);
  }
}

// Frame bars lie just outside the client area, to its right and below it, so `dc` must reach
// beyond the client. When both are shown, the corner between them is filled with the button face
// colour.
void draw_window_bars(HWND hwnd, HDC dc, const RECT& client) {
  auto w = find_window(hwnd);
  if (!w) return;
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  const bool enabled = !(w->style & WS_DISABLED);
  if (w->style & WS_VSCROLL) {
    const ScrollValues& v = w->bars[1];
    draw_bar(dc, {client.right, client.top, client.right + cx, client.bottom}, true, v.min, v.max, v.page, v.pos,
             enabled && !v.disabled);
  }
  if (w->style & WS_HSCROLL) {
    const ScrollValues& v = w->bars[0];
    draw_bar(dc, {client.left, client.bottom, client.right, client.bottom + cy}, false, v.min, v.max, v.page, v.pos,
             enabled && !v.disabled);
  }
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    draw::fill(dc, {client.right, client.bottom, client.right + cx, client.bottom + cy}, draw::sys(COLOR_BTNFACE));
}

LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  ScrollBarState& s = control_data<ScrollBarState>(hwnd);
  // Messages that common_message answers never reach the switch.
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  using Press = ScrollBarState::Press;
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys to the bar; otherwise they would move the
      // focus.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
    // A quick second click arrives as a double click and must scroll like the first.
    case WM_LBUTTONDBLCLK:
      if (style_of(hwnd) & WS_TABSTOP) SetFocus(hwnd);
      press(hwnd, s, point_of(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (s.press == Press::kThumb) {
        const int pos = pos_at(hwnd, s, point_of(lParam));
        // Moves that stay on the same position are dropped, so the parent hears each change once.
        if (pos != s.values.track) {
          s.values.track = pos;
          InvalidateRect(hwnd, nullptr, TRUE);
          tell(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      const Press was = s.press;
      if (was == Press::kNone) return 0;
      // Cleared before the parent is told, so later painting uses `pos` again. If the parent does
      // not set the position, the thumb goes back to where the drag began.
      s.press = Press::kNone;
      // A drag ends with its final position first, then SB_ENDSCROLL; the other parts send just
      // the latter.
      if (was == Press::kThumb) tell(hwnd, SB_THUMBPOSITION, s.values.track);
      tell(hwnd, SB_ENDSCROLL);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          code = SB_LINEUP;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          code = SB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = SB_PAGEUP;
          break;
        case VK_NEXT:
          code = SB_PAGEDOWN;
          break;
        case VK_HOME:
          code = SB_TOP;
          break;
        case VK_END:
          code = SB_BOTTOM;
          break;
        default:
          return 0;
      }
      s.key = true;
      tell(hwnd, code);
      return 0;
    }
    case WM_KEYUP:
      if (s.key) {
        s.key = false;
        tell(hwnd, SB_ENDSCROLL);
      }
      return 0;
    case SBM_SETPOS: {
      const int old = s.values.pos;
      s.values.pos = static_cast<int>(wParam);
      // An out of range position is moved to the nearest valid one; the answer is the position
      // before the change.
      clamp(s.values);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS:
      return s.values.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      SCROLLINFO info{sizeof(info), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      const int old = s.values.pos;
      // A refused range leaves the values as they were and answers FALSE, not the old position.
      if (!apply(s.values, info)) return FALSE;
      if (message == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      // Either pointer may be null when the caller wants one end only.
      if (wParam) *reinterpret_cast<LPINT>(wParam) = s.values.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = s.values.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      const auto* info = reinterpret_cast<LPCSCROLLINFO>(lParam);
      if (!info || !apply(s.values, *info)) return 0;
      // The control is greyed only when the caller passes SIF_DISABLENOSCROLL and the range needs
      // no bar. A later call without that flag enables it again.
      s.values.disabled = (info->fMask & SIF_DISABLENOSCROLL) && !needed(s.values);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return s.values.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<LPSCROLLINFO>(lParam);
      if (!info) return FALSE;
      read(s.values, *info);
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  VPLAT_FAIL_POINT("SetScrollInfo", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  if (!w) return 0;
  // Two record sizes are accepted: the full one and the one without the final nTrackPos.
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bar == SB_CTL) {
    if (!is_bar_control(hwnd)) {
      SetLastError(ERROR_NO_SCROLLBARS);
      return 0;
    }
    // A control keeps its values in its own state, so the request goes through its window
    // procedure; `w->bars` holds just the frame's bars.
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  }
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ScrollValues& v = w->bars[bar_index(bar)];
  if (!apply(v, *info)) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return 0;
  }
  // Copied before the frame is updated, since the WM_SIZE sent there runs the window's own code,
  // which may set the bar again.
  const int pos = v.pos;
  window_bar_changed(hwnd, bar, (info->fMask & SIF_DISABLENOSCROLL) != 0, redraw != FALSE);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  VPLAT_FAIL_POINT("GetScrollInfo", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  if (!info || (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_CTL) {
    if (!is_bar_control(hwnd)) {
      SetLastError(ERROR_NO_SCROLLBARS);
      return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  }
  // The frame's values are read whether or not the bar is shown at the moment.
  read(w->bars[bar_index(bar)], *info);
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  VPLAT_FAIL_POINT("SetScrollPos", ERROR_INVALID_WINDOW_HANDLE, 0);
  // Read before the change, as SetScrollInfo returns the new position.
  const int old = GetScrollPos(hwnd, bar);
  SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
  VPLAT_FAIL_POINT("GetScrollPos", ERROR_INVALID_WINDOW_HANDLE, 0);
  SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, 0, 0};
  // A failed read also gives 0, so 0 alone does not mean the bar is at 0.
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw) {
  VPLAT_FAIL_POINT("SetScrollRange", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  // Checked here too because a control that refuses the range answers 0 without setting the last
  // error, which the test below relies on.
  if (static_cast<long long>(max_pos) - min_pos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return FALSE;
  }
  SCROLLINFO info{sizeof(info), SIF_RANGE, min_pos, max_pos, 0, 0, 0};
  // SetScrollInfo returns the position, and 0 is a valid one, so success is told by the last
  // error. It has to be cleared first, or an older error would count as a failure.
  SetLastError(0);
  SetScrollInfo(hwnd, bar, &info, redraw);
  return GetLastError() == 0;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT min_pos, LPINT max_pos) {
  VPLAT_FAIL_POINT("GetScrollRange", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  SCROLLINFO info{sizeof(info), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
  if (min_pos) *min_pos = info.nMin;
  if (max_pos) *max_pos = info.nMax;
  return TRUE;
}

// Changes visibility only; range, page and position stay. A later SetScrollInfo on a frame bar
// decides again by need and may undo this.
BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  VPLAT_FAIL_POINT("ShowScrollBar", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD flags = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) flags |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) flags |= WS_VSCROLL;
  if (!flags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD style = show ? w->style | flags : w->style & ~flags;
  // Nothing is laid out or redrawn when the bars are already as asked.
  if (style != w->style) {
    w->style = style;
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return TRUE;
}

}  // extern "C"
