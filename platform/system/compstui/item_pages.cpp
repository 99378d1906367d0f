// The pages of an item sheet: the tree of every item with the controls
// that change the chosen one (DP_STD_TREEVIEWPAGE), and the standard
// document pages that show their items as rows (DP_STD_DOCPROPPAGE1 and 2).
//
// What the sheet's callback hears: CPSUICB_REASON_SETACTIVE and
// CPSUICB_REASON_KILLACTIVE with the page, CPSUICB_REASON_OPTITEM_SETFOCUS
// when the user chooses an item in the tree, CPSUICB_REASON_SEL_CHANGED
// after a value changed (OldSel, or pOldSel for a text, holds the value
// before; a typed value counts when the user leaves its field, an
// up-down step at once), CPSUICB_REASON_PUSHBUTTON, CPSUICB_REASON_ECB_CHANGED and
// CPSUICB_REASON_EXTPUSH for the buttons of an item, CPSUICB_REASON_ABOUT,
// and CPSUICB_REASON_APPLYNOW once per Apply or OK. The item reasons come
// only for items with OPTIF_CALLBACK. Without CPSUIF_UPDATE_PERMISSION the
// values cannot be changed; the buttons still work.
#include <algorithm>
#include <optional>

#include "compstui_internal.h"

namespace compstui {
namespace {

enum Control : int {
  kTree = 1000,
  kLabel = 1001,
  kList = 1002,
  kCombo = 1003,
  kNumber = 1004,
  kUpDown = 1005,
  kUnits = 1006,
  kText = 1007,
  kPush = 1008,
  kExtCheck = 1009,
  kExtPush = 1010,
  kAbout = 1011,
  kFirstRow = 1100,  // the rows of a document page: label, control, up-down
};

bool is_list(BYTE type) {
  return type == TVOT_LISTBOX || type == TVOT_COMBOBOX || type == TVOT_2STATES || type == TVOT_3STATES ||
         type == TVOT_NSTATES_EX;
}

bool is_number(BYTE type) { return type == TVOT_UDARROW || type == TVOT_TRACKBAR || type == TVOT_SCROLLBAR; }

BYTE type_of(const OPTITEM& item) { return item.pOptType ? item.pOptType->Type : 0xFF; }

LONG low_of(const OPTITEM& item) { return static_cast<LONG>(item.pOptType->pOptParam[1].IconID); }
LONG high_of(const OPTITEM& item) { return static_cast<LONG>(item.pOptType->pOptParam[1].lParam); }

// The state every page of an item sheet keeps.
struct PageState {
  PageContext* context = nullptr;
  HWND page = nullptr;
  bool filling = false;  // the page sets its controls: what they tell is not the user's
  // The tree page: its tree items by item index, and the item shown below.
  std::vector<HTREEITEM> nodes;
  int current = -1;
  // A document page: the item of each row.
  std::vector<int> rows;

  ItemSheet& sheet() const { return *context->sheet; }
  OPTITEM& item(int i) const { return sheet().record().pOptItem[i]; }
  bool may_change(const OPTITEM& item) const { return sheet().may_change() && !(item.Flags & OPTIF_DISABLED); }
};

PageState* state_of(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrW(page, DWLP_USER)); }

void set_text(HWND w, const std::u16string& text) { SetWindowTextW(w, text.c_str()); }

std::u16string window_text(HWND w) {
  std::u16string t(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, u'\0');
  t.resize(static_cast<std::size_t>(GetWindowTextW(w, t.data(), static_cast<int>(t.size()))));
  return t;
}

// Fills a list box or combo box with an item's options that are not
// hidden, each with its index, and chooses the item's own.
void fill_options(const PageState& s, HWND box, const OPTITEM& item, bool combo) {
  const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT, add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  const UINT data = combo ? CB_SETITEMDATA : LB_SETITEMDATA, select = combo ? CB_SETCURSEL : LB_SETCURSEL;
  SendMessageW(box, reset, 0, 0);
  WPARAM chosen = static_cast<WPARAM>(-1);
  for (WORD o = 0; o < item.pOptType->Count; ++o) {
    if (item.pOptType->pOptParam[o].Flags & OPTPF_HIDE) continue;
    const std::u16string t = s.sheet().option_text(item, o);
    const LRESULT at = SendMessageW(box, add, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageW(box, data, static_cast<WPARAM>(at), o);
    if (o == item.Sel) chosen = static_cast<WPARAM>(at);
  }
  SendMessageW(box, select, chosen, 0);
}

void show_number(HWND edit, HWND updown, const OPTITEM& item) {
  SendMessageW(updown, UDM_SETRANGE32, static_cast<WPARAM>(low_of(item)), high_of(item));
  SendMessageW(updown, UDM_SETPOS32, 0, item.Sel);
  set_text(edit, vplat::from_utf8(std::to_string(item.Sel)));
}

// An option of the tree page's list, drawn by the page: an option that
// the other choices rule out (OPTPF_OVERLAY_WARNING_ICON) carries a red
// stop mark before its text.
void draw_option(const PageState& s, const DRAWITEMSTRUCT& d) {
  RECT r = d.rcItem;
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  FillRect(d.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (static_cast<int>(d.itemID) < 0 || s.current < 0) return;
  const OPTITEM& item = s.item(s.current);
  const LRESULT length = SendMessageW(d.hwndItem, LB_GETTEXTLEN, d.itemID, 0);
  std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(d.hwndItem, LB_GETTEXT, d.itemID,
                                                                      reinterpret_cast<LPARAM>(text.data())),
                                                          0)));
  const int side = std::max<int>(4, r.bottom - r.top - 4);
  const bool ruled_out = item.pOptType && d.itemData < item.pOptType->Count &&
                         (item.pOptType->pOptParam[d.itemData].Flags & OPTPF_OVERLAY_WARNING_ICON);
  if (ruled_out) {
    HBRUSH red = CreateSolidBrush(RGB(208, 0, 0));
    HGDIOBJ old_brush = SelectObject(d.hDC, red);
    HGDIOBJ old_pen = SelectObject(d.hDC, GetStockObject(NULL_PEN));
    Ellipse(d.hDC, r.left + 2, r.top + 2, r.left + 3 + side, r.top + 3 + side);
    SelectObject(d.hDC, old_pen);
    SelectObject(d.hDC, old_brush);
    DeleteObject(red);
    const int bar = std::max(1, side / 5);
    RECT white{r.left + 2 + side / 5, r.top + 2 + side / 2 - bar / 2, r.left + 3 + side - side / 5,
               r.top + 2 + side / 2 - bar / 2 + bar};
    FillRect(d.hDC, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  const bool enabled = IsWindowEnabled(d.hwndItem) != FALSE;
  SetTextColor(d.hDC, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(d.hDC, TRANSPARENT);
  RECT t{r.left + side + 8, r.top, r.right - 2, r.bottom};
  DrawTextW(d.hDC, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &r);
}

// ---------------------------------------------------------------- changes

void changed(PageState& s) {
  SendMessageW(GetParent(s.page), PSM_CHANGED, reinterpret_cast<WPARAM>(s.page), 0);
  s.sheet().refresh_pages();
}

// The user chose option or number `sel` of item `i`.
void choose(PageState& s, int i, LONG sel) {
  OPTITEM& item = s.item(i);
  if (item.Sel == sel || !s.may_change(item)) return;
  const LONG old = item.Sel;
  item.Sel = sel;
  changed(s);
  if (item.Flags & OPTIF_CALLBACK) s.sheet().call(CPSUICB_REASON_SEL_CHANGED, &item, s.page, old);
}

// The user typed into the text of item `i`: it goes into the item's buffer
// (pOptParam[1].IconID characters with the terminator), cut to fit.
void type_text(PageState& s, int i, const std::u16string& text) {
  OPTITEM& item = s.item(i);
  const std::size_t capacity = static_cast<std::size_t>(item.pOptType->pOptParam[1].IconID);
  if (!item.pSel || capacity == 0 || !s.may_change(item)) return;
  std::u16string old(vplat::wview(item.pSel));
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, item.pSel);
  item.pSel[n] = u'\0';
  if (old == item.pSel) return;
  changed(s);
  if (item.Flags & OPTIF_CALLBACK) s.sheet().call(CPSUICB_REASON_SEL_CHANGED, &item, s.page, 0, old.data());
}

// A number typed: taken when it is one and lies in the item's range.
void type_number(PageState& s, int i, const std::u16string& text) {
  if (text.empty() || text.size() > 9) return;
  LONG v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return;
    v = v * 10 + (c - u'0');
  }
  const OPTITEM& item = s.item(i);
  if (v >= low_of(item) && v <= high_of(item)) choose(s, i, v);
}

// ---------------------------------------------------------------- notifications of the sheet

std::optional<LRESULT> sheet_notified(PageState& s, UINT code) {
  OPTITEM* current = s.current >= 0 ? &s.item(s.current) : nullptr;
  switch (code) {
    case PSN_SETACTIVE:
      s.sheet().call(CPSUICB_REASON_SETACTIVE, current, s.page);
      return 0;
    case PSN_KILLACTIVE:
      s.sheet().call(CPSUICB_REASON_KILLACTIVE, current, s.page);
      return FALSE;
    case PSN_APPLY: {
      // One apply per sheet: the first of its pages answers for them all.
      const auto pages = s.sheet().page_windows();
      if (pages.empty() || pages.front() != s.page) return PSNRET_NOERROR;
      if (s.sheet().call(CPSUICB_REASON_APPLYNOW, current, s.page) == CPSUICB_ACTION_NO_APPLY_EXIT)
        return PSNRET_INVALID_NOCHANGEPAGE;
      set_result(s.sheet().node(), CPSUI_OK);
      return PSNRET_NOERROR;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the tree page

std::u16string tree_text(const PageState& s, const OPTITEM& item) {
  const std::u16string value = s.sheet().value_text(item);
  const std::u16string name = s.sheet().item_name(item);
  return value.empty() ? name : name + u": " + value;
}

HTREEITEM insert(HWND tree, HTREEITEM parent, const std::u16string& text, LPARAM param) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(text.c_str());
  ins.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// The items under the sheet's name, each under the item before it with a
// lower level; hidden items are left out.
void fill_tree(PageState& s) {
  const HWND tree = GetDlgItem(s.page, kTree);
  const COMPROPSHEETUI& r = s.sheet().record();
  s.filling = true;
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const HTREEITEM root = insert(tree, TVI_ROOT, name_of(r.pOptItemName, r.hInstCaller), -1);
  s.nodes.assign(r.cOptItem, nullptr);
  std::vector<std::pair<int, HTREEITEM>> open{{-1, root}};
  std::vector<std::pair<HTREEITEM, bool>> expand{{root, true}};
  for (WORD i = 0; i < r.cOptItem; ++i) {
    const OPTITEM& item = r.pOptItem[i];
    if (item.Flags & OPTIF_HIDE) continue;
    while (open.size() > 1 && open.back().first >= item.Level) open.pop_back();
    s.nodes[i] = insert(tree, open.back().second, tree_text(s, item), i);
    open.emplace_back(item.Level, s.nodes[i]);
    expand.emplace_back(s.nodes[i], !(item.Flags & OPTIF_COLLAPSE));
  }
  for (const auto& [node, wanted] : expand)
    if (wanted) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
  // The item chosen before stays chosen; at first the first item is.
  if (s.current < 0 || !s.nodes[static_cast<std::size_t>(s.current)]) {
    const auto first = std::find_if(s.nodes.begin(), s.nodes.end(), [](HTREEITEM h) { return h != nullptr; });
    s.current = first != s.nodes.end() ? static_cast<int>(first - s.nodes.begin()) : -1;
  }
  const HTREEITEM chosen = s.current >= 0 ? s.nodes[static_cast<std::size_t>(s.current)] : root;
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
  s.filling = false;
}

// Shows below the tree the controls of item `i` (none for a heading).
void show_controls(PageState& s, int i) {
  const HWND page = s.page;
  s.filling = true;
  s.current = i;
  for (int id : {kLabel, kList, kCombo, kNumber, kUpDown, kUnits, kText, kPush, kExtCheck, kExtPush})
    ShowWindow(GetDlgItem(page, id), SW_HIDE);
  auto show = [page](int id, bool enabled) {
    const HWND w = GetDlgItem(page, id);
    EnableWindow(w, enabled ? TRUE : FALSE);
    ShowWindow(w, SW_SHOW);
    return w;
  };
  if (i >= 0) {
    OPTITEM& item = s.item(i);
    const BYTE type = type_of(item);
    const bool may = s.may_change(item);
    const std::u16string name = s.sheet().item_name(item);
    if (item.pOptType && type != TVOT_PUSHBUTTON) {
      std::u16string label = text(kTextChange);
      if (const auto at = label.find(u"%s"); at != std::u16string::npos) label.replace(at, 2, name);
      set_text(show(kLabel, true), label);
    }
    if (is_list(type)) {
      const bool combo = type == TVOT_COMBOBOX;
      fill_options(s, show(combo ? kCombo : kList, may), item, combo);
    } else if (is_number(type)) {
      const HWND edit = show(kNumber, may);
      show_number(edit, show(kUpDown, may), item);
      set_text(show(kUnits, true), name_of(item.pOptType->pOptParam[0].pData, s.sheet().record().hInstCaller));
    } else if (type == TVOT_EDITBOX) {
      const HWND edit = show(kText, may);
      SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max<ULONG_PTR>(item.pOptType->pOptParam[1].IconID, 1) - 1),
                   0);
      set_text(edit, item.pSel ? std::u16string(vplat::wview(item.pSel)) : std::u16string());
    } else if (type == TVOT_PUSHBUTTON) {
      // The one push button takes the item's name and the width of it.
      const HWND push = show(kPush, !(item.Flags & OPTIF_DISABLED));
      set_text(push, name);
      HDC dc = GetDC(push);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(push, WM_GETFONT, 0, 0)));
      SIZE size{};
      GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
      ReleaseDC(push, dc);
      RECT r;
      GetWindowRect(push, &r);
      SetWindowPos(push, nullptr, 0, 0, size.cx + 16, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!(item.Flags & OPTIF_EXT_HIDE)) {
      const bool ext_enabled = !(item.Flags & (OPTIF_EXT_DISABLED | OPTIF_DISABLED));
      if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) && item.pExtPush) {
        set_text(show(kExtPush, ext_enabled), name_of(item.pExtPush->pTitle, s.sheet().record().hInstCaller));
      } else if (!(item.Flags & OPTIF_EXT_IS_EXTPUSH) && item.pExtChkBox) {
        const HWND box = show(kExtCheck, ext_enabled && may);
        set_text(box, name_of(item.pExtChkBox->pTitle, s.sheet().record().hInstCaller));
        SendMessageW(box, BM_SETCHECK, (item.Flags & OPTIF_ECB_CHECKED) ? BST_CHECKED : BST_UNCHECKED, 0);
      }
    }
  }
  s.filling = false;
}

// The tree shows the values again; it is built anew when items were
// hidden or shown.
void refresh_tree(PageState& s) {
  const COMPROPSHEETUI& r = s.sheet().record();
  bool same = s.nodes.size() == r.cOptItem;
  for (WORD i = 0; same && i < r.cOptItem; ++i) same = (s.nodes[i] == nullptr) == ((r.pOptItem[i].Flags & OPTIF_HIDE) != 0);
  if (!same) {
    fill_tree(s);
  } else {
    const HWND tree = GetDlgItem(s.page, kTree);
    for (WORD i = 0; i < r.cOptItem; ++i) {
      if (!s.nodes[i]) continue;
      const std::u16string t = tree_text(s, r.pOptItem[i]);
      TVITEMW item{};
      item.mask = TVIF_TEXT;
      item.hItem = s.nodes[i];
      item.pszText = const_cast<LPWSTR>(t.c_str());
      SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  if (s.current >= 0 && !s.nodes[static_cast<std::size_t>(s.current)]) s.current = -1;
  show_controls(s, s.current);
}

std::optional<LRESULT> tree_notified(PageState& s, const NMHDR& h) {
  if (h.idFrom == static_cast<UINT_PTR>(kTree) && h.code == TVN_SELCHANGEDW) {
    const auto& n = reinterpret_cast<const NMTREEVIEWW&>(h);
    const int i = static_cast<int>(n.itemNew.lParam);
    if (s.filling) return 0;
    // The caller hears of the focus before the item's controls show, so
    // that what it does to them (the push button's text) is in place.
    if (i >= 0 && (s.item(i).Flags & OPTIF_CALLBACK))
      s.sheet().call(CPSUICB_REASON_OPTITEM_SETFOCUS, &s.item(i), s.page);
    show_controls(s, i);
    return 0;
  }
  return std::nullopt;
}

void tree_command(PageState& s, int id, int code, HWND control) {
  if (s.filling) return;
  const int i = s.current;
  if (id == kAbout && code == BN_CLICKED) {
    s.sheet().call(CPSUICB_REASON_ABOUT, i >= 0 ? &s.item(i) : nullptr, s.page);
    return;
  }
  if (i < 0) return;
  OPTITEM& item = s.item(i);
  switch (id) {
    case kList:
      if (code == LBN_SELCHANGE) {
        const LRESULT at = SendMessageW(control, LB_GETCURSEL, 0, 0);
        if (at >= 0) choose(s, i, static_cast<LONG>(SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
      }
      break;
    case kCombo:
      if (code == CBN_SELCHANGE) {
        const LRESULT at = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (at >= 0) choose(s, i, static_cast<LONG>(SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
      }
      break;
    case kNumber:
      if (code == EN_KILLFOCUS) type_number(s, i, window_text(control));
      break;
    case kText:
      if (code == EN_KILLFOCUS) type_text(s, i, window_text(control));
      break;
    case kPush:
      if (code == BN_CLICKED && (item.Flags & OPTIF_CALLBACK)) s.sheet().call(CPSUICB_REASON_PUSHBUTTON, &item, s.page);
      break;
    case kExtCheck:
      if (code == BN_CLICKED) {
        item.Flags ^= OPTIF_ECB_CHECKED;
        changed(s);
        if (item.Flags & OPTIF_CALLBACK) s.sheet().call(CPSUICB_REASON_ECB_CHANGED, &item, s.page);
      }
      break;
    case kExtPush:
      if (code == BN_CLICKED && (item.Flags & OPTIF_CALLBACK)) s.sheet().call(CPSUICB_REASON_EXTPUSH, &item, s.page);
      break;
  }
}

// ---------------------------------------------------------------- the document pages

// The items each standard document page shows, by the public field they
// stand for.
bool on_page(WORD kind, BYTE dm_pub_id) {
  switch (kind) {
    case DP_STD_DOCPROPPAGE1:
      return dm_pub_id == DMPUB_ORIENTATION || dm_pub_id == DMPUB_DUPLEX || dm_pub_id == DMPUB_NUP ||
             dm_pub_id == DMPUB_COPIES_COLLATE || dm_pub_id == DMPUB_SCALE;
    case DP_STD_DOCPROPPAGE2:
      return dm_pub_id == DMPUB_FORMNAME || dm_pub_id == DMPUB_DEFSOURCE || dm_pub_id == DMPUB_MEDIATYPE ||
             dm_pub_id == DMPUB_PRINTQUALITY || dm_pub_id == DMPUB_COLOR;
  }
  return false;
}

int row_control(std::size_t row) { return kFirstRow + static_cast<int>(row) * 3 + 1; }

HWND make_control(HWND page, LPCWSTR cls, DWORD style, RECT du, int id) {
  MapDialogRect(page, &du);
  const HWND w = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, du.left, du.top, du.right - du.left,
                                 du.bottom - du.top, page, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)),
                                 nullptr, nullptr);
  SendMessageW(w, WM_SETFONT, static_cast<WPARAM>(SendMessageW(page, WM_GETFONT, 0, 0)), FALSE);
  return w;
}

void make_rows(PageState& s) {
  const COMPROPSHEETUI& r = s.sheet().record();
  for (WORD i = 0; i < r.cOptItem; ++i) {
    const OPTITEM& item = r.pOptItem[i];
    if ((item.Flags & OPTIF_HIDE) || !on_page(s.context->kind, item.DMPubID) ||
        !(is_list(type_of(item)) || is_number(type_of(item))))
      continue;
    const std::size_t row = s.rows.size();
    const int top = 9 + static_cast<int>(row) * 18;
    const int id = row_control(row);
    set_text(make_control(s.page, u"STATIC", SS_LEFT, {7, top + 2, 95, top + 10}, id - 1), s.sheet().item_name(item));
    if (is_list(type_of(item))) {
      make_control(s.page, u"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, {100, top, 245, top + 80}, id);
    } else {
      make_control(s.page, u"EDIT", WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, {100, top, 150, top + 12}, id);
      make_control(s.page, UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS,
                   {150, top, 160, top + 12}, id + 1);
    }
    s.rows.push_back(i);
  }
}

void refresh_rows(PageState& s) {
  s.filling = true;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    const OPTITEM& item = s.item(s.rows[row]);
    const HWND control = GetDlgItem(s.page, row_control(row));
    EnableWindow(control, s.may_change(item) ? TRUE : FALSE);
    if (is_list(type_of(item))) fill_options(s, control, item, true);
    else show_number(control, GetDlgItem(s.page, row_control(row) + 1), item);
  }
  s.filling = false;
}

void form_command(PageState& s, int id, int code, HWND control) {
  if (s.filling || id < kFirstRow) return;
  const std::size_t row = static_cast<std::size_t>(id - kFirstRow) / 3;
  if (row >= s.rows.size() || id != row_control(row)) return;
  const int i = s.rows[row];
  if (code == CBN_SELCHANGE) {
    const LRESULT at = SendMessageW(control, CB_GETCURSEL, 0, 0);
    if (at >= 0) choose(s, i, static_cast<LONG>(SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
  } else if (code == EN_KILLFOCUS && is_number(type_of(s.item(i)))) {
    type_number(s, i, window_text(control));
  }
}

// The number of the row whose up-down control stepped.
void form_scrolled(PageState& s, HWND updown, LONG position) {
  for (std::size_t row = 0; row < s.rows.size(); ++row)
    if (GetDlgItem(s.page, row_control(row) + 1) == updown) choose(s, s.rows[row], position);
}

void tree_scrolled(PageState& s, HWND updown, LONG position) {
  if (s.current >= 0 && updown == GetDlgItem(s.page, kUpDown)) choose(s, s.current, position);
}

// ---------------------------------------------------------------- the procedures

struct Hooks {
  void (*made)(PageState&);
  void (*refresh)(PageState&);
  void (*command)(PageState&, int id, int code, HWND control);
  std::optional<LRESULT> (*notified)(PageState&, const NMHDR&);
  void (*scrolled)(PageState&, HWND updown, LONG position);
};

INT_PTR page_proc(const Hooks& hooks, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* s = new PageState;
    s->context = reinterpret_cast<PageContext*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    s->page = page;
    s->context->hwnd = page;
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    if (!(s->sheet().record().Flags & CPSUIF_ABOUT_CALLBACK)) ShowWindow(GetDlgItem(page, kAbout), SW_HIDE);
    hooks.made(*s);
    hooks.refresh(*s);
    return TRUE;
  }
  PageState* s = state_of(page);
  if (!s) return FALSE;
  auto answer = [page](LRESULT r) {
    SetWindowLongPtrW(page, DWLP_MSGRESULT, r);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND:
      hooks.command(*s, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return FALSE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (!h) return FALSE;
      std::optional<LRESULT> r =
          h->hwndFrom == GetParent(page) ? sheet_notified(*s, h->code) : hooks.notified(*s, *h);
      return r ? answer(*r) : FALSE;
    }
    case WM_VSCROLL:
      // An up-down control's step: the number changes at once.
      if (LOWORD(wParam) == SB_THUMBPOSITION && !s->filling)
        hooks.scrolled(*s, reinterpret_cast<HWND>(lParam), static_cast<SHORT>(HIWORD(wParam)));
      return FALSE;
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!d || d->CtlID != static_cast<UINT>(kList)) return FALSE;
      draw_option(*s, *d);
      return TRUE;
    }
    case kRefreshItems:
      hooks.refresh(*s);
      return answer(0);
    case WM_DESTROY:
      s->context->hwnd = nullptr;
      return FALSE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(page, DWLP_USER, 0);
      delete s;
      return FALSE;
  }
  return FALSE;
}

const Hooks kTreeHooks = {
    fill_tree,
    refresh_tree,
    tree_command,
    tree_notified,
    tree_scrolled,
};

const Hooks kFormHooks = {
    make_rows,
    refresh_rows,
    form_command,
    [](PageState&, const NMHDR&) -> std::optional<LRESULT> { return std::nullopt; },
    form_scrolled,
};

}  // namespace

INT_PTR CALLBACK tree_page_proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return page_proc(kTreeHooks, page, message, wParam, lParam);
}

INT_PTR CALLBACK form_page_proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return page_proc(kFormHooks, page, message, wParam, lParam);
}

}  // namespace compstui
