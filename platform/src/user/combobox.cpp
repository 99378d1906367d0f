// The "ComboBox" class: a selection field (CBS_DROPDOWNLIST) or an edit
// part (CBS_DROPDOWN, an "Edit" child with id 1001) over a drop-down
// "ComboLBox" list, which holds the items: the CB_ messages of the items go
// to it as LB_ messages. What the parent hears, in which order, is written
// in vplat/user/lists.h.
#include <algorithm>

#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

// This id tells the edit part apart as a child of the box. child_command itself compares window
// handles, not this id.
constexpr int kEditId = 1001;
constexpr int kEdge = 2;           // the sunken frame
// Equal to twice kEdge + 1, the inset field_rect takes at top and bottom, so where client and
// window height agree the field is exactly field_height tall.
constexpr int kFieldPadding = 6;   // frame and room around the field's item
constexpr int kDefaultMinVisible = 30;

// One box's state, made by control_data on first use. The items and the selection are not kept
// here: the list holds them, and selection() and item_text() ask it each time. edit stays null for
// CBS_DROPDOWNLIST, and much of the code below tests it to tell the two kinds of box apart.
struct ComboState : ControlData {
  HWND list = nullptr;
  HWND edit = nullptr;
  int field_height = 0;  // the selection field's item height
  int drop_height = 0;   // the height given for the box with its list open
  int min_visible = kDefaultMinVisible;
  bool dropped = false;
  // Set by drop_down after the parent has heard CBN_DROPDOWN; cancel goes back to it. -1 means
  // nothing was selected.
  int dropped_index = -1;  // the selection when the list opened
  bool focused = false;
  // While set, child_command swallows EN_UPDATE and EN_CHANGE, so the parent hears CBN_EDITUPDATE
  // and CBN_EDITCHANGE only for changes the box did not make itself.
  bool quiet_edit = false;  // the program sets the edit part's text
  // Keeps WM_WINDOWPOSCHANGING from taking the closed height that place_parts sets for a new
  // drop_height.
  bool sizing = false;      // the box sets its own height
};

ComboState& state(HWND combo) { return control_data<ComboState>(combo); }

DWORD kind(HWND combo) { return style_of(combo) & 3; }
// CBS_DROPDOWNLIST has both low bits set, so the two bits are compared as a value and not tested
// one by one.
bool has_edit(HWND combo) { return kind(combo) != CBS_DROPDOWNLIST; }
bool owner_drawn(HWND combo) { return (style_of(combo) & CBS_OWNERDRAWFIXED) != 0; }

// Before the list is made and after WM_DESTROY has cleared it, the answer is CB_ERR. CB_ERR and
// LB_ERR are both -1, so callers may compare with either and hand the list's result on unchanged.
LRESULT to_list(const ComboState& s, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return s.list ? SendMessageW(s.list, message, wParam, lParam) : CB_ERR;
}

int selection(const ComboState& s) { return static_cast<int>(to_list(s, LB_GETCURSEL)); }

std::u16string item_text(const ComboState& s, int i) {
  // The length leaves out the terminating null, so the buffer gets one more character and is cut
  // back afterwards. A negative length means there is no such item, and the text is empty.
  const LRESULT n = to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return {};
  std::u16string t(static_cast<std::size_t>(n) + 1, u'\0');
  to_list(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<std::size_t>(n));
  return t;
}

int closed_height(const ComboState& s) { return s.field_height + kFieldPadding; }

// In client coordinates. With a client width of 100 and a scroll bar width of 17, the button runs
// from x = 81 to 98, and field_rect then ends at 80.
RECT button_rect(HWND combo) {
  RECT c;
  GetClientRect(combo, &c);
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  return {c.right - kEdge - w, kEdge, c.right - kEdge, c.bottom - kEdge};
}

RECT field_rect(HWND combo) {
  RECT c;
  GetClientRect(combo, &c);
  return {kEdge + 1, kEdge + 1, button_rect(combo).left - 1, c.bottom - kEdge - 1};
}

// Gives the box its closed height at its present width and fits the edit part into the field. It
// must run after each change of field_height, as in WM_SETFONT and CB_SETITEMHEIGHT.
void place_parts(HWND combo, ComboState& s) {
  RECT c;
  GetWindowRect(combo, &c);
  // Without the flag, a box given 200 with its list open would have its drop_height overwritten by
  // the closed height, say 24, the first time its font changed.
  s.sizing = true;
  set_window_pos(combo, nullptr, 0, 0, width(c), closed_height(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s.sizing = false;
  if (s.edit) {
    const RECT f = field_rect(combo);
    move_window(s.edit, f.left, f.top, width(f), height(f), TRUE);
  }
  InvalidateRect(combo, nullptr, TRUE);
}

void tell(HWND combo, WORD code) { notify_parent(combo, code); }

// The field shows the selection again: the edit part gets its text.
void show_selection(HWND combo, ComboState& s) {
  if (s.edit) {
    const int i = selection(s);
    // No selection empties the edit part.
    const std::u16string t = i >= 0 ? item_text(s, i) : std::u16string();
    s.quiet_edit = true;
    SetWindowTextW(s.edit, t.c_str());
    s.quiet_edit = false;
    // Text set while the box has the focus is selected whole, as got_focus does on entry, so
    // typing replaces it.
    if (s.focused) SendMessageW(s.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(combo, nullptr, TRUE);
}

void drop_down(HWND combo, ComboState& s) {
  if (s.dropped || !s.list) return;
  // The parent hears this before the list is measured, since it may fill the list in answer. The
  // count, the selection and the item height are therefore read only afterwards.
  tell(combo, CBN_DROPDOWN);
  // The handler may have destroyed the box, or opened the list itself with CB_SHOWDROPDOWN.
  if (!IsWindow(combo) || s.dropped) return;
  s.dropped = true;
  s.dropped_index = selection(s);
  RECT r;
  GetWindowRect(combo, &r);
  // An empty list still shows one row. min_visible is at least 1, because CB_SETMINVISIBLE refuses
  // less, so the clamp's bounds stay in order. Three items of height 16 give 3 * 16 + 2 = 50, the
  // 2 being the list's border; 100 items show 30 rows by default.
  const int items = std::clamp(static_cast<int>(to_list(s, LB_GETCOUNT)), 1, s.min_visible);
  const int item_height = static_cast<int>(to_list(s, LB_GETITEMHEIGHT));
  // The list is a popup, so it is placed in screen coordinates, right under the box.
  // SWP_NOACTIVATE leaves the activation where it was.
  set_window_pos(s.list, HWND_TOP, r.left, r.bottom, width(r), items * item_height + 2,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (s.dropped_index >= 0) to_list(s, LB_SETTOPINDEX, static_cast<WPARAM>(s.dropped_index));
  InvalidateRect(combo, nullptr, TRUE);
}

// Closes the list: CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP when
// it was open.
void roll_up(HWND combo, ComboState& s, bool ok) {
  tell(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // A closed list gets the first notification only; lost_focus relies on that. The handler may
  // also have destroyed the box or closed the list by now, and then there is nothing left to
  // close.
  if (!IsWindow(combo) || !s.dropped) return;
  // Cleared before CBN_CLOSEUP goes out, so a parent that asks CB_GETDROPPEDSTATE in its handler
  // is told the list is closed.
  s.dropped = false;
  if (IsWindow(s.list))
    set_window_pos(s.list, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(combo, nullptr, TRUE);
  tell(combo, CBN_CLOSEUP);
}

// Runs on the list's LBN_SELCHANGE, when the list already holds the new selection. The parent
// hears CBN_SELENDOK, CBN_CLOSEUP and then CBN_SELCHANGE, and the field shows the new item before
// the first of them.
void pick(HWND combo, ComboState& s) {
  show_selection(combo, s);
  roll_up(combo, s, true);
  if (IsWindow(combo)) tell(combo, CBN_SELCHANGE);
}

// The open list cancelled: the selection it had when it opened comes back.
void cancel(HWND combo, ComboState& s) {
  // Escape and the list's LBN_SELCANCEL may arrive with the list closed; they then change nothing
  // and tell nothing.
  if (!s.dropped) return;
  if (selection(s) != s.dropped_index) {
    if (s.dropped_index >= 0) to_list(s, LB_SETCURSEL, static_cast<WPARAM>(s.dropped_index));
    else to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  }
  show_selection(combo, s);
  roll_up(combo, s, false);
  if (IsWindow(combo)) tell(combo, CBN_SELCHANGE);
}

// A user's move of the selection by the keyboard.
void key_select(HWND combo, ComboState& s, int to) {
  // A negative target and the present selection both stop here, so a key that moves nothing sends
  // no notifications.
  if (to < 0 || to == selection(s)) return;
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(to));
  show_selection(combo, s);
  // With the list open, CBN_SELENDOK waits for roll_up, when Enter or F4 accepts the choice. With
  // it closed, the move is final at once.
  if (!s.dropped) tell(combo, CBN_SELENDOK);
  if (IsWindow(combo)) tell(combo, CBN_SELCHANGE);
}

void got_focus(HWND combo, ComboState& s) {
  // The flag makes CBN_SETFOCUS go out once for each stay of the focus, however often the box or
  // its edit part reports it.
  if (s.focused) return;
  s.focused = true;
  if (s.edit) SendMessageW(s.edit, EM_SETSEL, 0, -1);
  InvalidateRect(combo, nullptr, TRUE);
  tell(combo, CBN_SETFOCUS);
}

void lost_focus(HWND combo, ComboState& s, HWND to) {
  // A move between the box, its edit part and its list is not a loss of focus. A null `to` counts
  // as leaving.
  if (!s.focused || (to && (to == combo || IsChild(combo, to) || to == s.list))) return;
  if (s.dropped) {
    cancel(combo, s);
  } else {
    // The list is closed here, so this sends CBN_SELENDCANCEL and no CBN_CLOSEUP.
    roll_up(combo, s, false);
  }
  if (!IsWindow(combo)) return;
  s.focused = false;
  InvalidateRect(combo, nullptr, TRUE);
  tell(combo, CBN_KILLFOCUS);
}

void paint(HWND combo, ComboState& s) {
  PaintScope paint(combo);
  HDC dc = paint.dc();
  RECT r = paint.client();
  draw::sunken(dc, r);
  const bool on = enabled(combo);
  draw::fill(dc, r, draw::sys(on ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT button = button_rect(combo);
  draw::button_face(dc, button, s.dropped);
  draw::arrow(dc, button, draw::Arrow::kDown, draw::sys(on ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The edit part is a window of its own and paints the field itself.
  if (s.edit) return;
  const RECT f = field_rect(combo);
  const int i = selection(s);
  // With the list open, the field drops its highlight.
  const bool highlight = s.focused && !s.dropped;
  if (owner_drawn(combo)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(id_of(combo));
    // With no selection, -1 becomes the largest UINT, and itemData below is 0. The owner is still
    // asked to draw and must expect that id.
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (on ? 0 : ODS_DISABLED);
    dis.hwndItem = combo;
    dis.hDC = dc;
    dis.rcItem = f;
    dis.itemData = i >= 0 ? static_cast<ULONG_PTR>(to_list(s, LB_GETITEMDATA, static_cast<WPARAM>(i))) : 0;
    SelectObject(dc, font_of(s));
    // The owner draws the entry in the field left of the arrow; what runs
    // past the field is cut there, as the platform cuts it, and never
    // drawn over the arrow.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
    SendMessageW(GetParent(combo), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    // Takes back the clipping and whatever the owner selected into the DC since SaveDC.
    RestoreDC(dc, saved);
    return;
  }
  if (highlight) draw::fill(dc, f, draw::sys(COLOR_HIGHLIGHT));
  RECT t{f.left + 2, f.top, f.right - 2, f.bottom};
  draw::text(dc, font_of(s), i >= 0 ? item_text(s, i) : std::u16string(), t,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
             draw::sys(!on ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  if (highlight) draw::focus_mark(dc, f);
}

// Makes the box's list and edit part; false when one cannot be made, and
// the box is not made either, as the platform's is not.
bool create(HWND combo, ComboState& s, const CREATESTRUCTW& cs) {
  // Kept before place_parts shrinks the box to its closed height, because CB_GETDROPPEDCONTROLRECT
  // answers with it.
  s.drop_height = cs.cy;
  s.field_height = font_height(font_of(s)) + 2;
  if (owner_drawn(combo)) {
    // Item -1 stands for the selection field. The owner may change the proposed font height, and
    // its answer is held within 1 to 255, the range CB_SETITEMHEIGHT also accepts.
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(id_of(combo)), static_cast<UINT>(-1),
                          static_cast<UINT>(std::max(0, cs.cx)), static_cast<UINT>(font_height(font_of(s))), 0};
    SendMessageW(GetParent(combo), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    s.field_height = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
  }
  const DWORD style = style_of(combo);
  // LBS_NOTIFY makes the list send the LBN_ codes child_command waits for. LBS_NOINTEGRALHEIGHT
  // keeps the height drop_down sets from being rounded to whole items. WS_VISIBLE is left out, so
  // the list stays hidden until it drops.
  DWORD list_style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
  if (style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
  if (style & CBS_SORT) list_style |= LBS_SORT;
  s.list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, list_style, 0, 0, std::max(0, cs.cx), 0, combo,
                           nullptr, cs.hInstance, combo);
  if (!s.list) return false;
  if (has_edit(combo)) {
    DWORD edit_style = WS_CHILD | WS_VISIBLE;
    if (style & CBS_AUTOHSCROLL) edit_style |= ES_AUTOHSCROLL;
    // WM_ENABLE passes on later changes only, so a box made disabled must hand the style to its
    // edit part here.
    if (style & WS_DISABLED) edit_style |= WS_DISABLED;
    s.edit = CreateWindowExW(0, u"Edit", nullptr, edit_style, 0, 0, 0, 0, combo,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kEditId)), cs.hInstance, nullptr);
    if (!s.edit) return false;
  }
  place_parts(combo, s);
  return true;
}

// The edit part's and the list's news.
void child_command(HWND combo, ComboState& s, WPARAM wParam, LPARAM lParam) {
  const auto from = reinterpret_cast<HWND>(lParam);
  const WORD code = HIWORD(wParam);
  if (from == s.list) {
    if (code == LBN_SELCHANGE) pick(combo, s);
    if (code == LBN_SELCANCEL) cancel(combo, s);
    return;
  }
  // A command from a menu has a null lParam, which would equal the null edit of a CBS_DROPDOWNLIST
  // box; the second test keeps it out.
  if (from != s.edit || !s.edit) return;
  switch (code) {
    case EN_SETFOCUS:
      got_focus(combo, s);
      break;
    case EN_KILLFOCUS:
      // EN_KILLFOCUS does not say where the focus went, so the window that has it now is asked
      // for.
      lost_focus(combo, s, GetFocus());
      break;
    case EN_UPDATE:
      if (!s.quiet_edit) tell(combo, CBN_EDITUPDATE);
      break;
    case EN_CHANGE:
      if (!s.quiet_edit) tell(combo, CBN_EDITCHANGE);
      break;
  }
}

// Picks an item by its exact text through clicks, so the parent hears what a user's choice would
// make it hear. FALSE when the text is not in the list, the list does not open or a click is not
// possible.
LRESULT choose(HWND combo, ComboState& s, LPCWSTR text) {
  const auto find = [&] {
    return to_list(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  };
  if (find() == LB_ERR) return FALSE;
  // The user opens the list (the button of an edit part), then clicks the
  // item where the open list shows it: its owner may fill it anew as it
  // opens.
  if (!s.dropped) {
    const RECT b = button_rect(combo);
    const RECT f = field_rect(combo);
    // An edit part keeps the clicks in the field to itself, so only the button opens its list.
    const RECT at = s.edit ? b : f;
    if (!user_click(combo, {(at.left + at.right) / 2, (at.top + at.bottom) / 2})) return FALSE;
  }
  if (!IsWindow(combo) || !s.dropped) return FALSE;
  // Searched again because the CBN_DROPDOWN handler may have moved or removed the item. If it is
  // gone, the list is closed again.
  const LRESULT i = find();
  if (i == LB_ERR) {
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return FALSE;
  }
  // Scrolls the item into view first; otherwise its rectangle could lie outside the list's client
  // area and the click would miss.
  to_list(s, LB_SETTOPINDEX, static_cast<WPARAM>(i));
  RECT r{};
  to_list(s, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  return user_click(s.list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}) ? TRUE : FALSE;
}

}  // namespace

// The keys are sent on as WM_KEYDOWN, so both kinds of box share one handling. Enter and Escape
// are taken only while the list is open; otherwise false leaves them to the caller.
bool combo_edit_key(HWND edit, UINT vk) {
  auto e = find_window(edit);
  auto c = e ? find_window(e->parent) : nullptr;
  if (!c || !c->cls || c->cls->proc != combobox_proc) return false;
  ComboState& s = state(c->handle);
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F4:
      SendMessageW(c->handle, WM_KEYDOWN, vk, 0);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      if (!s.dropped) return false;
      SendMessageW(c->handle, WM_KEYDOWN, vk, 0);
      return true;
  }
  return false;
}

bool combo_dropped(HWND combo) {
  auto c = find_window(combo);
  // The window procedure is compared before state() is called: on another kind of control,
  // control_data would replace that control's data with a new ComboState.
  return c && c->cls && c->cls->proc == combobox_proc && state(combo).dropped;
}

LRESULT CALLBACK combobox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  ComboState& s = state(hwnd);
  // These messages come before common_message because the box must act on its parts first.
  // WM_ENABLE breaks out of the switch so that common_message still repaints the box.
  switch (message) {
    case WM_NCCREATE:
      // The scroll bar styles are the list's: the box itself shows no bar.
      w->style &= ~(WS_VSCROLL | WS_HSCROLL);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      if (s.edit) SendMessageW(s.edit, WM_SETFONT, wParam, lParam);
      if (s.list) SendMessageW(s.list, WM_SETFONT, wParam, lParam);
      // An owner-drawn field keeps the height its owner measured or CB_SETITEMHEIGHT set.
      if (!owner_drawn(hwnd)) s.field_height = font_height(font_of(s)) + 2;
      place_parts(hwnd, s);
      return 0;
    case WM_SETTEXT: {
      if (s.edit) {
        s.quiet_edit = true;
        const LRESULT r = SendMessageW(s.edit, WM_SETTEXT, wParam, lParam);
        s.quiet_edit = false;
        return r;
      }
      // Without an edit part, a text can only choose an item that matches it exactly. With no
      // match the selection stays and the answer is CB_ERR.
      const LRESULT i = to_list(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (i == LB_ERR) return CB_ERR;
      to_list(s, LB_SETCURSEL, static_cast<WPARAM>(i));
      show_selection(hwnd, s);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s.edit) return SendMessageW(s.edit, message, wParam, lParam);
      const int i = selection(s);
      return answer_text(i >= 0 ? item_text(s, i) : std::u16string(), message, wParam, lParam);
    }
    case WM_ENABLE:
      if (s.edit) EnableWindow(s.edit, wParam ? TRUE : FALSE);
      break;
  }
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_CREATE:
      // -1 makes the window's creation fail when the list or the edit part could not be made.
      return lParam && !create(hwnd, s, *reinterpret_cast<const CREATESTRUCTW*>(lParam)) ? -1 : 0;
    case WM_DESTROY:
      if (IsWindow(s.list)) DestroyWindow(s.list);
      // Messages that still come after this get CB_ERR from to_list.
      s.list = nullptr;
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // A size given is the size with the list open; the box keeps its field's height.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // A box with field height 18 that is given a height of 200 keeps 200 as drop_height and
      // becomes 18 + 6 = 24 high.
      if (pos && !(pos->flags & SWP_NOSIZE) && !s.sizing) {
        s.drop_height = pos->cy;
        pos->cy = closed_height(s);
      }
      return 0;
    }
    case WM_SIZE:
      if (s.edit) {
        const RECT f = field_rect(hwnd);
        move_window(s.edit, f.left, f.top, width(f), height(f), TRUE);
      }
      return 0;
    case WM_GETDLGCODE: {
      // The open list takes Enter and Escape from the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped && asks_enter_or_escape(lParam) ? DLGC_WANTMESSAGE : 0);
    }
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      if (s.edit) {
        // got_focus then follows from the edit part's EN_SETFOCUS. This move also takes the focus
        // from the box itself, which is why WM_KILLFOCUS is ignored when there is an edit part.
        SetFocus(s.edit);
      } else {
        got_focus(hwnd, s);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!s.edit) lost_focus(hwnd, s, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd && GetFocus() != s.edit) SetFocus(hwnd);
      // Taking the focus sends CBN_SETFOCUS, and its handler may destroy the box.
      if (!IsWindow(hwnd)) return 0;
      // The selection field or the button opens and closes the list; an
      // edit part takes its own clicks.
      if (s.edit && !contains(button_rect(hwnd), point_of(lParam))) return 0;
      if (s.dropped) {
        cancel(hwnd, s);
      } else {
        drop_down(hwnd, s);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_F4:  // opens and closes the list
          // Keeps the selection the keys have moved to, unlike Escape. No CBN_SELCHANGE is needed,
          // since key_select sent one with each move.
          if (s.dropped) roll_up(hwnd, s, true);
          else drop_down(hwnd, s);
          return 0;
        case VK_ESCAPE:
          cancel(hwnd, s);
          return 0;
        case VK_RETURN:
          if (s.dropped) roll_up(hwnd, s, true);
          return 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
          // These keys move the caret in an edit part, so they must not change the selection.
          if (s.edit) return 0;
          [[fallthrough]];
        default: {
          const int to = list_key_target(s.list, static_cast<UINT>(wParam));
          if (to < 0) break;
          key_select(hwnd, s, to);
          return 0;
        }
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CHAR:
      if (!s.edit && wParam >= 0x20) {
        const WCHAR prefix[2] = {static_cast<WCHAR>(wParam), 0};
        // LB_FINDSTRING starts after the given item and wraps round, so typing a letter again
        // steps through its items. With Ash, Birch, Beech and Birch selected, "b" goes to Beech
        // and the next "b" back to Birch.
        const LRESULT i = to_list(s, LB_FINDSTRING, static_cast<WPARAM>(selection(s)), reinterpret_cast<LPARAM>(prefix));
        if (i != LB_ERR) key_select(hwnd, s, static_cast<int>(i));
      }
      return 0;
    case WM_COMMAND:
      child_command(hwnd, s, wParam, lParam);
      return 0;
    case CB_ADDSTRING:
      return to_list(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
      return to_list(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      const LRESULT r = to_list(s, LB_DELETESTRING, wParam, lParam);
      // Only the painted field is refreshed; an edit part keeps its text even when its item is
      // deleted.
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case CB_RESETCONTENT:
      to_list(s, LB_RESETCONTENT);
      show_selection(hwnd, s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return to_list(s, LB_GETCOUNT);
    case CB_GETCURSEL:
      return to_list(s, LB_GETCURSEL);
    case CB_SETCURSEL: {
      const LRESULT r = to_list(s, LB_SETCURSEL, wParam);
      // Runs whatever the result, because LB_SETCURSEL with -1 clears the selection and still
      // answers LB_ERR. The parent is told nothing of a selection the program sets.
      show_selection(hwnd, s);
      return r;
    }
    case CB_SELECTSTRING: {
      const LRESULT r = to_list(s, LB_SELECTSTRING, wParam, lParam);
      if (r != CB_ERR) show_selection(hwnd, s);
      return r;
    }
    case CB_FINDSTRING:
      return to_list(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return to_list(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETLBTEXT:
      return to_list(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return to_list(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA:
      return to_list(s, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA:
      return to_list(s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX:
      return to_list(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return to_list(s, LB_SETTOPINDEX, wParam);
    case CB_SETITEMHEIGHT: {
      const int h = static_cast<int>(lParam);
      if (h <= 0 || h > 255) return CB_ERR;
      // Index -1 means the selection field, whose height changes the box itself; other indexes go
      // to the list.
      if (static_cast<int>(wParam) == -1) {
        s.field_height = h;
        place_parts(hwnd, s);
        return CB_OKAY;
      }
      return to_list(s, LB_SETITEMHEIGHT, wParam, MAKELPARAM(static_cast<WORD>(h), 0));
    }
    case CB_GETITEMHEIGHT:
      return static_cast<int>(wParam) == -1 ? s.field_height : to_list(s, LB_GETITEMHEIGHT, wParam);
    case CB_LIMITTEXT:
      if (!s.edit) return CB_ERR;
      SendMessageW(s.edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return s.edit ? SendMessageW(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s.edit) return CB_ERR;
      // The two halves are sign-extended, so a high word of 0xFFFF becomes -1: start 0 with end -1
      // selects the whole text.
      SendMessageW(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))),
                   static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))));
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wParam) drop_down(hwnd, s);
      else if (s.dropped) roll_up(hwnd, s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      // The box's top plus the height given for it with its list open: top 50 and drop_height 200
      // give bottom 250.
      r.bottom = r.top + s.drop_height;
      *reinterpret_cast<RECT*>(lParam) = r;
      return TRUE;
    }
    case CB_SETMINVISIBLE:
      // Zero or less would put the clamp in drop_down out of order. A list already open keeps its
      // size until it next drops.
      if (static_cast<int>(wParam) <= 0) return FALSE;
      s.min_visible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return s.min_visible;
    case kChooseMessage:
      return lParam ? choose(hwnd, s, reinterpret_cast<LPCWSTR>(lParam)) : FALSE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
