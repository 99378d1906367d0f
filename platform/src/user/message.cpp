// Messages: sending, posting, the per-thread queue and how a loop takes
// from it (posted messages, then WM_PAINT, then due timers), the keys'
// character messages, and timers.
#include <algorithm>

#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

UINT_PTR next_timer_id = 0x7FE0;

bool is_mouse(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP; }
bool is_key(UINT message) { return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR; }

// The character a key makes, 0 for none.
WCHAR character_of(UINT key, bool shift) {
  switch (key) {
    case VK_RETURN:
      return u'\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_TAB:
      return u'\t';
    case VK_BACK:
      return 0x08;
    case VK_SPACE:
      return u' ';
  }
  if (key >= 'A' && key <= 'Z') return static_cast<WCHAR>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<WCHAR>(key);
  return 0;
}

// Which messages a take looks for: of a window and its descendants (null:
// any; kThreadOnly: those without a window), within a range (0, 0: any).
struct Filter {
  HWND hwnd = nullptr;
  UINT first = 0, last = 0;

  bool wants(const Msg& m) const {
    if (hwnd == kThreadOnly ? m.hwnd != nullptr : hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
  }
  static inline const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
};

// The next message of the thread that the filter wants, taken from the
// queue unless `keep`.
bool take_at(Msg& m, ULONGLONG now, const Filter& filter = {}, bool keep = false) {
  ThreadState& ts = thread_state();
  {
    std::lock_guard g(table_lock());
    for (auto it = ts.posted.begin(); it != ts.posted.end();) {
      // Messages of windows that are gone leave the queue unseen.
      if (it->hwnd && !IsWindow(it->hwnd)) {
        it = ts.posted.erase(it);
        continue;
      }
      Msg candidate = *it;
      route_to_capture(candidate);
      if (!filter.wants(candidate)) {
        ++it;
        continue;
      }
      m = candidate;
      if (!keep) ts.posted.erase(it);
      return true;
    }
  }
  if (HWND h = next_to_paint(this_thread())) {
    const Msg paint{h, WM_PAINT, 0, 0, static_cast<DWORD>(now), ts.cursor, 0};
    if (filter.wants(paint)) {
      m = paint;
      return true;
    }
  }
  std::lock_guard g(table_lock());
  Timer* next = nullptr;
  for (Timer& t : ts.timers) {
    const Msg tick{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), ts.cursor, 0};
    if (t.due <= now && filter.wants(tick) && (!next || t.due < next->due)) next = &t;
  }
  if (!next) return false;
  m = Msg{next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), static_cast<DWORD>(now), ts.cursor, 0};
  // The next period counts from now: a late timer fires once, not once per period missed.
  if (!keep) next->due = GetTickCount64() + next->elapse;
  return true;
}

// Sends the message to its window (a timer's procedure for WM_TIMER).
void dispatch(const Msg& m) {
  if (m.message == WM_TIMER && m.lParam) {
    reinterpret_cast<TIMERPROC>(m.lParam)(m.hwnd, WM_TIMER, m.wParam, GetTickCount());
    return;
  }
  if (!m.hwnd) return;  // a thread message has no window to go to
  if (is_mouse(m.message))
    SendMessageW(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, static_cast<WORD>(m.message)));
  SendMessageW(m.hwnd, m.message, m.wParam, m.lParam);
  if (m.message == WM_PAINT) {
    // A procedure that does not validate would be asked to paint forever.
    if (auto w = find_window(m.hwnd)) w->update.reset(), w->erase = false;
  }
}

// The character a key makes comes next, before any input behind the key.
void translate(const Msg& m) {
  if (m.message != WM_KEYDOWN) return;
  const WCHAR ch = character_of(static_cast<UINT>(m.wParam), thread_state().shift);
  if (!ch) return;
  Msg c = m;
  c.message = WM_CHAR;
  c.wParam = ch;
  std::lock_guard g(table_lock());
  thread_state().posted.push_front(c);
}

// The keys and the character they make, or any other message, delivered.
void deliver(const Msg& m) {
  if (is_key(m.message) && m.hwnd) translate(m);
  dispatch(m);
}

bool run_one_at(ULONGLONG now) {
  Msg m;
  if (!take_at(m, now)) return false;
  if (is_key(m.message)) thread_state().keyboard_input = true;
  if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN) thread_state().keyboard_input = false;
  if (is_key(m.message) && m.hwnd) {
    if (HWND dialog = dialog_root(m.hwnd); dialog && dialog_key(dialog, m)) return true;
  }
  deliver(m);
  return true;
}

}  // namespace

bool run_one() { return run_one_at(GetTickCount64()); }

void run_all() {
  // Timers fire once per run: what falls due while the run goes on waits for the next.
  const ULONGLONG now = GetTickCount64();
  while (run_one_at(now)) {
  }
}

void drop_window_messages(HWND hwnd) {
  std::lock_guard g(table_lock());
  auto w = find_window(hwnd);
  if (!w) return;
  auto& q = thread_state_of(w->thread).posted;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const Msg& m) { return m.hwnd == hwnd; }), q.end());
}

void kill_window_timers(HWND hwnd) {
  std::lock_guard g(table_lock());
  auto w = find_window(hwnd);
  if (!w) return;
  auto& timers = thread_state_of(w->thread).timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
               timers.end());
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = get_window(hwnd);
  if (!w) return 0;
  const WNDPROC proc = w->proc;
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  VPLAT_FAIL_POINT("PostMessageW", ERROR_NOT_ENOUGH_QUOTA, FALSE);
  DWORD thread = this_thread();
  if (hwnd) {
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    thread = w->thread;
  }
  const Msg m{hwnd, message, wParam, lParam, GetTickCount(), thread_state().cursor, 0};
  std::lock_guard g(table_lock());
  thread_state_of(thread).posted.push_back(m);
  return TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  const bool keep = !(remove & PM_REMOVE);
  return take_at(*msg, GetTickCount64(), Filter{hwnd, first, last}, keep) ? TRUE : FALSE;
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (!(is_key(msg->message) && dialog_key(dialog, *msg))) deliver(*msg);
  return TRUE;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  VPLAT_FAIL_POINT("SetTimer", ERROR_NO_SYSTEM_RESOURCES, 0);
  DWORD thread = this_thread();
  if (hwnd) {
    auto w = get_window(hwnd);
    if (!w) return 0;
    thread = w->thread;
  }
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::lock_guard g(table_lock());
  auto& timers = thread_state_of(thread).timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (!hwnd && it == timers.end()) id = ++next_timer_id;
  const Timer t{hwnd, id, elapse, proc, GetTickCount64() + elapse};
  if (it != timers.end()) {
    *it = t;
  } else {
    timers.push_back(t);
  }
  return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  VPLAT_FAIL_POINT("KillTimer", ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard g(table_lock());
  const DWORD thread = hwnd ? (find_window(hwnd) ? find_window(hwnd)->thread : 0) : this_thread();
  if (!thread) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& timers = thread_state_of(thread).timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(it);
  return TRUE;
}

}  // extern "C"
