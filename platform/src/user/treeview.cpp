// The tree view ("SysTreeView32"): items under items, each with a text, a
// value and a state; expanded, collapsed and selected by the program and
// by the user, with buttons and lines, and a vertical bar in the frame
// while the visible rows do not fit.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

// Keeps a tree of items, shows its open part as a list of equal rows and reports changes to the
// parent. Nodes live in a map keyed by handle, while roots and each node's children hold the
// handles in order. The list of rows is not stored: rows rebuilds it by walking the open items,
// and top and all row numbers are indexes into it. A change to the items or their state ends in
// changed, which refits the scroll position, the bar and the picture. The parent may alter the
// tree while it handles a notification, so code that goes on afterwards looks its nodes up again
// by handle.
constexpr int kIndent = 19;
constexpr int kButton = 9;

struct Node {
  HTREEITEM parent = nullptr;  // null: a top-level item
  // Handles in display order; each must have an entry in TreeState::nodes.
  std::vector<HTREEITEM> children;
  std::u16string text;
  // The text is asked from the parent each time it is needed, and the text field stays empty.
  bool callback = false;
  LPARAM param = 0;
  // TVIS_ bits. TVIS_EXPANDED decides whether the children get rows; select keeps TVIS_SELECTED in
  // step with TreeState::selected.
  UINT state = 0;
  int children_flag = 0;  // cChildren as the program gave it
};

struct TreeState : ControlData {
  // Holds the nodes themselves; the lists hold handles only. Pointers to nodes survive insertions
  // into an unordered_map, but not the erasure of their own node.
  std::unordered_map<HTREEITEM, Node> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM selected = nullptr;
  // An index into rows(), not a pixel offset; update_bar clamps it whenever the rows or the height
  // change.
  int top = 0;  // the first visible row
  bool focused = false;
};

HTREEITEM new_handle() {
  // Handles are never used again, in any tree.
  static std::atomic<ULONG_PTR> next{0x7A000000};
  // The addition is atomic, so trees on different threads draw different values. It yields the
  // sum, so the first handle is 0x7A000010.
  return reinterpret_cast<HTREEITEM>(next += 0x10);
}

TreeState& state(HWND tree) { return control_data<TreeState>(tree); }

// The check for handles that come from the program or may have died during a notification: null
// and unknown handles give nullptr.
Node* node(TreeState& s, HTREEITEM item) {
  auto it = s.nodes.find(item);
  return it == s.nodes.end() ? nullptr : &it->second;
}

bool is_root_marker(HTREEITEM item) { return !item || item == TVI_ROOT; }

// A parent that is not null must be a known item, since indexing the map with an unknown handle
// would create an empty node.
std::vector<HTREEITEM>& siblings(TreeState& s, HTREEITEM parent) {
  return parent ? s.nodes[parent].children : s.roots;
}

// The flag lets an item show a button and be expanded before it has any child, so that the parent
// can fill it in when TVN_ITEMEXPANDING arrives.
bool has_children(const Node& n) { return !n.children.empty() || n.children_flag != 0; }
bool expanded(const Node& n) { return (n.state & TVIS_EXPANDED) != 0; }

int item_height(const TreeState& s) {
  int h = font_height(font_of(s)) + 3;
  // Rounds an odd height up to an even one: 19 becomes 20, and 20 stays.
  return h + (h & 1);
}

// Depth first, each item ahead of its children, which is the order on the screen. The walk stops
// at a collapsed item, so items below it that are themselves marked expanded stay hidden and
// reappear when it opens.
void add_rows(TreeState& s, const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>& out) {
  for (HTREEITEM h : items) {
    out.push_back(h);
    const Node& n = s.nodes[h];
    if (expanded(n)) add_rows(s, n.children, out);
  }
}

// The items a user can see by scrolling: every item whose parents are expanded.
std::vector<HTREEITEM> rows(TreeState& s) {
  std::vector<HTREEITEM> out;
  add_rows(s, s.roots, out);
  return out;
}

// Gives -1 for an unknown item and for one under a collapsed parent. It rebuilds the whole list,
// so the cost grows with the number of open rows.
int row_of(TreeState& s, HTREEITEM item) {
  const auto r = rows(s);
  auto it = std::find(r.begin(), r.end(), item);
  return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

// Counts the parents: 0 for a top-level item, 1 for its child.
int level_of(TreeState& s, HTREEITEM item) {
  int level = 0;
  for (const Node* n = node(s, item); n && n->parent; n = node(s, n->parent)) ++level;
  return level;
}

int visible_count(HWND tree, const TreeState& s) {
  RECT c;
  GetClientRect(tree, &c);
  // Whole rows only: 105 pixels at 20 a row make 5. At least 1, so that paging and scrolling still
  // advance in a window lower than a row.
  return std::max(1, height(c) / item_height(s));
}

void update_bar(HWND tree, TreeState& s) {
  const int n = static_cast<int>(rows(s).size());
  // The last page stays full: with 30 rows of which 10 fit, top goes no further than 20. This must
  // come before the bar is set, which reports the same top.
  s.top = std::clamp(s.top, 0, std::max(0, n - visible_count(tree, s)));
  // The bar's range is inclusive, hence n - 1. With a page at least as large as the range,
  // SetScrollInfo hides the bar.
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, std::max(0, n - 1), static_cast<UINT>(visible_count(tree, s)), s.top, 0};
  SetScrollInfo(tree, SB_VERT, &info, TRUE);
}

void changed(HWND tree, TreeState& s) {
  update_bar(tree, s);
  InvalidateRect(tree, nullptr, TRUE);
}

std::u16string text_of(HWND tree, TreeState& s, HTREEITEM item) {
  Node* n = node(s, item);
  if (!n) return {};
  if (!n->callback) return n->text;
  NMTVDISPINFOW di{};
  WCHAR buf[260] = {};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = item;
  di.item.state = n->state;
  di.item.lParam = n->param;
  // The parent may write into this buffer or point pszText at text of its own; both are read the
  // same way below.
  di.item.pszText = buf;
  di.item.cchTextMax = 260;
  notify_parent(tree, TVN_GETDISPINFOW, di.hdr);
  // A null pointer or a resource number in place of a string counts as empty text. The answer is
  // not kept in the node.
  return di.item.pszText && !IS_INTRESOURCE(di.item.pszText) ? std::u16string(vplat::wview(di.item.pszText)) : std::u16string();
}

// An item that is null or unknown leaves the state and the value at zero, so one call serves both
// halves of a notification even when one side has no item.
void describe(TreeState& s, HTREEITEM item, TVITEMW& out) {
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = item;
  if (const Node* n = node(s, item)) {
    out.state = n->state;
    out.stateMask = 0xFFFF;
    out.lParam = n->param;
  }
}

// Returns the parent's answer. Callers treat a nonzero answer to the two "-ING" codes as a
// refusal, and ignore it for the others.
LRESULT tell(HWND tree, TreeState& s, UINT code, UINT action, HTREEITEM old_item, HTREEITEM new_item) {
  NMTREEVIEWW nm{};
  nm.action = action;
  describe(s, old_item, nm.itemOld);
  describe(s, new_item, nm.itemNew);
  return notify_parent(tree, code, nm.hdr);
}

// The item itself or one of its descendants.
bool within_item(TreeState& s, HTREEITEM ancestor, HTREEITEM item) {
  // Climbs from the item towards the root. With a null item, such as an absent selection, the loop
  // does not run and the answer is false.
  while (item) {
    if (item == ancestor) return true;
    const Node* n = node(s, item);
    if (!n) return false;
    item = n->parent;
  }
  return false;
}

// Declared early because the calls form a circle: set_expanded may select, select makes the item
// visible, and that may expand its parents.
bool select(HWND tree, TreeState& s, HTREEITEM item, UINT cause);

// Expands or collapses: asked and told when `tell_parent`. The selection
// inside a collapsed item moves up to it.
bool set_expanded(HWND tree, TreeState& s, HTREEITEM item, bool expand, bool tell_parent) {
  Node* n = node(s, item);
  if (!n || !has_children(*n)) return false;
  const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  if (tell_parent && tell(tree, s, TVN_ITEMEXPANDINGW, action, nullptr, item)) return false;
  // The parent may have deleted the item while it was asked.
  if (!(n = node(s, item))) return false;
  n->state = expand ? n->state | TVIS_EXPANDED : n->state & ~TVIS_EXPANDED;
  // Marks that the parent has heard about this item, so later TVM_EXPAND messages work silently.
  // Clicks and keys pass true and are told each time.
  if (tell_parent) n->state |= TVIS_EXPANDEDONCE;
  changed(tree, s);
  if (tell_parent) tell(tree, s, TVN_ITEMEXPANDEDW, action, nullptr, item);
  // select opens only the parents of the item it is given, so moving the selection up to this item
  // does not open it again. The parent can refuse the move, and then the selection stays on the
  // hidden item.
  if (!expand && s.selected != item && within_item(s, item, s.selected)) select(tree, s, item, TVC_UNKNOWN);
  return true;
}


// An expansion asked by the program (TVM_EXPAND): told only the first time.
LRESULT expand_message(HWND tree, TreeState& s, UINT flags, HTREEITEM item) {
  Node* n = node(s, item);
  if (!n) return FALSE;
  // TVE_TOGGLE is the bits of TVE_COLLAPSE and TVE_EXPAND together, so it also serves as the mask
  // that separates the action from the other flags.
  UINT what = flags & TVE_TOGGLE;
  if (what == TVE_TOGGLE) what = expanded(*n) ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND) {
    if (!has_children(*n)) return FALSE;
    // Already open counts as success, with no notification and no repaint.
    if (expanded(*n)) return TRUE;
    return set_expanded(tree, s, item, true, !(n->state & TVIS_EXPANDEDONCE)) ? TRUE : FALSE;
  }
  if (what != TVE_COLLAPSE) return FALSE;
  const bool was = expanded(*n);
  if (was) set_expanded(tree, s, item, false, !(n->state & TVIS_EXPANDEDONCE));
  // Looked up again because collapsing can notify the parent. The reset applies to an item that
  // was already collapsed as well.
  if ((n = node(s, item)) && (flags & TVE_COLLAPSERESET)) {
    // With the mark gone the next expansion is told again, and the parent can supply the children
    // anew.
    n->state &= ~TVIS_EXPANDEDONCE;
    // A copy, because each deletion takes its handle out of n->children.
    const std::vector<HTREEITEM> kids = n->children;
    for (HTREEITEM k : kids) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(k));
  }
  // Reports whether the item was open at the start, so a reset of a collapsed item deletes its
  // children and still returns FALSE.
  return was ? TRUE : FALSE;
}

void ensure_visible(HWND tree, TreeState& s, HTREEITEM item) {
  // Opens the collapsed parents from the nearest one upwards, since an item has a row only when
  // all of them are open.
  for (HTREEITEM p = node(s, item) ? node(s, item)->parent : nullptr; p; p = node(s, p)->parent) {
    if (!expanded(*node(s, p))) expand_message(tree, s, TVE_EXPAND, p);
    // The expansion may have notified the parent, which may have deleted p; the loop's next step
    // would then read a missing node.
    if (!node(s, p)) return;
  }
  const int r = row_of(s, item);
  // No row, for instance because the parent refused to open one of the items above.
  if (r < 0) return;
  // Scrolls as little as possible. With 10 rows fitting and top at 0, row 12 gives top 12 - 10 + 1
  // = 3 and becomes the bottom row; a row above the window becomes the top one.
  if (r < s.top) s.top = r;
  else if (r >= s.top + visible_count(tree, s)) s.top = r - visible_count(tree, s) + 1;
  changed(tree, s);
}

// A null item clears the selection. The new state is stored and scrolled into view before
// TVN_SELCHANGED goes out, so the parent then sees the finished change. False means an unknown
// item or a refusal.
bool select(HWND tree, TreeState& s, HTREEITEM item, UINT cause) {
  if (item && !node(s, item)) return false;
  // Selecting the current item again succeeds without notifying or scrolling.
  if (item == s.selected) return true;
  const HTREEITEM old = s.selected;
  if (tell(tree, s, TVN_SELCHANGINGW, cause, old, item)) return false;
  // The handler of TVN_SELCHANGING may have deleted the item that was about to be selected.
  if (item && !node(s, item)) return false;
  // The old item is looked up by handle, as it may be gone or null.
  if (Node* o = node(s, old)) o->state &= ~TVIS_SELECTED;
  s.selected = item;
  if (Node* n = node(s, item)) n->state |= TVIS_SELECTED;
  if (item) ensure_visible(tree, s, item);
  InvalidateRect(tree, nullptr, TRUE);
  tell(tree, s, TVN_SELCHANGEDW, cause, old, item);
  return true;
}

// Changes only the fields named in the mask, so insertion and TVM_SETITEM can share it.
void set_fields(Node& n, const TVITEMW& item) {
  if (item.mask & TVIF_TEXT) {
    // LPSTR_TEXTCALLBACKW is a marker and not a string, so it must be recognised before the
    // pointer is read as text.
    n.callback = item.pszText == LPSTR_TEXTCALLBACKW;
    n.text = !n.callback && item.pszText ? std::u16string(vplat::wview(item.pszText)) : std::u16string();
  }
  if (item.mask & TVIF_PARAM) n.param = item.lParam;
  // Bits outside stateMask keep their value: state 0x22 with mask 0x20 and new state 0 leaves
  // 0x02.
  if (item.mask & TVIF_STATE) n.state = (n.state & ~item.stateMask) | (item.state & item.stateMask);
  if (item.mask & TVIF_CHILDREN) n.children_flag = item.cChildren;
}

LRESULT insert(HWND tree, TreeState& s, const TVINSERTSTRUCTW* is) {
  if (!is) return 0;
  const HTREEITEM parent = is_root_marker(is->hParent) ? nullptr : is->hParent;
  // An unknown parent is refused here; siblings would otherwise create an empty node for it.
  if (parent && !node(s, parent)) return 0;
  Node n;
  n.parent = parent;
  set_fields(n, is->item);
  // These two bits record what this control did, so a new item starts without them whatever the
  // program passes. TVIS_EXPANDED is let through.
  n.state &= ~(TVIS_SELECTED | TVIS_EXPANDEDONCE);
  const HTREEITEM h = new_handle();
  auto& list = siblings(s, parent);
  // The end is also the place when hInsertAfter names an item that is not among these siblings.
  auto at = list.end();
  if (is->hInsertAfter == TVI_FIRST) {
    at = list.begin();
  } else if (is->hInsertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, ignoring case, so an equal text lands
    // after the existing ones. This yields a sorted list only if the siblings were sorted already,
    // and items with callback text compare as empty.
    at = std::find_if(list.begin(), list.end(), [&](HTREEITEM o) {
      return lstrcmpiW(s.nodes[o].text.c_str(), n.text.c_str()) > 0;
    });
  } else if (is->hInsertAfter != TVI_LAST) {
    auto after = std::find(list.begin(), list.end(), is->hInsertAfter);
    if (after != list.end()) at = after + 1;
  }
  // Taken as a number so that the place can be found again in the list fetched after the emplace.
  const auto index = at - list.begin();
  // The node enters the map before its handle enters a list, because code that walks the lists
  // expects every handle to have a node.
  s.nodes.emplace(h, std::move(n));
  auto& again = siblings(s, parent);  // the map may have moved on emplace
  again.insert(again.begin() + index, h);
  changed(tree, s);
  return reinterpret_cast<LRESULT>(h);
}

// Notifies from the top down but erases from the bottom up: the parent hears of an item while it
// and its children still exist, and the node goes once its children are gone.
void remove_subtree(HWND tree, TreeState& s, HTREEITEM item) {
  if (!node(s, item)) return;
  tell(tree, s, TVN_DELETEITEMW, TVC_UNKNOWN, item, nullptr);
  // The parent may have deleted this item itself during the notification.
  Node* n = node(s, item);
  if (!n) return;
  // A copy, because every removed child erases itself from n->children.
  const std::vector<HTREEITEM> kids = n->children;
  for (HTREEITEM k : kids) remove_subtree(tree, s, k);
  // The children's notifications give the parent further chances to delete this item.
  if (!(n = node(s, item))) return;
  // Unlinked before the node is erased; a handle left in the list would make add_rows create an
  // empty node for it.
  auto& list = siblings(s, n->parent);
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
  // Only clears the selection, without a notification; erase chooses the successor.
  if (s.selected == item) s.selected = nullptr;
  s.nodes.erase(item);
}

// Null and TVI_ROOT both mean the whole tree, which ends with no selection and no successor. A
// single item returns FALSE if unknown.
LRESULT erase(HWND tree, TreeState& s, HTREEITEM item) {
  if (is_root_marker(item)) {
    // A copy, since remove_subtree shortens roots while this loop runs.
    const std::vector<HTREEITEM> all = s.roots;
    for (HTREEITEM h : all) remove_subtree(tree, s, h);
    s.selected = nullptr;
    s.top = 0;
    changed(tree, s);
    return TRUE;
  }
  Node* n = node(s, item);
  if (!n) return FALSE;
  // A selection inside the item moves to its neighbour, else its parent.
  HTREEITEM next = nullptr;
  // The successor must be found now, while the item still has its place among its siblings.
  if (within_item(s, item, s.selected)) {
    const auto& list = siblings(s, n->parent);
    auto at = std::find(list.begin(), list.end(), item);
    // The order is previous sibling, then parent, then next sibling, so the last matters just for
    // the first top-level item: of A, B and C, deleting A gives B, and deleting B gives A.
    if (at != list.begin()) next = *(at - 1);
    else if (n->parent) next = n->parent;
    else if (at + 1 != list.end()) next = *(at + 1);
  }
  remove_subtree(tree, s, item);
  changed(tree, s);
  // The selection is already null here, so the parent is told of no old item. select itself
  // rejects the successor if a notification has removed it.
  if (next) select(tree, s, next, TVC_UNKNOWN);
  return TRUE;
}

// The first switch answers the codes that ignore the item, the second those that need a known one.
// A missing neighbour gives null.
HTREEITEM next_item(TreeState& s, UINT code, HTREEITEM item) {
  const auto r = rows(s);
  auto row = [&](int i) { return i >= 0 && i < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(i)] : nullptr; };
  switch (code) {
    case TVGN_ROOT:
      return s.roots.empty() ? nullptr : s.roots.front();
    case TVGN_CARET:
      return s.selected;
    case TVGN_FIRSTVISIBLE:
      return row(s.top);
    case TVGN_LASTVISIBLE:
      // The last row of the open tree, whether or not it is scrolled into the window.
      return r.empty() ? nullptr : r.back();
    case TVGN_DROPHILITE:
      return nullptr;
  }
  if (code == TVGN_CHILD && is_root_marker(item)) return s.roots.empty() ? nullptr : s.roots.front();
  Node* n = node(s, item);
  if (!n) return nullptr;
  switch (code) {
    case TVGN_PARENT:
      return n->parent;
    case TVGN_CHILD:
      return n->children.empty() ? nullptr : n->children.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      const auto& list = siblings(s, n->parent);
      auto at = std::find(list.begin(), list.end(), item);
      if (code == TVGN_NEXT) return at + 1 != list.end() ? *(at + 1) : nullptr;
      return at != list.begin() ? *(at - 1) : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // An item under a collapsed parent has no row, and so no visible neighbours.
      const int i = row_of(s, item);
      return i < 0 ? nullptr : row(code == TVGN_NEXTVISIBLE ? i + 1 : i - 1);
    }
  }
  return nullptr;
}

// Where the parts of a row lie: its button (centre) and its text.
struct RowPlace {
  int button_x = 0;
  RECT text{};
  bool button = false;
};

// The item must exist. With TVS_LINESATROOT a top-level item counts as level 1: its button is
// centred at 19 - 9 = 10 and its text starts at 22. Without it the level is 0, the button centre
// falls at -9 and is not used, and the text starts at 3.
RowPlace place(HWND tree, TreeState& s, HTREEITEM item, int row) {
  RowPlace p;
  const DWORD style = style_of(tree);
  const int root_step = (style & TVS_LINESATROOT) ? 1 : 0;
  const int level = level_of(s, item) + root_step;
  const int h = item_height(s);
  // Counted from the top row, so rows above the window get a negative y.
  const int y = (row - s.top) * h;
  p.button_x = level * kIndent - kIndent / 2;
  p.button = (style & TVS_HASBUTTONS) && level > 0 && has_children(*node(s, item));
  const int x = level * kIndent + 3;
  // The extra 4 pixels match the text's inset of 2 when it is painted. Measuring callback text
  // asks the parent for it.
  p.text = {x, y, x + text_size(font_of(s), text_of(tree, s, item)).cx + 4, y + h};
  return p;
}

void paint(HWND tree, TreeState& s) {
  PaintScope paint(tree);
  HDC dc = paint.dc();
  draw::fill(dc, paint.client(), draw::sys(COLOR_WINDOW));
  const auto r = rows(s);
  const int h = item_height(s);
  const DWORD style = style_of(tree);
  const COLORREF line_ink = draw::sys(COLOR_GRAYTEXT);
  // One row more than fits whole, for the row cut off at the bottom: 105 pixels at 20 a row show 5
  // rows and part of a sixth.
  const int last = std::min(static_cast<int>(r.size()), s.top + visible_count(tree, s) + 1);
  for (int i = s.top; i < last; ++i) {
    const HTREEITEM item = r[static_cast<std::size_t>(i)];
    const RowPlace p = place(tree, s, item, i);
    const int mid = p.text.top + h / 2;
    // Excludes top-level items without TVS_LINESATROOT, whose button_x is negative.
    if ((style & TVS_HASLINES) && p.button_x > 0) {
      draw::line(dc, p.button_x, mid, p.text.left - 3, mid, line_ink);
      const Node& n = s.nodes[item];
      const auto& list = siblings(s, n.parent);
      // The vertical line of the last sibling ends at the middle of its row, as nothing follows
      // it; the others run on to the next row.
      const bool last_sibling = !list.empty() && list.back() == item;
      draw::line(dc, p.button_x, p.text.top, p.button_x, last_sibling ? mid : p.text.bottom - 1, line_ink);
    }
    if (p.button) {
      const RECT b{p.button_x - kButton / 2, mid - kButton / 2, p.button_x - kButton / 2 + kButton, mid - kButton / 2 + kButton};
      // The button lies over the crossing of the lines, so its box is cleared first.
      draw::fill(dc, b, draw::sys(COLOR_WINDOW));
      draw::frame(dc, b, line_ink);
      draw::line(dc, b.left + 2, mid, b.right - 3, mid, draw::sys(COLOR_WINDOWTEXT));
      // The upright stroke turns the minus of an expanded item into the plus of a collapsed one.
      if (!expanded(s.nodes[item])) draw::line(dc, p.button_x, b.top + 2, p.button_x, b.bottom - 3, draw::sys(COLOR_WINDOWTEXT));
    }
    const bool selected = item == s.selected;
    // Without the focus a selected item is marked only under TVS_SHOWSELALWAYS, and then in the
    // face colour.
    const bool highlight = selected && (s.focused || (style & TVS_SHOWSELALWAYS));
    if (highlight) draw::fill(dc, p.text, draw::sys(s.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    RECT t{p.text.left + 2, p.text.top, p.text.right, p.text.bottom};
    const COLORREF ink = !enabled(tree)                   ? draw::sys(COLOR_GRAYTEXT)
                         : highlight && s.focused         ? draw::sys(COLOR_HIGHLIGHTTEXT)
                                                          : draw::sys(COLOR_WINDOWTEXT);
    draw::text(dc, font_of(s), text_of(tree, s, item), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ink);
    if (selected && s.focused) draw::focus_mark(dc, p.text);
  }
}

TVHITTESTINFO hit_test(HWND tree, TreeState& s, POINT pt) {
  TVHITTESTINFO info{pt, TVHT_NOWHERE, nullptr};
  RECT c;
  GetClientRect(tree, &c);
  if (!contains(c, pt)) return info;
  const auto r = rows(s);
  // Works back from the pixel as place works forward: with top 3 and rows of 20, y 45 is row 3 + 2
  // = 5.
  const int row = s.top + pt.y / item_height(s);
  if (row >= static_cast<int>(r.size())) return info;
  const HTREEITEM item = r[static_cast<std::size_t>(row)];
  const RowPlace p = place(tree, s, item, row);
  info.hItem = item;
  // Has to come before the indent test, because the button also lies left of the text. The zone
  // reaches 5 pixels to each side of the centre and takes the full height of the row.
  if (p.button && std::abs(pt.x - p.button_x) <= kButton / 2 + 1) info.flags = TVHT_ONITEMBUTTON;
  else if (pt.x < p.text.left) info.flags = TVHT_ONITEMINDENT;
  else if (pt.x < p.text.right) info.flags = TVHT_ONITEMLABEL;
  else info.flags = TVHT_ONITEMRIGHT;
  return info;
}

// A press on the button only expands or collapses: it sends no click notification and leaves the
// selection, except for one hidden by the collapse. Elsewhere the parent is asked first, and the
// label or the space to its right selects.
void click(HWND tree, TreeState& s, POINT pt, bool twice) {
  const TVHITTESTINFO hit = hit_test(tree, s, pt);
  if (hit.flags == TVHT_ONITEMBUTTON) {
    if (Node* n = node(s, hit.hItem)) set_expanded(tree, s, hit.hItem, !expanded(*n), true);
    return;
  }
  // A nonzero answer cancels the rest. The handler may also have destroyed the window, and the
  // state s with it.
  if (notify_parent_code(tree, twice ? NM_DBLCLK : NM_CLICK) || !IsWindow(tree)) return;
  if (!hit.hItem || hit.flags == TVHT_ONITEMINDENT) return;
  select(tree, s, hit.hItem, TVC_BYMOUSE);
  // The item is looked up once more because the selection notifications may have removed it.
  if (twice)
    if (Node* n = node(s, hit.hItem)) set_expanded(tree, s, hit.hItem, !expanded(*n), true);
}

void key(HWND tree, TreeState& s, UINT vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  notify_parent(tree, TVN_KEYDOWN, kd.hdr);
  // The handler of TVN_KEYDOWN may have destroyed the window; its answer is not used.
  if (!IsWindow(tree)) return;
  const auto r = rows(s);
  if (r.empty()) return;
  // Falls back to row 0 when nothing is selected or the selection has no row.
  const int at = std::max(0, row_of(s, s.selected));
  // One row less than fits, so that a row stays in sight as overlap: 10 visible rows move the
  // selection by 9.
  const int page = std::max(1, visible_count(tree, s) - 1);
  // Clamps the target, so moving past either end stops on the first or last row.
  auto go = [&](int i) { select(tree, s, r[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(r.size()) - 1))], TVC_BYKEYBOARD); };
  Node* n = node(s, s.selected);
  switch (vk) {
    case VK_UP:
      // With no selection the first press of up or down takes the first row instead of moving.
      return go(s.selected ? at - 1 : 0);
    case VK_DOWN:
      return go(s.selected ? at + 1 : 0);
    case VK_PRIOR:
      return go(at - page);
    case VK_NEXT:
      return go(at + page);
    case VK_HOME:
      return go(0);
    case VK_END:
      return go(static_cast<int>(r.size()) - 1);
    case VK_LEFT:
      // Left closes an open item first; on a closed one it goes to the parent. Right mirrors this:
      // it opens, and on an open item goes to the first child.
      if (n && expanded(*n)) set_expanded(tree, s, s.selected, false, true);
      else if (n && n->parent) select(tree, s, n->parent, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (n && has_children(*n)) {
        if (!expanded(*n)) set_expanded(tree, s, s.selected, true, true);
        else if (!n->children.empty()) select(tree, s, n->children.front(), TVC_BYKEYBOARD);
      }
      return;
  }
}

LRESULT get_item(TreeState& s, TVITEMW* item) {
  if (!item) return FALSE;
  Node* n = node(s, item->hItem);
  if (!n) return FALSE;
  if (item->mask & TVIF_TEXT) {
    if (n->callback) {
      // Hands back the marker instead of asking the parent for the text.
      item->pszText = LPSTR_TEXTCALLBACKW;
    } else if (item->cchTextMax > 0) {
      copy_text(n->text, item->pszText, static_cast<std::size_t>(item->cchTextMax));
    }
  }
  if (item->mask & TVIF_PARAM) item->lParam = n->param;
  if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
  // Real children count as 1 whatever the program set; without any, its own flag comes back.
  if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? n->children_flag : 1;
  return TRUE;
}

}  // namespace

LRESULT CALLBACK treeview_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  TreeState& s = state(hwnd);
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  if (LRESULT r; common_control_message(hwnd, message, lParam, r)) return r;
  switch (message) {
    case WM_NCCREATE:
      if (w->style & WS_BORDER) {
        // The plain border is exchanged for the sunken edge before DefWindowProcW sees the
        // message.
        w->style &= ~WS_BORDER;
        w->ex_style |= WS_EX_CLIENTEDGE;
      }
      w->style &= ~WS_VSCROLL;  // shown when the rows need it
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      // Removes the items one by one, so the parent gets TVN_DELETEITEM for each while the window
      // still exists.
      erase(hwnd, s, TVI_ROOT);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
      // A taller window can fit more rows, so top may have to move back and the bar may go.
      update_bar(hwnd, s);
      return 0;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent_code(hwnd, s.focused ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages to this window and the parent, and their handlers may destroy the
      // tree.
      if (IsWindow(hwnd)) click(hwnd, s, point_of(lParam), message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_KEYDOWN:
      key(hwnd, s, static_cast<UINT>(wParam));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case TVM_INSERTITEMW:
      return insert(hwnd, s, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
      return erase(hwnd, s, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return expand_message(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(next_item(s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      const auto item = reinterpret_cast<HTREEITEM>(lParam);
      switch (wParam) {
        case TVGN_CARET:
          return select(hwnd, s, item, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_FIRSTVISIBLE: {
          const int r = row_of(s, item);
          if (r < 0) return FALSE;
          s.top = r;
          // Clamps top again, so the item does not always become the first row: with 30 rows of
          // which 10 fit, asking for row 25 leaves top at 20.
          changed(hwnd, s);
          return TRUE;
        }
        case TVGN_DROPHILITE:
          return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEMW:
      return get_item(s, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
      Node* n = item ? node(s, item->hItem) : nullptr;
      if (!n) return FALSE;
      set_fields(*n, *item);
      // A changed TVIS_EXPANDED bit alters the rows, so a repaint alone would not be enough.
      changed(hwnd, s);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      const Node* n = node(s, reinterpret_cast<HTREEITEM>(wParam));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETCOUNT:
      // Includes the items hidden under collapsed parents.
      return static_cast<LRESULT>(s.nodes.size());
    case TVM_GETINDENT:
      return kIndent;
    case TVM_GETITEMHEIGHT:
      return item_height(s);
    case TVM_GETVISIBLECOUNT:
      return visible_count(hwnd, s);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM item{};
      // On entry the caller's RECT holds the item handle in its first bytes, so it must be read
      // before the rectangle is written over it. memcpy reads it without treating the RECT as a
      // handle object.
      std::memcpy(&item, r, sizeof item);
      const int row = row_of(s, item);
      if (row < 0) return FALSE;
      const RowPlace p = place(hwnd, s, item, row);
      RECT c;
      // The client width serves the whole-row form; a nonzero wParam asks for the label alone. A
      // row scrolled out of sight still gets a rectangle, outside the client area.
      GetClientRect(hwnd, &c);
      *r = wParam ? p.text : RECT{0, p.text.top, c.right, p.text.bottom};
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      *info = hit_test(hwnd, s, info->pt);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      const auto item = reinterpret_cast<HTREEITEM>(lParam);
      if (!node(s, item)) return FALSE;
      ensure_visible(hwnd, s, item);
      return TRUE;
    }
    case kChooseMessage: {
      if (!lParam) return FALSE;
      const std::u16string_view want = vplat::wview(reinterpret_cast<LPCWSTR>(lParam));
      // Only items with a row are searched, and the first whose text matches, ignoring case, is
      // taken.
      const auto r = rows(s);
      for (std::size_t i = 0; i < r.size(); ++i) {
        if (!vplat::equal_nocase(text_of(hwnd, s, r[i]), want)) continue;
        const int row = static_cast<int>(i);
        if (row < s.top) s.top = row;
        else if (row >= s.top + visible_count(hwnd, s)) s.top = row - visible_count(hwnd, s) + 1;
        changed(hwnd, s);
        // Computed after the scrolling, because the y of a row depends on top; the click then goes
        // to the middle of the label.
        const RowPlace p = place(hwnd, s, r[i], row);
        return user_click(hwnd, {(p.text.left + p.text.right) / 2, (p.text.top + p.text.bottom) / 2}) ? TRUE : FALSE;
      }
      return FALSE;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
