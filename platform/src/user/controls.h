// The predefined control classes' window procedures and what they share.
// Internal to the platform library.
#pragma once

#include <string>
#include <string_view>

#include "vplat/user/commctrl.h"
#include "vplat/user/lists.h"

#include "user/window.h"

namespace vplat::user {

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK combobox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK updown_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK trackbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK tooltips_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK treeview_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK datetime_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK tab_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The control's data of type T, made on first use.
template <typename T>
T& control_data(HWND hwnd) {
  auto w = find_window(hwnd);
  auto data = std::dynamic_pointer_cast<T>(w->control);
  if (!data) {
    data = std::make_shared<T>();
    w->control = data;
  }
  return *data;
}

// What every control does alike: WM_SETFONT and WM_GETFONT, a new text or
// a change of WM_ENABLE drawn again, the background left to WM_PAINT. True
// when the message was one of them, with its result.
bool common_message(HWND control, ControlData& data, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// The font a control draws with: the one set, else the system font.
HFONT font_of(const ControlData& data);

// A control's painting, from BeginPaint to EndPaint, with its client area.
class PaintScope {
 public:
  explicit PaintScope(HWND control) : control_(control) {
    dc_ = BeginPaint(control, &ps_);
    GetClientRect(control, &client_);
  }
  ~PaintScope() { EndPaint(control_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND control_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
  RECT client_{};
};

// Tells the control's parent: WM_COMMAND with the control's id and `code`.
void notify_parent(HWND control, WORD code);
// Tells the control's parent WM_NOTIFY with `header` (hwndFrom, idFrom and
// code filled in here) and answers the parent's result.
LRESULT notify_parent(HWND control, UINT code, NMHDR& header);
// A header-only WM_NOTIFY.
LRESULT notify_parent_code(HWND control, UINT code);
// What the common controls (not tooltips) do alike: they ask the parent
// which notifications it takes (WM_NOTIFYFORMAT, NF_QUERY) at WM_CREATE,
// before their own creation goes on (false), and when told NF_REQUERY (true,
// with the parent's answer). Every window here takes Unicode ones, so the
// answer changes nothing.
bool common_control_message(HWND control, UINT message, LPARAM lParam, LRESULT& result);

// The control's id and style.
int id_of(HWND control);
DWORD style_of(HWND control);
bool enabled(HWND control);
// The shift key is held.
bool shift_down();

// The height of a font's characters (tmHeight) and the size of a text in it.
int font_height(HFONT font);
SIZE text_size(HFONT font, std::u16string_view text);

// A point of a message's lParam.
inline POINT point_of(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
inline bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// What a user's mouse does, for the controls' "choose" (the test driver's
// clicks): a click (or a double click) at a point of the window's client
// area, the queue run afterwards. False where a user could not click.
bool user_click(HWND hwnd, POINT client, bool double_click = false);

// The item a navigation key (arrows, Home, End, Page Up, Page Down) moves
// a list box's selection to; -1 for another key or an empty list.
int list_key_target(HWND list, UINT virtual_key);

// The edit part of a combo box: the keys the combo box takes from it
// (true: taken), and whether the combo box's list is open.
bool combo_edit_key(HWND edit, UINT virtual_key);
bool combo_dropped(HWND combo);
// WM_GETDLGCODE's question (lParam) is about Enter or Escape going down.
bool asks_enter_or_escape(LPARAM lParam);

// The bars of a window (SB_HORZ, SB_VERT) drawn in its frame, and the
// parts of a bar: its arrows, the track between them and the thumb.
void draw_window_bars(HWND hwnd, HDC dc, const RECT& client_in_window);
struct BarParts {
  RECT up, down, track, thumb;
};
BarParts bar_parts(const RECT& bar, bool vertical, int min_pos, int max_pos, UINT page, int pos);
void draw_bar(HDC dc, const RECT& bar, bool vertical, int min_pos, int max_pos, UINT page, int pos, bool enabled);

}  // namespace vplat::user
