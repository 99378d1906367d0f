// Window state: showing and hiding, enabling and disabling, activation and
// the keyboard focus, in the order the platform sends their messages; the
// mouse capture; the keyboard cues.
#include <optional>

#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// Keeps each thread's active window, focus and capture in its ThreadState, and updates them before
// sending the messages that report the change. Handlers run inside those sends and may move the
// same state or destroy windows, so activate and SetFocus check state and handles again before
// going on. SetFocus first activates the window's top-level ancestor; activate in turn calls
// SetFocus(nullptr) when the focus lies outside the new active window. ShowWindow and EnableWindow
// take focus and activation away from a window being hidden or disabled. Cue changes climb to the
// top-level window, then spread down its tree.
bool show_activates(int command) {
  return command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE;
}

// A change with a bit outside this set is ignored whole, even if its other flags are valid.
constexpr WORD kAllCues = UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE;

// The cues after a change (UIS_SET or UIS_CLEAR of the flags in the high
// word); nullopt for a change the platform ignores.
std::optional<WORD> cues_after(WORD state, WPARAM wParam) {
  const WORD action = LOWORD(wParam), flags = HIWORD(wParam);
  if (flags & ~kAllCues) return std::nullopt;
  // The two HIDE bits are set while a cue is hidden, so UIS_SET hides and UIS_CLEAR shows.
  if (action == UIS_SET) return static_cast<WORD>(state | flags);
  if (action == UIS_CLEAR) return static_cast<WORD>(state & ~flags);
  return std::nullopt;
}

// UIS_INITIALIZE becomes a change by the last input: cues shown after the
// keyboard, hidden after anything else.
WPARAM resolved(WPARAM wParam) {
  if (LOWORD(wParam) != UIS_INITIALIZE) return wParam;
  // An empty high word stands for both HIDE flags, so a bare UIS_INITIALIZE after keyboard input
  // becomes UIS_CLEAR of focus and accelerator cues.
  const WORD flags = HIWORD(wParam) ? HIWORD(wParam) : static_cast<WORD>(UISF_HIDEFOCUS | UISF_HIDEACCEL);
  return MAKEWPARAM(thread_state().keyboard_input ? UIS_CLEAR : UIS_SET, flags);
}

}  // namespace

// The old window hears of its loss before the new one hears of its gain. ts.active already names
// hwnd during both, so a nested call for the same window returns at once.
void activate(HWND hwnd) {
  ThreadState& ts = thread_state();
  const HWND old = ts.active;
  if (old == hwnd) return;
  ts.active = hwnd;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // A handler of the old window may have activated another window or destroyed hwnd; hwnd then
  // gets no activation messages.
  if (hwnd && IsWindow(hwnd) && ts.active == hwnd) {
    bring_to_top(hwnd);
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  // The focus lives in the active window, or nowhere.
  if (ts.active == hwnd && ts.focus && !within(hwnd, ts.focus)) SetFocus(nullptr);
}

// Stores the new capture before telling the old holder, so GetCapture inside WM_CAPTURECHANGED
// already sees it. Capturing the same window again sends nothing.
HWND move_capture(HWND to) {
  ThreadState& ts = thread_state();
  const HWND old = IsWindow(ts.capture) ? ts.capture : nullptr;
  ts.capture = to;
  if (old && old != to) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(to));
  return old;
}

void route_to_capture(Msg& m) {
  if (m.message < WM_MOUSEMOVE || m.message > WM_RBUTTONUP || !m.hwnd) return;
  const HWND capture = thread_state().capture;
  if (!capture || capture == m.hwnd || !IsWindow(capture)) return;
  // The signed macros keep points left of or above the window negative. With client origins at x =
  // 100 for m.hwnd and x = 300 for the capture, x = 10 becomes 10 + 100 - 300 = -190.
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  MapWindowPoints(m.hwnd, capture, &p, 1);
  m.hwnd = capture;
  m.lParam = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LRESULT change_ui_state(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w || !cues_after(w->ui_state, resolved(wParam))) return 0;
  // A child passes the change up; the top-level window updates its whole
  // tree when its own cues change.
  if (w->parent) {
    // wParam climbs unresolved; the top-level window turns UIS_INITIALIZE into the set or clear it
    // sends down.
    SendMessageW(w->parent, WM_CHANGEUISTATE, wParam, lParam);
    return 0;
  }
  const WPARAM change = resolved(wParam);
  // A change that leaves the top-level cues as they were sends nothing, so repeats do not walk the
  // tree.
  if (cues_after(w->ui_state, change) != w->ui_state) SendMessageW(hwnd, WM_UPDATEUISTATE, change, 0);
  return 0;
}

LRESULT update_ui_state(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  const auto after = cues_after(w->ui_state, resolved(wParam));
  if (!after) return 0;
  w->ui_state = *after;
  // Loops over a copy, since a handler may create or destroy children meanwhile.
  for (HWND c : std::vector<HWND>(w->children)) SendMessageW(c, WM_UPDATEUISTATE, wParam, lParam);
  return 0;
}

// The first lookup is tested apart from the loop, so an unknown handle gives false and not the
// true of an empty walk.
bool visible_chain(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return false;
  for (; w; w = find_window(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// One disabled ancestor is enough for false, whereas IsWindowEnabled looks at the window's own bit
// alone.
bool enabled_chain(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return false;
  for (; w; w = find_window(w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

// Returns whether the window's own WS_VISIBLE bit was set before, not success. WM_SHOWWINDOW goes
// out while the bit is still unchanged; set_window_pos then flips it.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  if (show == static_cast<bool>(was)) {
    // Showing a top-level window that is already visible can still activate it.
    if (show && !w->parent && show_activates(command)) activate(hwnd);
    return was;
  }
  SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The handler may have destroyed the window, so it is looked up again.
  if (!(w = find_window(hwnd))) return was;
  if (show) {
    const bool activating = !w->parent && show_activates(command);
    // The activation itself happens in set_window_pos, when SWP_NOACTIVATE is left out.
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (activating ? 0 : SWP_NOACTIVATE));
    return was;
  }
  set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ThreadState& ts = thread_state_of(w->thread);
  // A hidden window gives the focus to its parent, and activation to its owner.
  if (within(hwnd, ts.focus) && w->parent) SetFocus(w->parent);
  // A disabled owner is passed over, which leaves no window active.
  if (!w->parent && ts.active == hwnd) activate(w->owner && IsWindowEnabled(w->owner) ? w->owner : nullptr);
  return was;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return visible_chain(hwnd) ? TRUE : FALSE; }

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // The flags have opposite senses, so unequal means nothing to do: enabling an enabled window
  // compares true with false and returns without a message.
  if (static_cast<bool>(enable) != static_cast<bool>(was_disabled)) return was_disabled;
  if (!enable) {
    // Sent before the bit is set, so the window can end its modes while still enabled.
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    w->style |= WS_DISABLED;
    // A disabled window cannot keep the focus.
    if (within(hwnd, thread_state_of(w->thread).focus)) SetFocus(nullptr);
  } else {
    w->style &= ~WS_DISABLED;
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  auto w = get_window(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns the focus from before the call, or null on refusal; null is also the answer when nothing
// had the focus.
HWND WINAPI SetFocus(HWND hwnd) {
  ThreadState& ts = thread_state();
  const HWND before = ts.focus;
  if (!hwnd) {
    ts.focus = nullptr;
    if (before && IsWindow(before)) SendMessageW(before, WM_KILLFOCUS, 0, 0);
    return before;
  }
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  if (w->thread != this_thread()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // A disabled window or ancestor refuses the focus before activation changes or a message is
  // sent.
  for (auto p = w; p; p = find_window(p->parent))
    if (p->style & WS_DISABLED) return nullptr;
  if (hwnd == before) return before;
  const HWND top = root_of(hwnd);
  if (top != ts.active) {
    activate(top);
    // Activation handlers may have activated something else or destroyed hwnd; give up then.
    if (ts.active != top || !IsWindow(hwnd)) return nullptr;
  }
  // Read again, because activation may have cleared the focus or a handler may already have set it
  // to hwnd. `before` still holds the value to return.
  const HWND old = ts.focus;
  if (old == hwnd) return before;
  ts.focus = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (ts.focus == hwnd && IsWindow(hwnd)) {
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    // Reported only if the WM_SETFOCUS handler left the focus here.
    if (ts.focus == hwnd) focus_moved(old, hwnd);
  }
  return before;
}

HWND WINAPI GetFocus() {
  const HWND f = thread_state().focus;
  return IsWindow(f) ? f : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  const HWND old = thread_state().active;
  if (hwnd && !get_window(hwnd)) return nullptr;
  // A child stands for its top-level window, as ts.active holds roots.
  activate(hwnd ? root_of(hwnd) : nullptr);
  return old;
}

HWND WINAPI GetActiveWindow() {
  const HWND a = thread_state().active;
  return IsWindow(a) ? a : nullptr;
}

HWND WINAPI SetCapture(HWND hwnd) {
  VPLAT_FAIL_POINT("SetCapture", ERROR_INVALID_WINDOW_HANDLE, nullptr);
  if (hwnd && !get_window(hwnd)) return nullptr;
  return move_capture(hwnd);
}

BOOL WINAPI ReleaseCapture() {
  VPLAT_FAIL_POINT("ReleaseCapture", ERROR_ACCESS_DENIED, FALSE);
  move_capture(nullptr);
  return TRUE;
}

HWND WINAPI GetCapture() {
  const HWND c = thread_state().capture;
  return IsWindow(c) ? c : nullptr;
}

}  // extern "C"
