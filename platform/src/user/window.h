// The window manager's own records: window classes, windows, the per-thread
// state (queue, focus, activation, timers) and the helpers the room's files
// share. Internal to the platform library.
//
// The handle tables are guarded by one lock, which is never held while a
// window procedure runs. A window's own fields belong to the thread that
// made it, as the platform's windows do.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/errors.h"
#include "vplat/gdi.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/user.h"

namespace vplat::gdi {
class Bitmap;
}

namespace vplat::user {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;  // a brush, or a COLOR_ index + 1
  bool system = false;
  int windows = 0;  // live windows of the class
};

// What a control class keeps about one window of its own; every control
// draws with the font WM_SETFONT gave it.
struct ControlData {
  virtual ~ControlData() = default;
  HFONT font = nullptr;
};

struct DialogState;

// The values of a scroll bar: a window's own bars and scroll bar controls.
struct ScrollValues {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int track = 0;
  bool disabled = false;  // shown but not needed (SIF_DISABLENOSCROLL)
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, the top one first
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
  LONG_PTR user_data = 0;
  std::vector<std::uint8_t> extra;
  std::u16string text;
  // The window rectangle: in the parent's client coordinates, on the screen
  // for a top-level window.
  RECT rect{};
  std::vector<std::pair<std::u16string, HANDLE>> props;  // folded names
  // Painting: the window's pixels (the part of it that can show, whose
  // top-left lies at pixels_at in window coordinates, for a window of
  // pixels_for's size), the update area in client coordinates, and what the
  // next painting must do.
  std::shared_ptr<gdi::Bitmap> pixels;
  POINT pixels_at{};
  SIZE pixels_for{};
  std::optional<RECT> update;
  bool erase = false;
  bool frame_dirty = false;
  bool redraw = true;
  bool destroying = false;
  WORD ui_state = 0;  // the keyboard cues hidden (UISF_), a child's from its parent at first
  std::shared_ptr<ControlData> control;
  std::shared_ptr<DialogState> dialog;
  // The window's own scroll bars (SB_HORZ, SB_VERT), 0 to 100 at first;
  // WS_HSCROLL and WS_VSCROLL tell whether they show.
  ScrollValues bars[2] = {{0, 100}, {0, 100}};
};

using Msg = MSG;

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG due = 0;
};

// What the platform keeps per thread (per input queue).
struct ThreadState {
  std::deque<Msg> posted;
  std::vector<Timer> timers;
  HWND focus = nullptr;
  HWND active = nullptr;
  bool shift = false;  // the shift key is down
  POINT cursor{};      // the mouse, on the screen
  HWND capture = nullptr;       // the window that takes the mouse wherever it is
  bool keyboard_input = false;  // the last input the loop took came from the keyboard
  HCURSOR cursor_shape = nullptr;
};

// Private message of the test driver: choose the item whose text lParam
// (LPCWSTR) names, as a user would; a control that can answers TRUE.
constexpr UINT kChooseMessage = 0xC0F1;

// ---------------------------------------------------------------- handles (window.cpp)

std::recursive_mutex& table_lock();
// The window behind a handle; null when none (get_window also sets
// ERROR_INVALID_WINDOW_HANDLE).
std::shared_ptr<Window> find_window(HWND hwnd);
std::shared_ptr<Window> get_window(HWND hwnd);
DWORD this_thread();
// The calling thread's state, or another thread's (made when missing).
ThreadState& thread_state();
ThreadState& thread_state_of(DWORD thread);
// Top-level windows of a thread, in z-order.
std::vector<HWND> top_levels(DWORD thread);
// The window itself or one of its descendants.
bool within(HWND ancestor, HWND hwnd);
// The process's default layout (SetProcessDefaultLayout).
DWORD process_layout();
// The top-level window that holds `hwnd` (itself for a top-level one).
HWND root_of(HWND hwnd);
// The window's extra bytes at `index` (4 or 8 of them, little-endian); the
// caller checks the range.
LONG_PTR read_extra(const Window& w, int index, std::size_t size);
void write_extra(Window& w, int index, std::size_t size, LONG_PTR value);
// Moves a window to the front of its siblings (a top-level one among its thread's).
void bring_to_top(HWND hwnd);

// ---------------------------------------------------------------- texts (defwnd.cpp)

// Copies a text into a caller's buffer of `capacity` characters with its
// terminator, cut to fit; answers the characters copied.
std::size_t copy_text(std::u16string_view text, LPWSTR out, std::size_t capacity);
// The answer to WM_GETTEXT (wParam: the buffer's size, lParam: the buffer)
// or WM_GETTEXTLENGTH for a text.
LRESULT answer_text(std::u16string_view text, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- classes (classes.cpp)

// A class by name or atom: the module's own, any module's, then the system's.
std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance);

// ---------------------------------------------------------------- placement (geometry.cpp)

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The width of a window's border or frame (thick, dialog or thin), edges aside.
int frame_band(DWORD style, DWORD ex_style);
// The frame a window's styles give it (borders, edges, caption, scroll bars).
Insets frame_insets(DWORD style, DWORD ex_style);
// The client area within the window rectangle, in window coordinates.
RECT client_in_window(const Window& w);
// Where a window's client area starts on the screen.
POINT client_origin(HWND hwnd);
int width(const RECT& r);
int height(const RECT& r);
bool intersect(RECT& out, const RECT& a, const RECT& b);
void unite(RECT& into, const RECT& r);
// What SetWindowPos and MoveWindow do, for the window manager's own moves
// and shows: those of a live window never fail, as the platform's do not,
// so a fault armed for the application's calls does not fire in them.
BOOL set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL move_window(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// ---------------------------------------------------------------- messages (message.cpp)

// Takes the calling thread's next message (posted, then WM_PAINT, then a
// due timer) and handles it as an application's loop with dialogs does
// (dialog keys first); false when nothing waited.
bool run_one();
// Runs the queue until nothing waits.
void run_all();
void drop_window_messages(HWND hwnd);
void kill_window_timers(HWND hwnd);

// ---------------------------------------------------------------- state (focus.cpp)

// Makes a top-level window the active one (no change when it already is).
void activate(HWND hwnd);
// The capture moves to a window (null: released); the window that had it
// hears WM_CAPTURECHANGED. Answers that window.
HWND move_capture(HWND to);
// A mouse message goes to the window holding the capture, in its client
// coordinates.
void route_to_capture(Msg& m);
// What WM_CHANGEUISTATE and WM_UPDATEUISTATE do (DefWindowProcW's part).
LRESULT change_ui_state(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT update_ui_state(HWND hwnd, WPARAM wParam, LPARAM lParam);
// The window and all its parents are visible; are enabled.
bool visible_chain(HWND hwnd);
bool enabled_chain(HWND hwnd);

// ---------------------------------------------------------------- painting (paint.cpp)

// The part of a window that can show, in window coordinates: a top-level
// window's at most a screen's size from its corner, a child's within what
// shows of its parent's client area. Its pixels hold this part alone.
RECT shown_part(const Window& w);
// The window's pixels, made or remade to the part that shows.
std::shared_ptr<gdi::Bitmap> pixels_of(Window& w);
void invalidate_all(Window& w, bool erase);
// The window and all its descendants (a window coming into sight).
void invalidate_tree(HWND hwnd, bool erase);
// The next window of the thread that needs painting; null when none.
HWND next_to_paint(DWORD thread);
// Above 0 while a test has painting wait for pictures (driver.h).
extern std::atomic<int> g_paint_on_demand;
// Paints everything pending in a window and its descendants now.
void paint_pending(HWND root);
// Draws the window's frame (DefWindowProcW's WM_NCPAINT).
void draw_frame(HWND hwnd);

// ---------------------------------------------------------------- dialogs (dialog.cpp, dialog_keys.cpp)

// The dialog that handles the keys of `hwnd`: the outermost dialog that
// holds it (or is it); null when none does.
HWND dialog_root(HWND hwnd);
// Handles a navigation key for the dialog; false when the message is not one.
bool dialog_key(HWND dialog, const Msg& m);
// Focus given by the dialog manager: the control gets the focus, an edit
// box has its text selected.
void set_dialog_focus(HWND dialog, HWND control);
// After the focus moved: the push button with the focus shows as the
// default one, else the dialog's default button does.
void focus_moved(HWND from, HWND to);
// What the Escape key does in a dialog.
void dialog_escape(HWND dialog);

// ---------------------------------------------------------------- system values (system.cpp)

// The user-interface font (non-client metrics' message font) as a
// LOGFONTW, and a shared font made from it.
LOGFONTW ui_logfont(bool bold = false);
HFONT ui_font();

}  // namespace vplat::user
