// Window state: showing and hiding, enabling and disabling, activation and
// the keyboard focus, in the order the platform sends their messages.
#include "user/window.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

bool show_activates(int command) {
  return command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE;
}

}  // namespace

void activate(HWND hwnd) {
  ThreadState& ts = thread_state();
  const HWND old = ts.active;
  if (old == hwnd) return;
  ts.active = hwnd;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd) && ts.active == hwnd) {
    bring_to_top(hwnd);
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  // The focus lives in the active window, or nowhere.
  if (ts.active == hwnd && ts.focus && !within(hwnd, ts.focus)) SetFocus(nullptr);
}

bool visible_chain(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return false;
  for (; w; w = find_window(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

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

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  if (show == static_cast<bool>(was)) {
    if (show && !w->parent && show_activates(command)) activate(hwnd);
    return was;
  }
  SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!(w = find_window(hwnd))) return was;
  if (show) {
    const bool activating = !w->parent && show_activates(command);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (activating ? 0 : SWP_NOACTIVATE));
    return was;
  }
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ThreadState& ts = thread_state_of(w->thread);
  // A hidden window gives the focus to its parent, and activation to its owner.
  if (within(hwnd, ts.focus) && w->parent) SetFocus(w->parent);
  if (!w->parent && ts.active == hwnd) activate(w->owner && IsWindowEnabled(w->owner) ? w->owner : nullptr);
  return was;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return visible_chain(hwnd) ? TRUE : FALSE; }

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (static_cast<bool>(enable) != static_cast<bool>(was_disabled)) return was_disabled;
  if (!enable) {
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
  for (auto p = w; p; p = find_window(p->parent))
    if (p->style & WS_DISABLED) return nullptr;
  if (hwnd == before) return before;
  const HWND top = root_of(hwnd);
  if (top != ts.active) {
    activate(top);
    if (ts.active != top || !IsWindow(hwnd)) return nullptr;
  }
  const HWND old = ts.focus;
  if (old == hwnd) return before;
  ts.focus = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (ts.focus == hwnd && IsWindow(hwnd)) {
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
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
  activate(hwnd ? root_of(hwnd) : nullptr);
  return old;
}

HWND WINAPI GetActiveWindow() {
  const HWND a = thread_state().active;
  return IsWindow(a) ? a : nullptr;
}

}  // extern "C"
