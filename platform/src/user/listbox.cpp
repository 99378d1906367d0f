// The "ListBox" class, and the "ComboLBox" pop-up list of a combo box (the
// same procedure with LBS_COMBOBOX: it tells its combo box instead of a
// parent, and its owner-drawn items are the combo box's). One selection;
// items sorted without regard to case with LBS_SORT; owner-drawn fixed
// items measured once and drawn through WM_DRAWITEM; a vertical bar in the
// frame while the items do not fit.
#include <algorithm>
#include <cstring>

#include "user/controls.h"
#include "user/dialog.h"
#include "user/draw.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// `item_from` fills one of the two: the text when the list keeps strings, else `data` with the raw
// lParam. In a list with strings, `data` stays 0 until LB_SETITEMDATA sets it.
struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
};

struct ListState : ControlData {
  std::vector<Item> items;
  // -1 for none. `insert` and `erase` shift it so that it stays on the same item.
  int selection = -1;
  // The row that carries the focus mark and from which the keys move. It stays 0 in an empty list,
  // so a reader has to look at the count before using it as an index.
  int caret = 0;
  int top = 0;
  // 0 until `measure` runs in WM_CREATE, which is why the divisions by it go through `std::max(1,
  // ...)`.
  int item_height = 0;
  std::vector<int> tabs;  // pixels; empty: every 32 dialog units
  bool focused = false;
  bool pressed = false;  // the left button went down in the list
  HWND combo = nullptr;  // the combo box of a ComboLBox
  // Remembers the WS_VSCROLL asked for at creation, as WM_NCCREATE may take that style off the
  // window again.
  bool wants_bar = false;
  // Stops recursion: WM_SIZE calls `update_bar` too, so if showing or hiding the bar resizes the
  // client area, the nested call returns at once.
  bool updating_bar = false;
};

ListState& state(HWND list) { return control_data<ListState>(list); }

int count(const ListState& s) { return static_cast<int>(s.items.size()); }
// The index is read as an int, so a WPARAM of -1 comes out negative and is refused.
bool valid(const ListState& s, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count(s); }

bool owner_drawn(HWND list) { return (style_of(list) & LBS_OWNERDRAWFIXED) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps just a value per item. Adding, comparing,
// finding and LB_GETTEXT all branch on this.
bool has_strings(HWND list) { return !owner_drawn(list) || (style_of(list) & LBS_HASSTRINGS); }

// Who hears of the owner-drawn items: the combo box's parent for a ComboLBox.
HWND owner_of(HWND list, const ListState& s) { return GetParent(s.combo ? s.combo : list); }
// Item messages name the combo box and its id instead of the pop-up list, to match the
// ODT_COMBOBOX type they carry.
HWND item_window(HWND list, const ListState& s) { return s.combo ? s.combo : list; }
UINT control_type(const ListState& s) { return s.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

void tell(HWND list, const ListState& s, WORD code) {
  if (s.combo) {
    SendMessageW(s.combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id_of(list)), code), reinterpret_cast<LPARAM>(list));
  } else {
    notify_parent(list, code);
  }
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6, and the 4 pixels left over do
// not count. At least 1, so paging and scrolling still move in a list lower than one row.
int visible_rows(HWND list, const ListState& s) {
  RECT c;
  GetClientRect(list, &c);
  return std::max(1, height(c) / std::max(1, s.item_height));
}

// The highest `top` that leaves no blank rows at the end: 10 items in 6 rows give 4, and 0 when
// everything fits.
int max_top(HWND list, const ListState& s) { return std::max(0, count(s) - visible_rows(list, s)); }

// In client coordinates and without a range check: a row above `top` gets a negative y, and row 0
// of an empty list gets the place where a first item would be.
RECT item_rect(HWND list, const ListState& s, int i) {
  RECT c;
  GetClientRect(list, &c);
  const int y = (i - s.top) * s.item_height;
  return {0, y, c.right, y + s.item_height};
}

void update_bar(HWND list, ListState& s) {
  if (!s.wants_bar || s.updating_bar) return;
  s.updating_bar = true;
  // The range ends at the last index and the page is the number of whole rows, so the thumb's last
  // position equals `max_top`: 10 items and 6 rows give 9 - 6 + 1 = 4. When the page covers the
  // range the bar goes away, unless SIF_DISABLENOSCROLL keeps it there greyed.
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, std::max(0, count(s) - 1), static_cast<UINT>(visible_rows(list, s)), s.top, 0};
  if (style_of(list) & LBS_DISABLENOSCROLL) info.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(list, SB_VERT, &info, TRUE);
  s.updating_bar = false;
}

void set_top(HWND list, ListState& s, int top) {
  top = std::clamp(top, 0, max_top(list, s));
  // An unchanged top costs no repaint, so callers need not check first.
  if (top == s.top) return;
  s.top = top;
  update_bar(list, s);
  InvalidateRect(list, nullptr, TRUE);
}

// Scrolls as little as it can: an item above becomes the first row, one below becomes the last
// whole row. With 6 rows and `top` 0, item 8 gives 8 - 6 + 1 = 3, which shows 3 to 8.
void ensure_visible(HWND list, ListState& s, int i) {
  if (i < 0) return;
  if (i < s.top) set_top(list, s, i);
  else if (i >= s.top + visible_rows(list, s)) set_top(list, s, i - visible_rows(list, s) + 1);
}

UINT item_state(HWND list, const ListState& s, int i) {
  UINT st = 0;
  if (i == s.selection) st |= ODS_SELECTED;
  if (s.focused && i == s.caret) st |= ODS_FOCUS;
  if (!enabled(list) || (s.combo && !enabled(s.combo))) st |= ODS_DISABLED;
  return st;
}

// `i` may be -1 for an empty list that has the focus: the owner then gets item -1, no data, the
// focus state alone and the rectangle of the top row, so it can still show where the focus is.
void send_draw_item(HWND list, const ListState& s, HDC dc, int i, UINT action) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = control_type(s);
  dis.CtlID = static_cast<UINT>(id_of(item_window(list, s)));
  dis.itemID = static_cast<UINT>(i);
  dis.itemAction = action;
  dis.itemState = i >= 0 ? item_state(list, s, i) : (s.focused ? ODS_FOCUS : 0);
  dis.hwndItem = item_window(list, s);
  dis.hDC = dc;
  dis.rcItem = item_rect(list, s, std::max(i, s.top));
  dis.itemData = i >= 0 && valid(s, static_cast<WPARAM>(i)) ? s.items[static_cast<std::size_t>(i)].data : 0;
  // Selected before the message goes out, so an owner that just writes text gets the list's font.
  SelectObject(dc, font_of(s));
  SendMessageW(owner_of(list, s), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// A row's text with its tabs at the tab stops.
void draw_tabbed(HDC dc, HWND list, const ListState& s, std::u16string_view text, RECT r, COLORREF ink) {
  // One base width is four horizontal dialog units, so `base * 8` below is the default of 32
  // units: 48 pixels for a base of 6.
  const int base = base_units(font_of(s)).cx;
  const bool tabs = (style_of(list) & LBS_USETABSTOPS) != 0;
  int x = r.left;
  std::size_t start = 0;
  for (;;) {
    // Without LBS_USETABSTOPS no tab is looked for, and the whole text is drawn as one part.
    const std::size_t tab = tabs ? text.find(u'\t', start) : std::u16string_view::npos;
    const std::u16string_view part = text.substr(start, tab == std::u16string_view::npos ? tab : tab - start);
    RECT pr{x, r.top, r.right, r.bottom};
    draw::text(dc, font_of(s), part, pr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ink);
    if (tab == std::u16string_view::npos) return;
    // The next stop beyond the text drawn so far.
    const int used = x + text_size(font_of(s), part).cx - r.left;
    int stop = 0;
    // With several stops the first one beyond the text is taken; past the last of them, the next
    // part starts eight base widths after the text.
    if (s.tabs.size() > 1) {
      auto it = std::find_if(s.tabs.begin(), s.tabs.end(), [&](int t) { return t > used; });
      stop = it != s.tabs.end() ? *it : used + base * 8;
    } else {
      // A single stop is a distance that repeats. With 48, text that ends at 50 goes on at (50 /
      // 48 + 1) * 48 = 96, and so does text that ends exactly at 48. The minimum of 1 keeps a stop
      // of 0 from dividing by zero.
      const int every = s.tabs.empty() ? base * 8 : std::max(1, s.tabs[0]);
      stop = (used / every + 1) * every;
    }
    x = r.left + stop;
    start = tab + 1;
  }
}

void draw_plain_item(HWND list, const ListState& s, HDC dc, int i) {
  const RECT r = item_rect(list, s, i);
  const bool selected = i == s.selection;
  draw::fill(dc, r, draw::sys(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Grey goes before the highlight colour, so a disabled list shows its selected row in grey ink
  // on the highlight.
  const COLORREF ink = draw::sys(!enabled(list) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  draw_tabbed(dc, list, s, s.items[static_cast<std::size_t>(i)].text, {r.left + 2, r.top, r.right - 2, r.bottom}, ink);
  if (s.focused && i == s.caret) draw::focus_mark(dc, r);
}

// Draws items whose state changed at once, as the platform does.
void draw_now(HWND list, const ListState& s, int i, UINT action) {
  auto w = find_window(list);
  // Nothing is drawn while redrawing is switched off or the window or one of its parents is
  // hidden.
  if (!w || !w->redraw || !visible_chain(list)) return;
  if (i >= 0 && (i < s.top || i >= s.top + visible_rows(list, s))) return;
  // Rows the list draws itself wait for the next WM_PAINT; the owner of owner-drawn rows is asked
  // right here, outside any paint cycle, through a DC of its own.
  if (!owner_drawn(list)) {
    InvalidateRect(list, nullptr, TRUE);
    return;
  }
  HDC dc = GetDC(list);
  send_draw_item(list, s, dc, i, action);
  ReleaseDC(list, dc);
}

void paint(HWND list, ListState& s) {
  PaintScope paint(list);
  HDC dc = paint.dc();
  draw::fill(dc, paint.client(), draw::sys(COLOR_WINDOW));
  // One row more than the whole ones, so that a row cut off at the bottom edge is painted as well.
  const int last = std::min(count(s), s.top + visible_rows(list, s) + 1);
  for (int i = s.top; i < last; ++i) {
    if (owner_drawn(list)) {
      send_draw_item(list, s, dc, i, ODA_DRAWENTIRE);
    } else {
      draw_plain_item(list, s, dc, i);
    }
  }
  if (count(s) == 0 && s.focused && owner_drawn(list)) send_draw_item(list, s, dc, -1, ODA_FOCUS);
}

// The caret moves: the item that had it is drawn again without the focus,
// then the new one with it, so a list that draws its own focus frame shows
// one.
void move_caret(HWND list, ListState& s, int to) {
  const int old = s.caret;
  if (to == old) return;
  // Stored before either row is drawn, as `item_state` reads it: the old row then comes out
  // without ODS_FOCUS and the new one with it.
  s.caret = to;
  if (!s.focused) return;
  if (valid(s, static_cast<WPARAM>(old))) draw_now(list, s, old, ODA_FOCUS);
  draw_now(list, s, to, ODA_FOCUS);
}

// The selection moves first, the caret after it.
void set_selection(HWND list, ListState& s, int i) {
  // Tells nobody: the callers decide whether and when a notification goes out, so a program's
  // LB_SETCURSEL stays silent while a user's move does not.
  const int old = s.selection;
  if (i != old) {
    s.selection = i;
    if (old >= 0) draw_now(list, s, old, ODA_SELECT);
    if (i >= 0) {
      // Has to come before the draw, since `draw_now` skips a row that is out of view.
      ensure_visible(list, s, i);
      draw_now(list, s, i, ODA_SELECT);
    }
  }
  // Runs even when the selection stays the same, which brings back a caret that LB_SETCARETINDEX
  // had moved away. Clearing the selection leaves the caret alone, so the keys go on from there.
  if (i != -1) move_caret(list, s, i);
}

// Below 0 when `a` sorts before the item at `index_b`. `a` is not in the list yet, hence index -1
// for it in WM_COMPAREITEM. Without strings the order is whatever the owner answers.
int compare(HWND list, const ListState& s, const Item& a, int index_b) {
  const Item& b = s.items[static_cast<std::size_t>(index_b)];
  if (has_strings(list)) return lstrcmpiW(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = control_type(s);
  cis.CtlID = static_cast<UINT>(id_of(item_window(list, s)));
  cis.hwndItem = item_window(list, s);
  cis.itemID1 = static_cast<UINT>(-1);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(index_b);
  cis.itemData2 = b.data;
  cis.dwLocaleId = GetUserDefaultLCID();
  return static_cast<int>(SendMessageW(owner_of(list, s), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

// The text is copied into the item, so the caller's buffer may go once the message returns. A null
// lParam gives an item without text.
Item item_from(HWND list, LPARAM lParam) {
  Item it;
  if (has_strings(list)) {
    if (lParam) it.text = vplat::wview(reinterpret_cast<LPCWSTR>(lParam));
  } else {
    it.data = static_cast<ULONG_PTR>(lParam);
  }
  return it;
}

// Puts the item exactly where asked, LBS_SORT or not; finding the sorted place is `add`'s work. A
// negative index appends, one equal to the count is allowed, and anything beyond returns LB_ERR.
LRESULT insert(HWND list, ListState& s, int at, Item item) {
  if (at < 0) at = count(s);
  if (at > count(s)) return LB_ERR;
  s.items.insert(s.items.begin() + at, std::move(item));
  // Keeps the selection on its item: with item 2 selected, an insertion at 1 makes it 3.
  if (s.selection >= at) ++s.selection;
  update_bar(list, s);
  InvalidateRect(list, nullptr, TRUE);
  return at;
}

LRESULT add(HWND list, ListState& s, Item item) {
  int at = count(s);
  if (style_of(list) & LBS_SORT) {
    // After the items it does not sort before.
    int lo = 0, hi = count(s);
    // A binary search, so it counts on the items being in order already; LB_INSERTSTRING can break
    // that order. Equal items count as "not before", so adding "C" to "a", "c", "c" moves `lo`
    // from 0 to 2 to 3 and puts it last.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (compare(list, s, item, mid) < 0) hi = mid;
      else lo = mid + 1;
    }
    at = lo;
  }
  return insert(list, s, at, std::move(item));
}

// Lets the owner release what the item's data refers to. An item whose data is 0 is dropped
// without a message. Has to run while the item is still in the list, as it reads the data from
// there.
void tell_deleted(HWND list, const ListState& s, int i) {
  const ULONG_PTR data = s.items[static_cast<std::size_t>(i)].data;
  if (!data) return;
  DELETEITEMSTRUCT dis{control_type(s), static_cast<UINT>(id_of(item_window(list, s))), static_cast<UINT>(i),
                       item_window(list, s), data};
  SendMessageW(owner_of(list, s), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT erase(HWND list, ListState& s, int i) {
  if (!valid(s, static_cast<WPARAM>(i))) return LB_ERR;
  tell_deleted(list, s, i);
  s.items.erase(s.items.begin() + i);
  // Erasing the selected item leaves no selection instead of passing it to a neighbour; an item
  // erased before it moves its index down by one.
  if (s.selection == i) s.selection = -1;
  else if (s.selection > i) --s.selection;
  // The inner `std::max` keeps the upper bound at 0 for an empty list, as `std::clamp` needs a
  // range that is not reversed.
  s.caret = std::clamp(s.caret, 0, std::max(0, count(s) - 1));
  s.top = std::clamp(s.top, 0, max_top(list, s));
  update_bar(list, s);
  InvalidateRect(list, nullptr, TRUE);
  return count(s);
}

void reset(HWND list, ListState& s) {
  for (int i = 0; i < count(s); ++i) tell_deleted(list, s, i);
  s.items.clear();
  s.selection = -1;
  s.caret = 0;
  s.top = 0;
  update_bar(list, s);
  InvalidateRect(list, nullptr, TRUE);
}

// The first item after `start` (-1: from the first), round to the start,
// whose text begins with (or equals) `text`.
LRESULT find(HWND list, const ListState& s, WPARAM start, LPARAM lParam, bool exact) {
  const int n = count(s);
  if (n == 0) return LB_ERR;
  // The search begins behind `start` and comes to `start` itself last: with 5 items and start 2
  // the order is 3, 4, 0, 1, 2. For the last item `from` equals `n`, and the modulo below takes it
  // to 0.
  const int from = static_cast<int>(start) < 0 || static_cast<int>(start) >= n ? 0 : static_cast<int>(start) + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    const Item& it = s.items[static_cast<std::size_t>(i)];
    // Without strings the lParam is the value itself and is compared with the data; `exact` then
    // makes no difference.
    if (!has_strings(list)) {
      if (it.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    const std::u16string_view want = lParam ? vplat::wview(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string_view();
    if (exact ? vplat::equal_nocase(it.text, want)
              : it.text.size() >= want.size() && vplat::equal_nocase(std::u16string_view(it.text).substr(0, want.size()), want))
      return i;
  }
  return LB_ERR;
}

void measure(HWND list, ListState& s) {
  // Also the height offered to the owner of an owner-drawn list: if the owner leaves `itemHeight`
  // alone, the font's height stays.
  s.item_height = std::max(1, font_height(font_of(s)));
  if (!owner_drawn(list)) return;
  RECT c;
  GetClientRect(list, &c);
  MEASUREITEMSTRUCT mis{control_type(s), static_cast<UINT>(id_of(item_window(list, s))), 0,
                        static_cast<UINT>(c.right), static_cast<UINT>(s.item_height), 0};
  SendMessageW(owner_of(list, s), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // The same 1 to 255 that LB_SETITEMHEIGHT accepts.
  s.item_height = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
}

// A user's move of the selection: LBN_SELCHANGE when it changed.
void user_select(HWND list, ListState& s, int i) {
  if (i < 0 || i >= count(s) || (style_of(list) & LBS_NOSEL)) return;
  const int old = s.selection;
  set_selection(list, s, i);
  // Sent after the selection has moved, so a handler that asks LB_GETCURSEL gets the new item.
  if (old != i && (style_of(list) & LBS_NOTIFY)) tell(list, s, LBN_SELCHANGE);
}

void key_down(HWND list, ListState& s, UINT vk) {
  if (style_of(list) & LBS_WANTKEYBOARDINPUT) {
    const LRESULT r = SendMessageW(GetParent(list), WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(s.caret)),
                                   reinterpret_cast<LPARAM>(list));
    // -2 means the parent has dealt with the key, so the list does nothing more; -1 leaves the key
    // to the usual move below.
    if (r == -2) return;
    if (r >= 0 && r < count(s)) move_caret(list, s, static_cast<int>(r));
  }
  const int to = list_key_target(list, vk);
  if (to >= 0) user_select(list, s, to);
}

// As `find` starts behind the caret, typing a letter again steps through the items that begin with
// it: in "ant", "ape", "bee" with the caret on 0, "a" goes to 1 and the next "a" back to 0.
// Control characters such as backspace search for nothing.
void char_search(HWND list, ListState& s, WCHAR ch) {
  if (!has_strings(list) || ch < 0x20) return;
  const WCHAR want[2] = {ch, 0};
  const LRESULT i = find(list, s, static_cast<WPARAM>(s.caret), reinterpret_cast<LPARAM>(want), false);
  if (i != LB_ERR) user_select(list, s, static_cast<int>(i));
}

int item_at(const ListState& s, POINT p) {
  // Checked apart because integer division rounds towards zero: -5 / 16 is 0, which would hit the
  // top row.
  if (p.y < 0) return -1;
  const int i = s.top + p.y / std::max(1, s.item_height);
  return i < count(s) ? i : -1;
}

// Integral height: a whole number of rows within the frame.
void integral(HWND list, const ListState& s, WINDOWPOS& pos) {
  // A combo box's list keeps the size it is given, and before `measure` has run there is no row
  // height to round to.
  if ((pos.flags & SWP_NOSIZE) || (style_of(list) & LBS_NOINTEGRALHEIGHT) || s.combo || s.item_height <= 0) return;
  auto w = find_window(list);
  const Insets in = frame_insets(w->style, w->ex_style);
  // Rounds down, but to no less than one row: a height of 105 with 2 pixels of frame above and
  // below leaves 101, which is 6 rows of 16, so the window becomes 96 + 4 = 100 high.
  const int inner = pos.cy - in.top - in.bottom;
  const int rows = std::max(1, inner / s.item_height);
  pos.cy = rows * s.item_height + in.top + in.bottom;
}

void set_tabs(ListState& s, WPARAM n, const int* stops) {
  const int base = base_units(font_of(s)).cx;
  s.tabs.clear();
  // From dialog units to pixels: a stop of 40 with a base of 6 becomes 60. A null array leaves the
  // list empty, which brings back the default stops.
  for (WPARAM i = 0; stops && i < n; ++i) s.tabs.push_back(MulDiv(stops[i], base, 4));
}

}  // namespace

// Works out where a key would take the selection and moves nothing itself. Returns -1 for an empty
// list and for keys that do not move.
int list_key_target(HWND list, UINT vk) {
  ListState& s = state(list);
  const int n = count(s);
  if (n == 0) return -1;
  // One row less than fits, so a row of the old page stays in sight: 6 rows move by 5.
  const int page = std::max(1, visible_rows(list, s) - 1);
  const int at = s.caret;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      return std::max(0, at - 1);
    case VK_DOWN:
    case VK_RIGHT:
      // With nothing selected, the first press takes the caret's own item instead of stepping over
      // it: a fresh list goes to item 0, not 1.
      return s.selection < 0 ? std::min(at, n - 1) : std::min(n - 1, at + 1);
    case VK_PRIOR:
      return std::max(0, at - page);
    case VK_NEXT:
      return std::min(n - 1, at + page);
    case VK_HOME:
      return 0;
    case VK_END:
      return n - 1;
  }
  return -1;
}

// Works in three steps: creation and font changes first, then `common_message`, then the list's
// own messages. A message that `common_message` answers does not reach the second switch, so a
// case for it would have to stand in the first.
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  ListState& s = state(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (w->style & LBS_COMBOBOX) {
        // Whoever creates a ComboLBox has to pass the combo box's handle as the creation
        // parameter; without it the list acts as a plain one.
        s.combo = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
      } else if (w->style & WS_BORDER) {
        // A plain border is drawn as the platform's sunken edge.
        w->style &= ~WS_BORDER;
        w->ex_style |= WS_EX_CLIENTEDGE;
      }
      s.wants_bar = (w->style & WS_VSCROLL) != 0;
      // The window starts without its bar, and `update_bar` brings it in once the items no longer
      // fit. `wants_bar` has to be read first, as this clears the bit it comes from. With
      // LBS_DISABLENOSCROLL the bar stays.
      if (s.wants_bar && !(w->style & LBS_DISABLENOSCROLL)) w->style &= ~WS_VSCROLL;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CREATE: {
      // First, since both the bar and the rounding of the height need the row height.
      measure(hwnd, s);
      update_bar(hwnd, s);
      RECT r;
      GetWindowRect(hwnd, &r);
      // Asks for the size it already has, to let WM_WINDOWPOSCHANGING round the height now that
      // the row height is known.
      set_window_pos(hwnd, nullptr, 0, 0, width(r), height(r), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFONT: {
      s.font = reinterpret_cast<HFONT>(wParam);
      // An owner-drawn list keeps the height its owner gave; a new font does not change it.
      if (!owner_drawn(hwnd)) {
        s.item_height = std::max(1, font_height(font_of(s)));
        RECT r;
        GetWindowRect(hwnd, &r);
        set_window_pos(hwnd, nullptr, 0, 0, width(r), height(r), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      update_bar(hwnd, s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
  }
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_DESTROY:
      for (int i = 0; i < count(s); ++i) tell_deleted(hwnd, s, i);
      s.items.clear();
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys and characters for its own navigation. Tab is not
      // asked for, so it still leaves the list.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_WINDOWPOSCHANGING:
      if (lParam) integral(hwnd, s, *reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_SIZE:
      // A list that grows may have scrolled too far: with 10 items and `top` 4, going from 6 to 8
      // rows brings `top` back to 2, so no blank rows show at the end.
      s.top = std::clamp(s.top, 0, max_top(hwnd, s));
      update_bar(hwnd, s);
      return 0;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      // Set before the draw, which reads it to decide on ODS_FOCUS. An empty list draws item -1
      // instead of a caret row.
      s.focused = true;
      draw_now(hwnd, s, count(s) ? s.caret : -1, ODA_FOCUS);
      if (!s.combo) notify_parent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      draw_now(hwnd, s, count(s) ? s.caret : -1, ODA_FOCUS);
      if (!s.combo) notify_parent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      // The list of a combo box leaves the activation where it is.
      if (s.combo) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!s.combo && GetFocus() != hwnd) SetFocus(hwnd);
      const int i = item_at(s, point_of(lParam));
      // Goes round `user_select` on purpose of order: the selection follows the press at once,
      // while LBN_SELCHANGE waits for the button to come up.
      if (i >= 0 && !(w->style & LBS_NOSEL)) set_selection(hwnd, s, i);
      s.pressed = true;
      if (message == WM_LBUTTONDBLCLK && !s.combo && (w->style & LBS_NOTIFY)) notify_parent(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Both are needed: `pressed` says the press began in this list, MK_LBUTTON that the button
      // is still down.
      if (s.pressed && (wParam & MK_LBUTTON)) {
        const int i = item_at(s, point_of(lParam));
        if (i >= 0) set_selection(hwnd, s, i);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s.pressed) return 0;
      // Cleared before anyone is told, so a handler that sends the list further messages finds no
      // press under way.
      s.pressed = false;
      if (s.combo) {
        // Let go on an item picks it; elsewhere the pick is cancelled.
        tell(hwnd, s, item_at(s, point_of(lParam)) >= 0 ? LBN_SELCHANGE : LBN_SELCANCEL);
      } else if ((w->style & LBS_NOTIFY) && count(s)) {
        // Sent on each release in a list with items, even if the selection is the same as before;
        // `user_select` sends it for keys just when it changed.
        notify_parent(hwnd, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      key_down(hwnd, s, static_cast<UINT>(wParam));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CHAR:
      char_search(hwnd, s, static_cast<WCHAR>(wParam));
      return 0;
    case LB_ADDSTRING:
      return add(hwnd, s, item_from(hwnd, lParam));
    case LB_INSERTSTRING:
      return insert(hwnd, s, static_cast<int>(wParam), item_from(hwnd, lParam));
    case LB_DELETESTRING:
      return erase(hwnd, s, static_cast<int>(wParam));
    case LB_RESETCONTENT:
      reset(hwnd, s);
      return LB_OKAY;
    case LB_SETCURSEL:
      // Clearing the selection returns LB_ERR although it succeeds, as the message is defined to.
      if (static_cast<int>(wParam) == -1) {
        set_selection(hwnd, s, -1);
        return LB_ERR;
      }
      if (!valid(s, wParam)) return LB_ERR;
      set_selection(hwnd, s, static_cast<int>(wParam));
      return static_cast<LRESULT>(wParam);
    case LB_GETCURSEL:
      return s.selection >= 0 ? s.selection : LB_ERR;
    case LB_GETTEXT: {
      if (!valid(s, wParam) || !lParam) return LB_ERR;
      const Item& it = s.items[wParam];
      if (!has_strings(hwnd)) {
        std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      // The size of the caller's buffer is not known here: it needs room for LB_GETTEXTLEN
      // characters and the closing zero, which that length leaves out.
      std::copy(it.text.begin(), it.text.end(), out);
      out[it.text.size()] = 0;
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
      if (!valid(s, wParam)) return LB_ERR;
      return has_strings(hwnd) ? static_cast<LRESULT>(s.items[wParam].text.size()) : sizeof(ULONG_PTR);
    case LB_GETCOUNT:
      return count(s);
    case LB_SELECTSTRING: {
      const LRESULT i = find(hwnd, s, wParam, lParam, false);
      if (i != LB_ERR) set_selection(hwnd, s, static_cast<int>(i));
      return i;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return find(hwnd, s, wParam, lParam, message == LB_FINDSTRINGEXACT);
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted for an empty list as well, so resetting the scroll position needs no
      // check of the count.
      if (!valid(s, wParam) && !(wParam == 0 && count(s) == 0)) return LB_ERR;
      set_top(hwnd, s, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_GETITEMRECT:
      if (!lParam || (!valid(s, wParam) && !(wParam == 0 && count(s) == 0))) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = item_rect(hwnd, s, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_GETITEMDATA:
      return valid(s, wParam) ? static_cast<LRESULT>(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(s, wParam)) return LB_ERR;
      s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_SETCARETINDEX:
      if (!valid(s, wParam)) return LB_ERR;
      // Into view first, or `draw_now` would skip the row. The selection stays where it is.
      ensure_visible(hwnd, s, static_cast<int>(wParam));
      move_caret(hwnd, s, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_GETCARETINDEX:
      return s.caret;
    case LB_SETITEMHEIGHT: {
      const int h = LOWORD(static_cast<DWORD_PTR>(lParam));
      if (h <= 0 || h > 255) return LB_ERR;
      s.item_height = h;
      s.top = std::clamp(s.top, 0, max_top(hwnd, s));
      update_bar(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      return s.item_height;
    case LB_SETTABSTOPS:
      if (!(w->style & LBS_USETABSTOPS)) return FALSE;
      set_tabs(s, wParam, reinterpret_cast<const int*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LB_ITEMFROMPOINT: {
      const POINT p = point_of(lParam);
      RECT c;
      GetClientRect(hwnd, &c);
      const int i = item_at(s, p);
      // The high word is 0 for a point on an item inside the client area. Otherwise it is 1 and
      // the low word holds a row clamped to the items: with 3 rows of 16 and `top` 0, a y of 100
      // gives 6, clamped to 2.
      if (i >= 0 && contains(c, p)) return MAKELONG(static_cast<WORD>(i), 0);
      const int nearest = std::clamp(s.top + p.y / std::max(1, s.item_height), 0, std::max(0, count(s) - 1));
      return MAKELONG(static_cast<WORD>(nearest), 1);
    }
    case kChooseMessage: {
      // A user's click on the item: into sight first, as the user scrolls.
      const LRESULT i = lParam ? find(hwnd, s, static_cast<WPARAM>(-1), lParam, true) : LB_ERR;
      if (i == LB_ERR || !has_strings(hwnd)) return FALSE;
      ensure_visible(hwnd, s, static_cast<int>(i));
      // Taken after the scrolling, since the rectangle depends on `top`. The click goes to the
      // middle of the row through `user_click` instead of setting the selection directly.
      const RECT r = item_rect(hwnd, s, static_cast<int>(i));
      return user_click(hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}) ? TRUE : FALSE;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
