// The test driver: finding windows, acting as a user, running the queue,
// modal scripts, and pictures of windows.
#include "vplat/user/driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/gdi_object.h"
#include "gdi/gdi_target.h"
#include "gdi/gdi_text.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/test_calls.h"

namespace vplat::user {
namespace {

// Shared by all threads, so `script` and `unscripted` are touched under `m`.
struct Scripts {
  std::mutex m;
  ui::ModalScript script;
  std::vector<std::u16string> unscripted;
};

// Made on first use and not deleted, so it can still be reached while other static objects are
// being destroyed.
Scripts& scripts() {
  static auto* s = new Scripts;
  return *s;
}

// Each condition that is set must hold and the unset ones are skipped, so an empty Match fits any
// window that exists. Texts compare without regard to case, after strip_prefixes on both sides.
bool matches(HWND hwnd, const ui::Match& what) {
  auto w = find_window(hwnd);
  if (!w) return false;
  if (what.id && static_cast<int>(w->id) != *what.id) return false;
  if (!what.class_name.empty() && !vplat::equal_nocase(w->cls->name, what.class_name)) return false;
  if (what.text && !vplat::equal_nocase(gdi::strip_prefixes(w->text), gdi::strip_prefixes(*what.text))) return false;
  return true;
}

// Depth first, the window itself before its children, so a parent that fits wins over a fitting
// child. The walk goes over a copy of the child list, which stays valid if the window's own list
// changes.
HWND search(HWND hwnd, const ui::Match& what) {
  if (matches(hwnd, what)) return hwnd;
  auto w = find_window(hwnd);
  if (!w) return nullptr;
  for (HWND c : std::vector<HWND>(w->children))
    if (HWND found = search(c, what)) return found;
  return nullptr;
}

// A user reaches a window that is visible and enabled, as are all its
// parents (the owner of a modal dialog is disabled).
bool reachable(HWND hwnd) { return visible_chain(hwnd) && enabled_chain(hwnd); }

// The user's own input: the hand that makes it calls nothing that could fail.
void post_mouse(HWND hwnd, UINT message, WPARAM keys, POINT client) {
  // The message is posted, not sent: the window sees it when the caller runs the queue, after
  // everything posted earlier. Both coordinates are cut to 16 bits to fit the message's LPARAM.
  ScopedTestCalls user;
  PostMessageW(hwnd, message, keys, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

// The mouse goes to a point of the window's client area, and the top-level
// window comes to the front as a click brings it.
void aim(HWND hwnd, POINT p, UINT button) {
  POINT screen = p;
  {
    ScopedTestCalls user;
    ClientToScreen(hwnd, &screen);
  }
  // Set before anything is sent below, so the window's handler already runs with the cursor at the
  // point.
  thread_state().cursor = screen;
  const HWND root = root_of(hwnd);
  // The window is asked when its top-level window is not the active one yet, and MA_NOACTIVATE
  // leaves the activation as it was.
  if (root != GetActiveWindow() &&
      SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(HTCLIENT, static_cast<WORD>(button))) !=
          MA_NOACTIVATE)
    activate(root);
}

// A client rectangle starts at (0, 0), so its right and bottom are its size: 75 by 23 pixels give
// the point (37, 11).
POINT middle(HWND hwnd) {
  ScopedTestCalls user;
  RECT c;
  GetClientRect(hwnd, &c);
  return {c.right / 2, c.bottom / 2};
}

// What a user's click makes: the mouse moves over the point, the button
// goes down and up there (down, up, double click, up for a double click on
// a class that takes double clicks); then the queue runs.
bool mouse_click(HWND hwnd, POINT p, UINT down, UINT up, WPARAM button, bool twice = false) {
  // Checked before anything is posted, so a refused click leaves the cursor, the activation and
  // the queue alone.
  if (!reachable(hwnd)) return false;
  aim(hwnd, p, down);
  post_mouse(hwnd, WM_MOUSEMOVE, 0, p);
  post_mouse(hwnd, down, button, p);
  post_mouse(hwnd, up, 0, p);
  if (twice) {
    // Looked up afresh, because the messages sent by aim ran the window's code, which may have
    // destroyed it.
    auto w = find_window(hwnd);
    const bool takes_double = w && w->cls && (w->cls->style & CS_DBLCLKS);
    // The double-click message lies as far above the button-down message for the right button as
    // for the left, so one difference serves both.
    post_mouse(hwnd, takes_double ? static_cast<UINT>(down + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN)) : down, button, p);
    post_mouse(hwnd, up, 0, p);
  }
  run_all();
  return true;
}

// Copies the window's pixels into `out` with its top left corner at `at`, then its children over
// them. `at` and `clip` are in the coordinates of `out`; a hidden window is left out together with
// its children.
void compose(gdi::Bitmap& out, HWND hwnd, POINT at, const RECT& clip) {
  auto w = find_window(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return;
  const auto pixels = pixels_of(*w);
  for (int y = 0; y < pixels->height(); ++y) {
    const int oy = at.y + w->pixels_at.y + y;
    if (oy < clip.top || oy >= clip.bottom) continue;
    for (int x = 0; x < pixels->width(); ++x) {
      const int ox = at.x + w->pixels_at.x + x;
      if (ox < clip.left || ox >= clip.right) continue;
      const std::uint32_t v = pixels->pixel(x, y);
      // What the window never painted shows what lies below it.
      if (v >> 24) out.set_pixel(ox, oy, v);
    }
  }
  // Children are cut to the parent's client area and to whatever already cut the parent, so a
  // grandchild cannot show outside any window above it.
  const RECT client = client_in_window(*w);
  RECT inner{at.x + client.left, at.y + client.top, at.x + client.right, at.y + client.bottom};
  intersect(inner, inner, clip);
  const std::vector<HWND> children = w->children;
  // From last to first, so that the first child is drawn last and ends up on top where siblings
  // overlap.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto c = find_window(*it);
    if (c) compose(out, *it, {at.x + client.left + c->rect.left, at.y + client.top + c->rect.top}, inner);
  }
}

}  // namespace

bool user_click(HWND hwnd, POINT client, bool double_click) {
  return mouse_click(hwnd, client, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, double_click);
}

// The script is copied under the lock and called without it. It may open another dialog or set
// another script, and both would lock the same non-recursive mutex again. With no script set the
// answer is false.
bool run_modal_script(HWND dialog) {
  ui::ModalScript script;
  {
    Scripts& s = scripts();
    std::lock_guard g(s.m);
    script = s.script;
  }
  return script && script(dialog);
}

void record_unscripted(HWND dialog) {
  auto w = find_window(dialog);
  Scripts& s = scripts();
  std::lock_guard g(s.m);
  // A dialog that is already gone is still recorded, with an empty title, so the number of entries
  // stays right.
  s.unscripted.push_back(w ? w->text : std::u16string());
}

}  // namespace vplat::user

namespace vplat::ui {

using namespace vplat::user;

// Without a root the calling thread's top-level windows are searched in turn, and the first fit is
// the answer.
HWND find(HWND root, const Match& what) {
  if (root) return search(root, what);
  for (HWND top : top_levels(this_thread()))
    if (HWND found = search(top, what)) return found;
  return nullptr;
}

HWND find_id(HWND root, int id) {
  Match m;
  m.id = id;
  return find(root, m);
}

HWND find_text(HWND root, std::u16string_view text) {
  Match m;
  m.text = std::u16string(text);
  return find(root, m);
}

std::vector<HWND> top_level_windows() { return top_levels(this_thread()); }

// IsWindow comes first because middle uses the client rectangle without checking that it got one.
bool click(HWND hwnd) { return IsWindow(hwnd) && user_click(hwnd, middle(hwnd)); }

bool click_at(HWND hwnd, POINT client) { return user_click(hwnd, client); }

bool double_click(HWND hwnd, std::optional<POINT> client) {
  // The argument of value_or is worked out even when a point is given, so the window must exist in
  // either case.
  return IsWindow(hwnd) && user_click(hwnd, client.value_or(middle(hwnd)), true);
}

bool right_click(HWND hwnd) {
  return IsWindow(hwnd) && mouse_click(hwnd, middle(hwnd), WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
}

bool drag(HWND hwnd, POINT from, POINT to) {
  if (!reachable(hwnd)) return false;
  aim(hwnd, from, WM_LBUTTONDOWN);
  post_mouse(hwnd, WM_MOUSEMOVE, 0, from);
  post_mouse(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, from);
  // The mouse passes every few pixels on its way.
  const int steps = std::max({1, std::abs(to.x - from.x) / 4, std::abs(to.y - from.y) / 4});
  // The step count follows the longer way: from (0, 0) to (40, 10) makes 10 steps of 4 pixels
  // across and 1 down. The last step, i == steps, lands exactly on `to`, whatever the divisions
  // cut off before.
  for (int i = 1; i <= steps; ++i)
    post_mouse(hwnd, WM_MOUSEMOVE, MK_LBUTTON,
               {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  post_mouse(hwnd, WM_LBUTTONUP, 0, to);
  run_all();
  POINT screen = to;
  ClientToScreen(hwnd, &screen);
  thread_state().cursor = screen;
  return true;
}

// Unlike a click this needs a visible window but not an enabled one, and it activates nothing.
bool move_mouse(HWND hwnd, std::optional<POINT> client) {
  if (!IsWindow(hwnd) || !visible_chain(hwnd)) return false;
  const POINT p = client.value_or(middle(hwnd));
  POINT screen = p;
  ClientToScreen(hwnd, &screen);
  thread_state().cursor = screen;
  post_mouse(hwnd, WM_MOUSEMOVE, 0, p);
  run_all();
  return true;
}

bool type(HWND hwnd, std::u16string_view text) {
  if (!reachable(hwnd)) return false;
  // The focus may land in a part of the window (a combo box's edit part).
  auto focused = [hwnd] { return GetFocus() == hwnd || IsChild(hwnd, GetFocus()); };
  if (!focused()) {
    // Inside a dialog the focus moves through the dialog's own message, which also keeps its
    // default button right; SetFocus alone would not. TRUE says that wParam is a window handle.
    if (HWND dialog = dialog_root(hwnd); dialog && dialog != hwnd) {
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd), TRUE);
    } else {
      SetFocus(hwnd);
    }
  }
  // Handlers that ran during the change may have sent the focus elsewhere; then nothing is typed.
  if (!focused()) return false;
  const HWND target = GetFocus();
  {
    ScopedTestCalls user;
    // Characters go straight in as WM_CHAR, one for each UTF-16 unit, without key messages. All go
    // to the window that had the focus at the start.
    for (char16_t ch : text) PostMessageW(target, WM_CHAR, ch, 1);
  }
  pump();
  return true;
}

bool press(UINT virtual_key, bool shift) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return false;
  ThreadState& ts = thread_state();
  const bool was = ts.shift;
  // The keys are posted, so the shift state must stay set until pump has handled them; the earlier
  // state comes back only after that.
  ts.shift = shift;
  {
    ScopedTestCalls user;
    PostMessageW(target, WM_KEYDOWN, virtual_key, 1);
    PostMessageW(target, WM_KEYUP, virtual_key, static_cast<LPARAM>(0xC0000001u));
  }
  pump();
  ts.shift = was;
  return true;
}

bool choose(HWND control, std::u16string_view item) {
  if (!reachable(control)) return false;
  // The message carries a zero-terminated string, which a view need not be. SendMessageW returns
  // after the handling, so the copy lives long enough.
  const std::u16string text(item);
  const bool chosen = SendMessageW(control, kChooseMessage, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
  pump();
  return chosen;
}

void pump() { run_all(); }

// A count instead of a flag, so scopes can be nested and the last one to end switches the mode
// off.
ScopedPaintOnDemand::ScopedPaintOnDemand() { ++g_paint_on_demand; }
ScopedPaintOnDemand::~ScopedPaintOnDemand() { --g_paint_on_demand; }

void advance_time(DWORD milliseconds) {
  advance_clock(milliseconds);
  pump();
}

// The script before is kept and put back by the destructor, so nested scopes must end in the
// reverse order of their making.
ScopedModalScript::ScopedModalScript(ModalScript script) {
  Scripts& s = scripts();
  std::lock_guard g(s.m);
  previous_ = std::move(s.script);
  s.script = std::move(script);
}

ScopedModalScript::~ScopedModalScript() {
  Scripts& s = scripts();
  std::lock_guard g(s.m);
  s.script = std::move(previous_);
}

int dialog_template_id(HWND dialog) { return is_dialog(dialog) ? dialog_state(dialog).template_id : 0; }

std::vector<std::u16string> unscripted_dialogs() {
  Scripts& s = scripts();
  std::lock_guard g(s.m);
  return s.unscripted;
}

void clear_unscripted_dialogs() {
  Scripts& s = scripts();
  std::lock_guard g(s.m);
  s.unscripted.clear();
}

std::uint64_t pixels_visited() { return gdi::pixels_visited(); }

// The answer is a new bitmap that the caller must delete, or null when there is no such window.
HBITMAP snapshot(HWND hwnd) {
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  // A hidden window is drawn as it would look shown.
  const bool hidden = !(w->style & WS_VISIBLE);
  // The style bit is set directly, without ShowWindow, so the program is not told that its window
  // is shown. The whole tree is invalidated so that paint_pending has something to draw.
  if (hidden) {
    w->style |= WS_VISIBLE;
    invalidate_tree(hwnd, true);
  }
  paint_pending(hwnd);
  // The picture reaches as far as the window shows.
  const RECT shown = shown_part(*w);
  // At least one pixel each way, so that a window with nothing to show still gives a valid bitmap.
  auto out = std::make_shared<gdi::Bitmap>(std::max(1, shown.right), std::max(1, shown.bottom), 32);
  compose(*out, hwnd, {0, 0}, {0, 0, out->width(), out->height()});
  // Painting ran the window's code, which may have destroyed it, so it is looked up again before
  // the bit is cleared.
  if (auto again = find_window(hwnd); again && hidden) again->style &= ~WS_VISIBLE;
  return gdi::add_bitmap(std::move(out));
}

bool save_png(HWND hwnd, const std::filesystem::path& file, std::string* error) {
  HBITMAP b = snapshot(hwnd);
  if (!b) {
    if (error) *error = "no such window";
    return false;
  }
  const bool ok = save_bitmap_png(b, file, error);
  DeleteObject(b);
  return ok;
}

}  // namespace vplat::ui
