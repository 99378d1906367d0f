// The track bar ("msctls_trackbar32"): a thumb on a channel between a
// minimum and a maximum, moved by the keys, by clicks beside the thumb
// (a page) and by dragging it; ticks with TBS_AUTOTICKS; the parent may
// draw parts of it through NM_CUSTOMDRAW.
#include <algorithm>

#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

// Keeps a whole-number position inside a range, draws it as a thumb on a channel and lets keys and
// mouse change it. trackbar_proc receives the messages and works on the TrackState of the window.
// place_of turns a position into pixels and pos_at turns pixels back, both from the same layout,
// so painting, hit tests and dragging agree. Moves by the user go through move, which clamps,
// repaints and tells the parent with a scroll message; TBM_SETPOS only stores and repaints. Range
// messages must end in range_changed, which brings the position and the default page back into
// line.
constexpr int kThumbWidth = 11;
constexpr int kThumbLength = 21;
constexpr int kTickLength = 4;

struct TrackState : ControlData {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  bool page_set = false;  // a fifth of the range until the program sets one
  int line = 1;
  int tic_freq = 1;
  bool dragging = false;
  // Distance along the channel from the thumb's middle to the pointer at the press, kept so that
  // the thumb does not jump under the pointer.
  int grab = 0;
  // Set by a press on the thumb or beside it, so that the release sends TB_ENDTRACK in both cases.
  bool pressed = false;
  // A moving key went down; its release owes the parent a TB_ENDTRACK.
  bool key = false;
  bool focused = false;
};

TrackState& state(HWND bar) { return control_data<TrackState>(bar); }

bool vertical(HWND bar) { return (style_of(bar) & TBS_VERT) != 0; }

// The channel the thumb's middle runs along, across the control.
struct Layout {
  int from = 0, to = 0;  // along
  int middle = 0;        // across
};

// Works in "along" and "across" so that one calculation serves both directions. In a horizontal
// bar 200 wide, from is 5 + 2 = 7 and to is 200 - 5 - 3 = 192, which keeps the whole thumb inside
// the client area at both ends.
Layout layout(HWND bar) {
  RECT c;
  GetClientRect(bar, &c);
  const int along = vertical(bar) ? height(c) : width(c);
  const int across = vertical(bar) ? width(c) : height(c);
  Layout l;
  l.from = kThumbWidth / 2 + 2;
  // In a bar too short for the thumb both ends coincide; pos_at tests for that before it divides.
  l.to = std::max(l.from, along - kThumbWidth / 2 - 3);
  const DWORD style = style_of(bar);
  // Ticks below (or right) leave the channel above them; TBS_TOP turns it round.
  l.middle = (style & TBS_BOTH) ? across / 2 : (style & TBS_TOP) ? across - kThumbLength / 2 - 2 : kThumbLength / 2 + 2;
  // A very thin control would put the middle outside itself; the inner max keeps the limit at 0
  // when there is no extent at all.
  l.middle = std::min(l.middle, std::max(0, across - 1));
  return l;
}

// Linear, rounded towards from: with the range 0 to 100 and the channel 7 to 192, position 25
// gives 7 + 25 * 185 / 100 = 53. The product is taken in long long because a wide range times the
// pixels can exceed an int. An empty or reversed range puts the thumb at the start.
int place_of(HWND bar, const TrackState& s, int pos) {
  const Layout l = layout(bar);
  if (s.max <= s.min) return l.from;
  return l.from + static_cast<int>(static_cast<long long>(pos - s.min) * (l.to - l.from) / (s.max - s.min));
}

// The inverse of place_of. Adding half the travel rounds to the nearest position: pixel 53 gives
// (46 * 100 + 92) / 185 = 25, where plain division would give 24 and a thumb merely held would
// slip back. Pixels beyond the channel count as its ends.
int pos_at(HWND bar, const TrackState& s, int along) {
  const Layout l = layout(bar);
  if (l.to <= l.from) return s.min;
  const int at = std::clamp(along, l.from, l.to);
  return s.min + static_cast<int>((static_cast<long long>(at - l.from) * (s.max - s.min) + (l.to - l.from) / 2) / (l.to - l.from));
}

RECT thumb_rect(HWND bar, const TrackState& s) {
  const Layout l = layout(bar);
  const int p = place_of(bar, s, s.pos);
  // The far sides are the near sides plus the full size, because halving the odd sizes loses a
  // pixel: at 53 the thumb spans 48 to 59, which is 11 wide.
  const RECT r{p - kThumbWidth / 2, l.middle - kThumbLength / 2, p - kThumbWidth / 2 + kThumbWidth,
               l.middle - kThumbLength / 2 + kThumbLength};
  // Built as if horizontal; a vertical bar swaps the axes.
  return vertical(bar) ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

RECT channel_rect(HWND bar) {
  const Layout l = layout(bar);
  // The right side of a RECT is exclusive, so the + 1 takes in the last pixel the thumb's middle
  // can reach.
  const RECT r{l.from, l.middle - 2, l.to + 1, l.middle + 2};
  return vertical(bar) ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

// The scroll message carries the code in the low word and the position in the high word, so just
// the low 16 bits of a position arrive; a parent with a wider range has to ask with TBM_GETPOS.
void tell(HWND bar, WORD code, int pos = 0) {
  auto w = find_window(bar);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, vertical(bar) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(bar));
}

// A move by the user: told when the thumb moved.
void move(HWND bar, TrackState& s, int to, WORD code) {
  to = std::clamp(to, s.min, s.max);
  // A key or click at the end of the range changes nothing and so sends nothing.
  if (to == s.pos) return;
  // Stored before the parent is told, so a TBM_GETPOS from its handler already reads the new
  // value.
  s.pos = to;
  InvalidateRect(bar, nullptr, TRUE);
  // Only the two thumb codes carry a position; for lines, pages and ends the parent gets 0.
  tell(bar, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? to : 0);
}

void range_changed(HWND bar, TrackState& s) {
  // At least 1, or a short range such as 0 to 3 would give 3 / 5 = 0 and paging would stand still.
  if (!s.page_set) s.page = std::max(1, (s.max - s.min) / 5);
  // Setting the ends one at a time can leave min above max for a while; the inner max keeps the
  // clamp's bounds in order, and the position then rests at min.
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
  InvalidateRect(bar, nullptr, TRUE);
}

// Counts what draw_ticks draws, so the two loops must stay alike. The range 0 to 100 with a
// frequency of 10 has 9 inner ticks and the 2 ends, 11 in all; the strict comparison with max
// keeps the last end from counting twice.
int tick_count(HWND bar, const TrackState& s) {
  if (style_of(bar) & TBS_NOTICKS) return 0;
  int inner = 0;
  if ((style_of(bar) & TBS_AUTOTICKS) && s.tic_freq > 0)
    for (int p = s.min + s.tic_freq; p < s.max; p += s.tic_freq) ++inner;
  return inner + 2;
}

void draw_ticks(HDC dc, HWND bar, const TrackState& s) {
  const DWORD style = style_of(bar);
  const Layout l = layout(bar);
  std::vector<int> ticks{s.min, s.max};
  if ((style & TBS_AUTOTICKS) && s.tic_freq > 0)
    for (int p = s.min + s.tic_freq; p < s.max; p += s.tic_freq) ticks.push_back(p);
  // Before means above or left of the thumb, after means below or right; TBS_BOTH turns both on.
  const bool before = (style & TBS_BOTH) || (style & TBS_TOP);
  const bool after = (style & TBS_BOTH) || !(style & TBS_TOP);
  for (int p : ticks) {
    const int x = place_of(bar, s, p);
    for (int side : {-1, 1}) {
      if ((side < 0 && !before) || (side > 0 && !after)) continue;
      // Leaves one row free beside the thumb: with the middle at 12 the thumb covers rows 2 to 22
      // and the tick runs from 24 to 27.
      const int y0 = l.middle + side * (kThumbLength / 2 + 2);
      const int y1 = y0 + side * (kTickLength - 1);
      if (vertical(bar)) draw::line(dc, y0, x, y1, x, draw::sys(COLOR_BTNTEXT));
      else draw::line(dc, x, y0, x, y1, draw::sys(COLOR_BTNTEXT));
    }
  }
}

// The parent's part in the painting (NM_CUSTOMDRAW): told of each stage
// with the DC, and of each part when it asked for the items.
class CustomDraw {
 public:
  CustomDraw(HWND bar, HDC dc, UINT state) : bar_(bar), dc_(dc), state_(state) {}

  // Returns the parent's answer, a set of CDRF_ bits that decides what is drawn and which stages
  // follow.
  LRESULT tell(DWORD stage, const RECT& rc, DWORD_PTR part = 0, UINT extra_state = 0) {
    NMCUSTOMDRAW nm{};
    nm.dwDrawStage = stage;
    nm.hdc = dc_;
    nm.rc = rc;
    nm.dwItemSpec = part;
    nm.uItemState = state_ | extra_state;
    return notify_parent(bar_, NM_CUSTOMDRAW, nm.hdr);
  }

  // A part drawn by `draw_part` unless the parent draws it itself.
  template <typename F>
  void part(LRESULT wants, DWORD_PTR which, const RECT& rc, UINT extra_state, F draw_part) {
    // A parent that did not ask for items counts as answering 0, so the part is drawn and no later
    // stage is sent for it.
    const LRESULT item = (wants & CDRF_NOTIFYITEMDRAW) ? tell(CDDS_ITEMPREPAINT, rc, which, extra_state) : 0;
    if (!(item & CDRF_SKIPDEFAULT)) draw_part();
    if (item & CDRF_NOTIFYPOSTPAINT) tell(CDDS_ITEMPOSTPAINT, rc, which, extra_state);
  }

 private:
  HWND bar_;
  HDC dc_;
  UINT state_;
};

void paint(HWND bar, const TrackState& s) {
  PaintScope paint(bar);
  HDC dc = paint.dc();
  CustomDraw parent(bar, dc, (s.focused ? CDIS_FOCUS : 0) | (enabled(bar) ? 0 : CDIS_DISABLED));
  // This one answer governs the whole painting: whether anything is drawn here, whether the parts
  // are announced and whether the end is.
  const LRESULT wants = parent.tell(CDDS_PREPAINT, paint.client());
  // Skipping covers the background and the focus mark too, but the closing CDDS_POSTPAINT still
  // goes out if it was asked for.
  if (!(wants & CDRF_SKIPDEFAULT)) {
    draw::fill(dc, paint.client(), draw::sys(COLOR_BTNFACE));
    parent.part(wants, TBCD_CHANNEL, channel_rect(bar), 0, [&] {
      RECT channel = channel_rect(bar);
      draw::sunken(dc, channel);
      draw::fill(dc, channel, draw::sys(COLOR_WINDOW));
    });
    const DWORD style = style_of(bar);
    if (!(style & TBS_NOTICKS)) parent.part(wants, TBCD_TICS, paint.client(), 0, [&] { draw_ticks(dc, bar, s); });
    // Comes after the channel and the ticks because the thumb lies over them.
    parent.part(wants, TBCD_THUMB, thumb_rect(bar, s), s.dragging ? CDIS_SELECTED : 0, [&] {
      RECT thumb = thumb_rect(bar, s);
      draw::button_face(dc, thumb, s.dragging);
    });
    if (s.focused) draw::focus_mark(dc, paint.client());
  }
  if (wants & CDRF_NOTIFYPOSTPAINT) parent.tell(CDDS_POSTPAINT, paint.client());
}

// Marks the key even when the thumb is already at its end and move stays silent, so the release
// still sends TB_ENDTRACK. Left and up both lower the position, in either direction of the bar,
// which puts the minimum at the left or top.
void key_down(HWND bar, TrackState& s, UINT vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      s.key = true;
      return move(bar, s, s.pos - s.line, TB_LINEUP);
    case VK_RIGHT:
    case VK_DOWN:
      s.key = true;
      return move(bar, s, s.pos + s.line, TB_LINEDOWN);
    case VK_PRIOR:
      s.key = true;
      return move(bar, s, s.pos - s.page, TB_PAGEUP);
    case VK_NEXT:
      s.key = true;
      return move(bar, s, s.pos + s.page, TB_PAGEDOWN);
    case VK_HOME:
      s.key = true;
      return move(bar, s, s.min, TB_TOP);
    case VK_END:
      s.key = true;
      return move(bar, s, s.max, TB_BOTTOM);
  }
}

}  // namespace

LRESULT CALLBACK trackbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  TrackState& s = state(hwnd);
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  if (LRESULT r; common_control_message(hwnd, message, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const POINT p = point_of(lParam);
      const RECT thumb = thumb_rect(hwnd, s);
      s.pressed = true;
      const int along = vertical(hwnd) ? p.y : p.x;
      // Recovers the thumb's middle from its rectangle, the same point that place_of gave.
      const int at = vertical(hwnd) ? thumb.top + kThumbWidth / 2 : thumb.left + kThumbWidth / 2;
      if (contains(thumb, p)) {
        s.dragging = true;
        // With the middle at 53, a press at 56 stores 3; moving the pointer to 76 then asks pos_at
        // for 73.
        s.grab = along - at;
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (along < at) {
        move(hwnd, s, s.pos - s.page, TB_PAGEUP);
      } else {
        move(hwnd, s, s.pos + s.page, TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging) {
        const POINT p = point_of(lParam);
        move(hwnd, s, pos_at(hwnd, s, (vertical(hwnd) ? p.y : p.x) - s.grab), TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
      // The press was not made here, so there is no tracking to end.
      if (!s.pressed) return 0;
      s.pressed = false;
      if (s.dragging) {
        s.dragging = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Sent directly and not through move, so the final position is reported even if the thumb
        // never left its place; TB_ENDTRACK follows it.
        tell(hwnd, TB_THUMBPOSITION, s.pos);
      }
      tell(hwnd, TB_ENDTRACK);
      return 0;
    case WM_KEYDOWN:
      key_down(hwnd, s, static_cast<UINT>(wParam));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_KEYUP:
      if (s.key) {
        s.key = false;
        tell(hwnd, TB_ENDTRACK);
      }
      return 0;
    case TBM_GETPOS:
      return s.pos;
    case TBM_SETPOS:
      s.pos = std::clamp(static_cast<int>(lParam), s.min, std::max(s.min, s.max));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETRANGEMIN:
      return s.min;
    case TBM_GETRANGEMAX:
      return s.max;
    case TBM_SETRANGE:
      // Both ends travel in one lParam as 16-bit halves. The cast to SHORT restores the sign, so
      // 0xFFF6 becomes -10; ends beyond 16 bits need the two separate messages.
      s.min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      s.max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      range_changed(hwnd, s);
      return 0;
    case TBM_SETRANGEMIN:
      s.min = static_cast<int>(lParam);
      range_changed(hwnd, s);
      return 0;
    case TBM_SETRANGEMAX:
      s.max = static_cast<int>(lParam);
      range_changed(hwnd, s);
      return 0;
    case TBM_SETTICFREQ:
      // Without TBS_AUTOTICKS the frequency is ignored. A value of 0 or less is stored, and leaves
      // just the two end ticks.
      if (w->style & TBS_AUTOTICKS) s.tic_freq = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETNUMTICS:
      return tick_count(hwnd, s);
    case TBM_SETPAGESIZE: {
      const int old = s.page;
      s.page = static_cast<int>(lParam);
      // From here on range_changed leaves the page alone.
      s.page_set = true;
      return old;
    }
    case TBM_GETPAGESIZE:
      return s.page;
    case TBM_SETLINESIZE: {
      const int old = s.line;
      s.line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE:
      return s.line;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = thumb_rect(hwnd, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = channel_rect(hwnd);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
