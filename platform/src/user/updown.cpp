// The up-down control ("msctls_updown32"): two arrows that step a position
// within a range, optionally shown in a buddy window's text
// (UDS_SETBUDDYINT), placed beside the buddy (UDS_ALIGNRIGHT,
// UDS_ALIGNLEFT) and stepped by the buddy's Up and Down keys
// (UDS_ARROWKEYS).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "user/controls.h"
#include "user/draw.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// Each buddy whose keys step an up-down control, with that control: kept
// by the control itself, as the platform's subclassing keeps its links, so
// that no failed call of the application's leaves a buddy half linked.
std::map<HWND, HWND>& buddies() {
  static std::map<HWND, HWND> links;
  return links;
}

HWND updown_of(HWND buddy) {
  std::lock_guard g(table_lock());
  auto it = buddies().find(buddy);
  return it == buddies().end() ? nullptr : it->second;
}

struct UpDownState : ControlData {
  // The platform's first range runs from 100 down to 0.
  int min = 100;
  int max = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  WNDPROC buddy_proc = nullptr;  // the buddy's procedure before the arrow keys
  enum class Press { kNone, kUp, kDown } press = Press::kNone;
  bool key = false;
};

UpDownState& state(HWND updown) { return control_data<UpDownState>(updown); }

bool horizontal(HWND updown) { return (style_of(updown) & UDS_HORZ) != 0; }

bool is_edit(HWND hwnd) {
  auto w = find_window(hwnd);
  return w && w->cls && w->cls->proc == edit_proc;
}

std::u16string format(const UpDownState& s, int v, bool thousands) {
  if (s.base == 16) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v) & 0xFFFFu);
    return vplat::from_utf8(buf);
  }
  const std::string digits = std::to_string(std::abs(static_cast<long long>(v)));
  std::string out;
  if (v < 0) out.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return vplat::from_utf8(out);
}

// The buddy's text as a number of the control's base, separators left out.
std::optional<int> parse(const UpDownState& s, std::u16string_view t) {
  std::string a;
  for (char16_t c : t)
    if (c != u',' && c != u' ') a.push_back(static_cast<char>(c < 0x80 ? c : '?'));
  if (a.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(a.c_str(), &end, s.base == 16 ? 16 : 10);
  if (*end) return std::nullopt;
  return static_cast<int>(v);
}

bool in_range(const UpDownState& s, int v) { return v >= std::min(s.min, s.max) && v <= std::max(s.min, s.max); }

void show_in_buddy(HWND updown, const UpDownState& s) {
  if (!(style_of(updown) & UDS_SETBUDDYINT) || !IsWindow(s.buddy)) return;
  const std::u16string t = format(s, s.pos, !(style_of(updown) & UDS_NOTHOUSANDS));
  WCHAR now[64] = {};
  GetWindowTextW(s.buddy, now, 64);
  if (t != now) SetWindowTextW(s.buddy, t.c_str());
}

// The position the buddy's text gives, when it is a number within the range.
std::optional<int> from_buddy(HWND updown, const UpDownState& s) {
  if (!(style_of(updown) & UDS_SETBUDDYINT) || !IsWindow(s.buddy)) return std::nullopt;
  WCHAR t[64] = {};
  GetWindowTextW(s.buddy, t, 64);
  auto v = parse(s, t);
  return v && in_range(s, *v) ? v : std::nullopt;
}

// One step of the arrows: asked of the parent (UDN_DELTAPOS), shown in the
// buddy, then told in WM_VSCROLL whatever came of it.
void step(HWND updown, UpDownState& s, bool up) {
  if (auto v = from_buddy(updown, s)) s.pos = *v;
  // The up arrow goes towards the maximum, whichever way the range runs.
  const int delta = (up ? 1 : -1) * (s.max < s.min ? -1 : 1);
  NMUPDOWN nm{};
  nm.iPos = s.pos;
  nm.iDelta = delta;
  if (!notify_parent(updown, UDN_DELTAPOS, nm.hdr) && IsWindow(updown)) {
    const int lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    int next = s.pos + nm.iDelta;
    if (next < lo || next > hi) {
      if (style_of(updown) & UDS_WRAP) next = next < lo ? hi : lo;
      else next = std::clamp(next, lo, hi);
    }
    if (next != s.pos) {
      s.pos = next;
      show_in_buddy(updown, s);
    }
  }
  auto w = find_window(updown);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, horizontal(updown) ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(updown));
}

void end_scroll(HWND updown) {
  auto w = find_window(updown);
  if (w && w->parent)
    SendMessageW(w->parent, horizontal(updown) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                 reinterpret_cast<LPARAM>(updown));
}

// The buddy's Up and Down keys step the control.
LRESULT CALLBACK buddy_proc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND updown = updown_of(buddy);
  if (!IsWindow(updown)) return 0;
  UpDownState& s = state(updown);
  const WNDPROC next = s.buddy_proc;
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_UP || wParam == VK_DOWN) && enabled(updown)) {
    if (message == WM_KEYDOWN) {
      s.key = true;
      step(updown, s, wParam == VK_UP);
    } else if (s.key) {
      s.key = false;
      end_scroll(updown);
    }
    return 0;
  }
  return CallWindowProcW(next, buddy, message, wParam, lParam);
}

// The buddy's procedure is swapped by the window manager's own hand.
void release_buddy(UpDownState& s) {
  if (!s.buddy_proc) return;
  std::lock_guard g(table_lock());
  if (auto b = find_window(s.buddy); b && b->proc == &buddy_proc) b->proc = s.buddy_proc;
  buddies().erase(s.buddy);
  s.buddy_proc = nullptr;
}

HWND set_buddy(HWND updown, UpDownState& s, HWND buddy) {
  const HWND before = s.buddy;
  release_buddy(s);
  s.buddy = IsWindow(buddy) ? buddy : nullptr;
  if (!s.buddy) return before;
  const DWORD style = style_of(updown);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // Beside the buddy, as high as it; the buddy gives up the room.
    RECT b, u;
    GetWindowRect(s.buddy, &b);
    GetWindowRect(updown, &u);
    POINT at{b.left, b.top};
    ScreenToClient(GetParent(updown), &at);
    const int uw = width(u) > 0 ? width(u) : GetSystemMetrics(SM_CXVSCROLL);
    const int bw = std::max(0, width(b) - uw);
    if (style & UDS_ALIGNRIGHT) {
      move_window(s.buddy, at.x, at.y, bw, height(b), TRUE);
      move_window(updown, at.x + bw, at.y, uw, height(b), TRUE);
    } else {
      move_window(s.buddy, at.x + uw, at.y, bw, height(b), TRUE);
      move_window(updown, at.x, at.y, uw, height(b), TRUE);
    }
  }
  if (style & UDS_ARROWKEYS) {
    std::lock_guard g(table_lock());
    if (auto b = find_window(s.buddy); b && b->proc != &buddy_proc) {
      buddies()[s.buddy] = updown;
      s.buddy_proc = b->proc;
      b->proc = &buddy_proc;
    }
  }
  return before;
}

// The window made just before the control: the one above it among its siblings.
HWND previous_sibling(HWND hwnd) {
  auto w = find_window(hwnd);
  auto p = w ? find_window(w->parent) : nullptr;
  if (!p) return nullptr;
  const auto& list = p->children;
  auto at = std::find(list.begin(), list.end(), hwnd);
  return at == list.begin() || at == list.end() ? nullptr : *(at - 1);
}

RECT half(HWND updown, bool up) {
  RECT c;
  GetClientRect(updown, &c);
  if (horizontal(updown)) return up ? RECT{c.right / 2, 0, c.right, c.bottom} : RECT{0, 0, c.right / 2, c.bottom};
  return up ? RECT{0, 0, c.right, c.bottom / 2} : RECT{0, c.bottom / 2, c.right, c.bottom};
}

void paint(HWND updown, const UpDownState& s) {
  PaintScope paint(updown);
  const COLORREF ink = draw::sys(enabled(updown) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (bool up : {true, false}) {
    RECT r = half(updown, up);
    draw::button_face(paint.dc(), r, s.press == (up ? UpDownState::Press::kUp : UpDownState::Press::kDown));
    const draw::Arrow way = horizontal(updown) ? (up ? draw::Arrow::kRight : draw::Arrow::kLeft)
                                               : (up ? draw::Arrow::kUp : draw::Arrow::kDown);
    draw::arrow(paint.dc(), r, way, ink);
  }
}

}  // namespace

LRESULT CALLBACK updown_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  UpDownState& s = state(hwnd);
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  if (LRESULT r; common_control_message(hwnd, message, lParam, r)) return r;
  switch (message) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) set_buddy(hwnd, s, previous_sibling(hwnd));
      return 0;
    case WM_DESTROY:
      release_buddy(s);
      return 0;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const bool up = contains(half(hwnd, true), point_of(lParam));
      // Clicking the arrows of an edit box's control puts the focus in the box.
      if (is_edit(s.buddy) && GetFocus() != s.buddy) SetFocus(s.buddy);
      if (!IsWindow(hwnd)) return 0;
      s.press = up ? UpDownState::Press::kUp : UpDownState::Press::kDown;
      InvalidateRect(hwnd, nullptr, TRUE);
      step(hwnd, s, up);
      return 0;
    }
    case WM_LBUTTONUP:
      if (s.press == UpDownState::Press::kNone) return 0;
      s.press = UpDownState::Press::kNone;
      InvalidateRect(hwnd, nullptr, TRUE);
      end_scroll(hwnd);
      return 0;
    case UDM_SETRANGE:
      s.max = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      s.min = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(s.max), static_cast<WORD>(s.min));
    case UDM_SETRANGE32:
      s.min = static_cast<int>(wParam);
      s.max = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = s.pos;
      const int v = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))) : static_cast<int>(lParam);
      s.pos = std::clamp(v, std::min(s.min, s.max), std::max(s.min, s.max));
      show_in_buddy(hwnd, s);
      return message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      if (w->style & UDS_SETBUDDYINT) {
        if (auto v = from_buddy(hwnd, s)) s.pos = *v;
        else error = true;
      }
      if (message == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
        return s.pos;
      }
      return MAKELONG(static_cast<WORD>(s.pos), error ? 1 : 0);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(set_buddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s.buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      const int old = s.base;
      s.base = static_cast<int>(wParam);
      show_in_buddy(hwnd, s);
      return old;
    }
    case UDM_GETBASE:
      return s.base;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
