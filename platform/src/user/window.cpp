// Windows: the handle table, creating and destroying windows, the parent,
// owner and child lists, window longs, texts and properties.
#include <algorithm>
#include <map>

#include "user/dialog.h"
#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::user {
namespace {

// The state that the functions below share, guarded by m. The mutex is recursive because code that
// holds it calls find_window(), which takes it again on the same thread.
struct Tables {
  std::recursive_mutex m;
  // Shared pointers, so that a caller that looked a window up can go on using the object after
  // forget() has dropped it from the map.
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::map<DWORD, std::unique_ptr<ThreadState>> threads;
  std::map<DWORD, std::vector<HWND>> top;  // top-level windows per thread, the top one first
  // new_handle() adds 2 before it returns, so the first handle given out is 0x10012.
  ULONG_PTR next_handle = 0x10010;
  HWND desktop = nullptr;
};

// Allocated once and not deleted, so the tables can still be used while static objects are
// destroyed at exit.
Tables& tables() {
  static auto* t = new Tables;
  return *t;
}

// Call with t.m held: the counter has no guard of its own. It only counts up, so a stale handle
// isn't soon taken for a newer window.
HWND new_handle(Tables& t) {
  t.next_handle += 2;
  return reinterpret_cast<HWND>(t.next_handle);
}

// The desktop window, made on first use: the parent of top-level windows.
HWND desktop() {
  Tables& t = tables();
  {
    std::lock_guard g(t.m);
    if (t.desktop) return t.desktop;
  }
  // Built with the lock released, so that the class lookup and the metrics calls don't run under
  // it.
  auto w = std::make_shared<Window>();
  w->cls = find_class(u"#32769", nullptr);
  w->proc = DefWindowProcW;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  w->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  std::lock_guard g(t.m);
  // Another thread may have made the desktop while the lock was free; then this window is dropped
  // and the first one's handle returned. The desktop goes into the handle map only, not into a
  // thread's top-level list.
  if (!t.desktop) {
    w->handle = new_handle(t);
    t.windows[w->handle] = w;
    t.desktop = w->handle;
  }
  return t.desktop;
}

// A new child goes to the end of its parent's list, a new top-level window to the front of its
// thread's. Children created as A, then B stand as {A, B}, with A on top. Call with t.m held.
void link(Tables& t, Window& w) {
  if (w.parent) {
    if (auto p = t.windows.find(w.parent); p != t.windows.end()) p->second->children.push_back(w.handle);
  } else {
    auto& list = t.top[w.thread];
    list.insert(list.begin(), w.handle);
  }
}

// Must run while w.parent and w.thread are still those that link() used, as they choose the list.
// A handle that isn't in the list, or a parent already gone, changes nothing.
void unlink(Tables& t, Window& w) {
  std::vector<HWND>* list = nullptr;
  if (w.parent) {
    if (auto p = t.windows.find(w.parent); p != t.windows.end()) list = &p->second->children;
  } else {
    list = &t.top[w.thread];
  }
  if (list) list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
}

// Drops a window from the tables once its last message went out.
void forget(HWND hwnd) {
  drop_window_messages(hwnd);
  kill_window_timers(hwnd);
  Tables& t = tables();
  std::lock_guard g(t.m);
  // Looked up only now, under the lock; a window that is already gone ends the work here, so the
  // class count isn't lowered twice.
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return;
  Window& w = *it->second;
  unlink(t, w);
  // Balances the increment in CreateWindowExW.
  if (w.cls) --w.cls->windows;
  if (auto ts = t.threads.find(w.thread); ts != t.threads.end()) {
    if (ts->second->focus == hwnd) ts->second->focus = nullptr;
    if (ts->second->active == hwnd) ts->second->active = nullptr;
  }
  // Last, because w refers into this entry and may die with it.
  t.windows.erase(it);
}

// WM_PARENTNOTIFY to each parent of a child that tells its parents.
void notify_parents(HWND hwnd, UINT event) {
  auto child = find_window(hwnd);
  if (!child) return;
  // The message names the window first created or destroyed, however far up it travels. For a
  // button in a child panel of a frame, the panel and then the frame are told about the button;
  // the climb ends at the frame, which isn't WS_CHILD. Each parent is looked up afresh, since a
  // handler may have destroyed it.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(child->id));
  for (auto w = child; w && (w->style & WS_CHILD) && !(w->ex_style & WS_EX_NOPARENTNOTIFY) && w->parent;
       w = find_window(w->parent))
    SendMessageW(w->parent, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(hwnd));
}

// WM_DESTROY goes from the top down: for P with children A and B, the order is P, A, B. The flag
// is set before the message, so a handler that calls DestroyWindow on the same window gets FALSE
// instead of starting again.
void send_destroy(HWND hwnd) {
  if (auto w = find_window(hwnd)) w->destroying = true;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  auto w = find_window(hwnd);
  if (!w) return;
  // A copy, because the handlers may create or destroy children while the loop runs.
  const std::vector<HWND> children = w->children;
  for (HWND c : children) send_destroy(c);
}

// WM_NCDESTROY goes from the bottom up: A, B, then P. Children are forgotten first, while the
// parent is still in the table for unlink() to take them out of its list.
void send_ncdestroy(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return;
  const std::vector<HWND> children = w->children;
  for (HWND c : children) send_ncdestroy(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  forget(hwnd);
}

// Depth first, each child before its own children: with A holding A1, and then B, the result is A,
// A1, B.
void collect(HWND parent, std::vector<HWND>& out) {
  auto w = find_window(parent);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    collect(c, out);
  }
}

// The sign is tested before the cast, which would turn a negative index into a huge one. With 8
// extra bytes, an 8-byte value fits at index 0 but not at 4, where it would end at byte 12.
bool extra_range(const Window& w, int index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) + size > w.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  return true;
}

void change_style(HWND hwnd, int index, DWORD value) {
  auto w = find_window(hwnd);
  STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->ex_style, value};
  SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  // The handler may have destroyed the window, so it is looked up again. What gets stored is
  // ss.styleNew, which the handler may have changed, rather than the value passed in.
  if (!(w = find_window(hwnd))) return;
  (index == GWL_STYLE ? w->style : w->ex_style) = ss.styleNew;
  SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
}

// A window's value at `index` and its change, as GetWindowLongPtrW and
// SetWindowLongPtrW make them: the calls that read or change a window's
// values through another index go through these, so that each fails only
// at its own fail point.
LONG_PTR long_ptr_of(const Window& w, int index) {
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w.proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w.instance);
    case GWLP_HWNDPARENT:
      // One index serves both links: a child answers with its parent, a top-level window with its
      // owner.
      return reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner);
    case GWLP_ID:
      return w.id;
    case GWL_STYLE:
      // The cast to LONG makes the result signed: a style with WS_POPUP, the highest bit, comes
      // back negative.
      return static_cast<LONG>(w.style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w.ex_style);
    case GWLP_USERDATA:
      return w.user_data;
  }
  // Other indexes are byte offsets into the extra bytes. Negative ones not handled above fail the
  // range check and give 0 with ERROR_INVALID_INDEX.
  return extra_range(w, index, sizeof(LONG_PTR)) ? read_extra(w, index, sizeof(LONG_PTR)) : 0;
}

// The caller must keep its shared pointer to w for the whole call, since a style change sends
// messages whose handlers may destroy the window.
LONG_PTR set_long_ptr(HWND hwnd, Window& w, int index, LONG_PTR value) {
  const LONG_PTR old = long_ptr_of(w, index);
  switch (index) {
    case GWLP_WNDPROC:
      w.proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      w.instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      // A child keeps its parent, and the call changes nothing. For a top-level window the value
      // is raised to its root, so that an owner is itself top-level; a value that isn't a window
      // clears the owner.
      if (!w.parent) w.owner = value ? root_of(reinterpret_cast<HWND>(value)) : nullptr;
      return old;
    case GWLP_ID:
      w.id = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
      change_style(hwnd, index, static_cast<DWORD>(value));
      return old;
    case GWLP_USERDATA:
      w.user_data = value;
      return old;
  }
  if (!extra_range(w, index, sizeof(LONG_PTR))) return 0;
  write_extra(w, index, sizeof(LONG_PTR), value);
  return old;
}

// The number test comes first because an atom isn't a pointer that can be read. Atom 5 becomes
// "#5"; names are case-folded, so "Icon" and "ICON" are one property.
std::u16string prop_key(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + vplat::from_utf8(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  return vplat::fold_case(vplat::wview(name));
}

}  // namespace

// Lets other sources hold the lock over several steps, as the up-down control does when it swaps
// its buddy's procedure and records the link together.
std::recursive_mutex& table_lock() { return tables().m; }

// Puts the value together lowest byte first, so the index needs no alignment. Four bytes are
// sign-extended: FF FF FF FF reads as -1, not 4294967295. There is no range check here; callers go
// through extra_range() first.
LONG_PTR read_extra(const Window& w, int index, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(w.extra[static_cast<std::size_t>(index) + i]) << (8 * i);
  if (size == 4) return static_cast<LONG>(static_cast<std::uint32_t>(v));
  return static_cast<LONG_PTR>(v);
}

// The counterpart of read_extra(), with the same byte order and the same need for a prior range
// check: 0x0102 puts 02 at index and 01 after it.
void write_extra(Window& w, int index, std::size_t size, LONG_PTR value) {
  const auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < size; ++i) w.extra[static_cast<std::size_t>(index) + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The quiet lookup: null for a null or unknown handle, with the last error left alone.
std::shared_ptr<Window> find_window(HWND hwnd) {
  if (!hwnd) return nullptr;
  Tables& t = tables();
  std::lock_guard g(t.m);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

// For API entry points: as find_window(), but a failed lookup sets the last error.
std::shared_ptr<Window> get_window(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

DWORD this_thread() { return GetCurrentThreadId(); }

ThreadState& thread_state_of(DWORD thread) {
  Tables& t = tables();
  std::lock_guard g(t.m);
  // Made on first request. Entries aren't erased in this file, the only one that can reach the
  // map, so the reference stays good after the lock is released.
  auto& s = t.threads[thread];
  if (!s) s = std::make_unique<ThreadState>();
  return *s;
}

ThreadState& thread_state() { return thread_state_of(this_thread()); }

std::vector<HWND> top_levels(DWORD thread) {
  Tables& t = tables();
  std::lock_guard g(t.m);
  auto it = t.top.find(thread);
  // A copy, so callers can destroy or reorder windows while they walk it.
  return it == t.top.end() ? std::vector<HWND>{} : it->second;
}

// A window counts as within itself. Only parent links are followed: a dialog isn't within its
// owner.
bool within(HWND ancestor, HWND hwnd) {
  if (!ancestor) return false;
  for (auto w = find_window(hwnd); w; w = find_window(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

// Follows parents, not owners; null when the handle, or a parent on the way up, is no longer a
// window.
HWND root_of(HWND hwnd) {
  auto w = find_window(hwnd);
  while (w && w->parent) w = find_window(w->parent);
  return w ? w->handle : nullptr;
}

void bring_to_top(HWND hwnd) {
  Tables& t = tables();
  std::lock_guard g(t.m);
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return;
  Window& w = *it->second;
  // Taken out and put in at the front of the same list, so only siblings are passed: {A, B, C}
  // becomes {C, A, B} for C.
  unlink(t, w);
  std::vector<HWND>* list = &t.top[w.thread];
  if (w.parent) list = &t.windows[w.parent]->children;
  list->insert(list->begin(), hwnd);
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                            int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  VPLAT_FAIL_POINT("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto cls = find_class(class_name, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The desktop counts as no parent, so a WS_CHILD window asked for on it fails just below with
  // ERROR_TLW_WITH_WSCHILD.
  if (parent == GetDesktopWindow()) parent = nullptr;
  HWND owner = nullptr;
  if (style & WS_CHILD) {
    if (!parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    if (!get_window(parent)) return nullptr;
  } else if (parent) {
    if (!get_window(parent)) return nullptr;
    // An owner must be top-level: if a button is passed as the parent of a popup, the window that
    // holds the button becomes the owner.
    owner = root_of(parent);
  }
  if (!(style & (WS_CHILD | WS_POPUP))) {
    // Overlapped windows always have a caption, and a place of their own.
    style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // The default in x decides for y as well, whatever y holds; cx does the same for cy.
    if (x == CW_USEDEFAULT) x = y = 24;
    if (cx == CW_USEDEFAULT) cx = 640, cy = 480;
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }

  // A child is laid out as its parent unless the parent keeps its layout to
  // itself; a top-level window as the process's default.
  if (style & WS_CHILD) {
    auto p = find_window(parent);
    if (p && (p->ex_style & WS_EX_LAYOUTRTL) && !(p->ex_style & WS_EX_NOINHERITLAYOUT)) ex_style |= WS_EX_LAYOUTRTL;
  } else if (process_layout() & LAYOUT_RTL) {
    ex_style |= WS_EX_LAYOUTRTL;
  }

  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->thread = this_thread();
  // Kept hidden until ShowWindow at the end, while the CREATESTRUCTW below still carries the style
  // as asked for.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->parent = (style & WS_CHILD) ? parent : nullptr;
  w->owner = owner;
  // The menu argument of a child is its identifier.
  w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
  w->instance = instance;
  w->proc = cls->proc;
  w->extra.assign(static_cast<std::size_t>(cls->window_extra), 0);
  // Negative sizes count as 0: x = 10 with cx = -5 gives a right edge of 10.
  w->rect = {x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  if (auto p = w->parent ? find_window(w->parent) : nullptr) w->ui_state = p->ui_state;
  {
    // The window enters the tables before its first message, as handlers and the calls they make
    // find it by its handle.
    Tables& t = tables();
    std::lock_guard g(t.m);
    w->handle = new_handle(t);
    t.windows[w->handle] = w;
    link(t, *w);
    ++cls->windows;
  }
  const HWND hwnd = w->handle;
  // The structure's order puts cy before cx and y before x.
  CREATESTRUCTW cs{param, instance, menu, parent, cy, cx, y, x, static_cast<LONG>(style), window_name, class_name,
                   ex_style};
  // A refusal here gets WM_NCDESTROY without WM_DESTROY, since WM_CREATE hasn't been sent. A -1
  // from WM_CREATE takes the full DestroyWindow path instead.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    send_ncdestroy(hwnd);
    return nullptr;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // WM_CREATE's handler may have destroyed the window; w still holds the object, so only the table
  // can tell.
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  POINT origin = client_origin(hwnd);
  // WM_MOVE gives a child's place in its parent's client area, a top-level window's on the screen.
  if (w->parent) ScreenToClient(w->parent, &origin);
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  notify_parents(hwnd, WM_CREATE);
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  VPLAT_FAIL_POINT("DestroyWindow", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  if (hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Already on its way out, as when a WM_DESTROY handler calls this again.
  if (w->destroying) return FALSE;
  w->destroying = true;
  // Gone from sight first; then activation and the focus move elsewhere.
  w->style &= ~WS_VISIBLE;
  ThreadState& ts = thread_state_of(w->thread);
  // A modal dialog destroyed before its loop ends hands back its owner as
  // EndDialog does, which then takes the activation.
  give_owner_back(hwnd);
  if (!w->parent && ts.active == hwnd) activate(w->owner && IsWindowEnabled(w->owner) ? w->owner : nullptr);
  // The focus may be on the window or anywhere below it. A child offers it to its parent; if it is
  // still inside after that, or the window is top-level, it is cleared.
  if (within(hwnd, ts.focus)) {
    if (w->parent) SetFocus(w->parent);
    if (within(hwnd, ts.focus)) ts.focus = nullptr;
  }
  if (within(hwnd, ts.capture)) ts.capture = nullptr;
  // Owned windows go first, each through a full DestroyWindow. The list is a copy, so each entry
  // is looked up again: destroying one may have taken others with it.
  for (HWND owned : top_levels(w->thread)) {
    if (auto o = find_window(owned); o && o->owner == hwnd) DestroyWindow(owned);
  }
  // Sent while the window is still in the tables, because the climb starts from its own entry.
  notify_parents(hwnd, WM_DESTROY);
  send_destroy(hwnd);
  send_ncdestroy(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return find_window(hwnd) != nullptr; }

HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
  VPLAT_FAIL_POINT("GetWindow", ERROR_INVALID_WINDOW_HANDLE, nullptr);
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  // Siblings in z-order, the top one first; top-level windows among the thread's.
  auto siblings = [&] {
    // Both branches return copies, so the searches below don't depend on later changes to the
    // lists.
    if (!w->parent) return top_levels(w->thread);
    auto p = find_window(w->parent);
    return p ? p->children : std::vector<HWND>{};
  };
  switch (relation) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
      const std::vector<HWND> list = siblings();
      if (list.empty()) return nullptr;
      return relation == GW_HWNDFIRST ? list.front() : list.back();
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      const std::vector<HWND> list = siblings();
      auto at = std::find(list.begin(), list.end(), hwnd);
      if (at == list.end()) return nullptr;
      if (relation == GW_HWNDNEXT) return at + 1 == list.end() ? nullptr : *(at + 1);
      return at == list.begin() ? nullptr : *(at - 1);
    }
    case GW_OWNER:
      return w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
      for (HWND top : top_levels(w->thread)) {
        // Only windows owned directly by hwnd count, and the topmost that is visible and enabled
        // wins.
        auto o = find_window(top);
        if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return top;
      }
      return nullptr;
  }
  SetLastError(ERROR_INVALID_GW_COMMAND);
  return nullptr;
}

HWND WINAPI GetDesktopWindow() { return desktop(); }

HWND WINAPI GetParent(HWND hwnd) {
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  // An overlapped window gives null even if it has an owner; GetWindow with GW_OWNER reports that
  // one.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  auto w = get_window(hwnd);
  if (!w || hwnd == GetDesktopWindow()) return nullptr;
  switch (flags) {
    case GA_PARENT:
      // Unlike GetParent, a top-level window answers with the desktop here, and owners play no
      // part.
      return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      return root_of(hwnd);
    case GA_ROOTOWNER: {
      HWND r = root_of(hwnd);
      // From the root on, the climb follows owners: for an edit box in a dialog owned by a frame,
      // GA_ROOT gives the dialog and GA_ROOTOWNER the frame.
      for (auto o = find_window(r); o && o->owner; o = find_window(o->owner)) r = o->owner;
      return r;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) { return parent != hwnd && within(parent, hwnd); }

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  // The whole list is gathered before the first callback, so windows created by the callback
  // aren't visited, and those it destroys are skipped by the IsWindow test. The result is TRUE
  // even when the callback stops early.
  std::vector<HWND> all;
  if (parent) {
    collect(parent, all);
  } else {
    for (HWND top : top_levels(this_thread())) {
      all.push_back(top);
      collect(top, all);
    }
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  VPLAT_FAIL_POINT("GetWindowLongPtrW", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  return w ? long_ptr_of(*w, index) : 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  VPLAT_FAIL_POINT("SetWindowLongPtrW", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  return w ? set_long_ptr(hwnd, *w, index, value) : 0;
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  VPLAT_FAIL_POINT("GetWindowLongW", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWLP_ID:
    case GWLP_USERDATA:
      return static_cast<LONG>(long_ptr_of(*w, index));
  }
  // The remaining negative indexes, such as GWLP_WNDPROC, are refused here: their values are
  // pointer-sized and may not fit a LONG.
  if (index < 0) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return extra_range(*w, index, sizeof(LONG)) ? static_cast<LONG>(read_extra(*w, index, sizeof(LONG))) : 0;
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  VPLAT_FAIL_POINT("SetWindowLongW", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE:
      // Through DWORD, so the style bits aren't sign-extended on the way.
      return static_cast<LONG>(set_long_ptr(hwnd, *w, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    case GWLP_ID:
    case GWLP_USERDATA:
      return static_cast<LONG>(set_long_ptr(hwnd, *w, index, value));
  }
  if (index < 0) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (!extra_range(*w, index, sizeof(LONG))) return 0;
  const LONG old = static_cast<LONG>(read_extra(*w, index, sizeof(LONG)));
  write_extra(*w, index, sizeof(LONG), value);
  return old;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  VPLAT_FAIL_POINT("SetWindowTextW", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!get_window(hwnd)) return FALSE;
  // The text is set by the window's own procedure, so a control can react to it.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int max_count) {
  VPLAT_FAIL_POINT("GetWindowTextW", ERROR_INVALID_WINDOW_HANDLE, 0);
  if (!text || max_count <= 0) return 0;
  // Emptied before the handle is checked, so a failed lookup still leaves the caller a terminated
  // string.
  text[0] = 0;
  if (!get_window(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!get_window(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  VPLAT_FAIL_POINT("SetPropW", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string key = prop_key(name);
  // An existing property has its value replaced, so a key stands in the list once. The old handle
  // is neither freed nor returned.
  for (auto& [k, v] : w->props)
    if (k == key) {
      v = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

// A missing property and one stored with null data both give null.
HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
  auto w = find_window(hwnd);
  if (!w || !name) return nullptr;
  const std::u16string key = prop_key(name);
  for (const auto& [k, v] : w->props)
    if (k == key) return v;
  return nullptr;
}

HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = find_window(hwnd);
  if (!w || !name) return nullptr;
  const std::u16string key = prop_key(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      // Saved before the erase, which ends the entry's life; the handle goes back to the caller
      // and isn't freed here.
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

}  // extern "C"
