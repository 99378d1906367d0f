// The tab control ("SysTabControl32"): a row of tabs over a display area
// (rows of tabs with TCS_MULTILINE, the selected tab's row next to the
// display area, whose inside the control leaves to the pages over it). A click or the Left and Right keys choose a tab, asked of
// the parent first (TCN_SELCHANGING) and told after (TCN_SELCHANGE); the
// program's TCM_SETCURSEL tells nothing.
#include <algorithm>

#include "gdi/gdi_text.h"
#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

// Keeps a list of labelled tabs with one chosen, and draws them above a display area. Geometry is
// not stored: layout() works it out from the items, the font and the client width whenever
// painting, hit testing or a message needs it, so these agree as long as they go through it.
// Clicks and arrow keys lead to choose_tab, which asks and tells the parent, while TCM_SETCURSEL
// changes the choice directly. The parent can destroy the control during a notification, so the
// state may be touched afterwards only if IsWindow still holds.
constexpr int kPadding = 6;   // beside a tab's text
constexpr int kRise = 2;      // the selected tab stands out by this much
constexpr int kBorder = 4;    // between the display area and the control's edge
// A tab with an empty or very short label still gets this width, so that it can be seen and
// clicked.
constexpr int kMinTab = 16;

struct TabItem {
  std::u16string text;
  LPARAM param = 0;
  // Kept for the program and handed back through TCIF_STATE; painting does not look at it.
  DWORD state = 0;
};

struct TabState : ControlData {
  std::vector<TabItem> items;
  // An index into items, or -1 for no choice. Inserting and deleting adjust it, so that it stays
  // with the same tab.
  int current = -1;
  bool focused = false;
};

TabState& state(HWND tab) { return control_data<TabState>(tab); }

// The font's height plus 2 * 6 - 4 = 8 pixels: a font 15 high makes tabs 23 high.
int tab_height(const TabState& s) { return font_height(font_of(s)) + 2 * kPadding - 4; }

// Where the tabs lie: a rectangle per tab and the count of rows.
struct Layout {
  // In the order of the items, so an index means the same in both lists.
  std::vector<RECT> tabs;
  // At least 1, so an empty control still has a header.
  int rows = 1;
};

// Works in two passes: the first deals the tabs out into rows from left to right, the second turns
// the rows so that the chosen tab's row is lowest and makes the rectangles.
Layout layout(HWND tab, const TabState& s) {
  RECT c;
  GetClientRect(tab, &c);
  const int h = tab_height(s);
  // Leaves kRise free on both sides for the chosen tab to grow into, and stays positive when the
  // control has no width.
  const int room = std::max(1, width(c) - 2 * kRise);
  const bool multi = (style_of(tab) & TCS_MULTILINE) != 0;
  std::vector<int> row_of(s.items.size());
  std::vector<int> x_of(s.items.size());
  int row = 0, x = 0;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    // Measured without the & marks, which take no room on screen. A text 40 wide gives 40 + 12 =
    // 52, one of 2 gives 14 and is raised to 16.
    const int w = std::max(kMinTab, text_size(font_of(s), gdi::strip_prefixes(s.items[i].text)).cx + 2 * kPadding);
    // A tab wider than the whole row stays in the row it starts, since x is 0 there; otherwise an
    // empty row would come before it. Without TCS_MULTILINE the single row runs on past the edge.
    if (multi && x > 0 && x + w > room) ++row, x = 0;
    row_of[i] = row;
    x_of[i] = x;
    x += w;
  }
  Layout l;
  l.rows = row + 1;
  // The selected tab's row comes last, next to the display area; the rows
  // after it move up in turn.
  const int chosen = s.current >= 0 && s.current < static_cast<int>(s.items.size()) ? row_of[static_cast<std::size_t>(s.current)] : l.rows - 1;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    // With three rows and the choice in row 0, rows 0, 1 and 2 go to places 5 % 3 = 2, 6 % 3 = 0
    // and 7 % 3 = 1. Adding twice the row count keeps the left side of % from being negative. With
    // no choice the last row counts as chosen, and the rows keep their order.
    const int place = (row_of[i] - chosen - 1 + 2 * l.rows) % l.rows;
    // Must be the same sum as in the first pass, or tabs in a row would overlap or leave gaps.
    const int w = std::max(kMinTab, text_size(font_of(s), gdi::strip_prefixes(s.items[i].text)).cx + 2 * kPadding);
    const int top = kRise + place * h;
    l.tabs.push_back({kRise + x_of[i], top, kRise + x_of[i] + w, top + h});
  }
  return l;
}

// The y at which the display area begins: one row of 23 pixel tabs gives 2 + 23 = 25.
int header_height(HWND tab, const TabState& s) { return kRise + layout(tab, s).rows * tab_height(s); }

int hit(HWND tab, const TabState& s, POINT p) {
  const Layout l = layout(tab, s);
  for (std::size_t i = 0; i < l.tabs.size(); ++i) {
    RECT r = l.tabs[i];
    // The chosen tab is drawn larger to the left, top and right, so it is tested at that size too.
    if (static_cast<int>(i) == s.current) r = {r.left - kRise, r.top - kRise, r.right + kRise, r.bottom};
    if (contains(r, p)) return static_cast<int>(i);
  }
  return -1;
}

// A user's choice: asked, then told.
void choose_tab(HWND tab, TabState& s, int i) {
  // This check lets callers pass an index unchecked, such as -1 from hit() or a step past either
  // end by the arrow keys. Choosing the current tab again tells the parent nothing.
  if (i < 0 || i >= static_cast<int>(s.items.size()) || i == s.current) return;
  // A nonzero answer from the parent forbids the change. The window is tested as well because s is
  // gone if the parent destroyed it.
  if (notify_parent_code(tab, TCN_SELCHANGING) || !IsWindow(tab)) return;
  // Set before TCN_SELCHANGE, so a parent that asks for the selection while handling it gets the
  // new one. Nothing touches s after that notification.
  s.current = i;
  InvalidateRect(tab, nullptr, TRUE);
  notify_parent_code(tab, TCN_SELCHANGE);
}

void paint(HWND tab, const TabState& s) {
  PaintScope paint(tab);
  HDC dc = paint.dc();
  const RECT& c = paint.client();
  // The display area's inside is left alone: the pages over it show through.
  const int header = header_height(tab, s);
  draw::fill(dc, {c.left, c.top, c.right, header}, draw::sys(COLOR_BTNFACE));
  RECT area{c.left, header, c.right, c.bottom};
  // Has to be drawn before the tabs, so that the chosen tab, one pixel longer at the bottom, can
  // cover the line under it.
  draw::raised(dc, area);
  const Layout l = layout(tab, s);
  const COLORREF ink = draw::sys(enabled(tab) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (std::size_t i = 0; i < l.tabs.size(); ++i) {
    RECT r = l.tabs[i];
    const bool chosen = static_cast<int>(i) == s.current;
    if (chosen) r = {r.left - kRise, r.top - kRise, r.right + kRise, r.bottom + 1};
    // Left, top and right edges; the chosen tab opens into the display area.
    draw::fill(dc, r, draw::sys(COLOR_BTNFACE));
    draw::fill(dc, {r.left, r.top, r.left + 1, r.bottom}, draw::sys(COLOR_BTNHIGHLIGHT));
    draw::fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, draw::sys(COLOR_BTNHIGHLIGHT));
    draw::fill(dc, {r.right - 1, r.top, r.right, r.bottom}, draw::sys(COLOR_3DDKSHADOW));
    draw::fill(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom}, draw::sys(COLOR_BTNSHADOW));
    RECT t = r;
    // The label goes in with its & marks and without DT_NOPREFIX; layout() left the marks out of
    // the width.
    draw::text(dc, font_of(s), s.items[i].text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
    if (chosen && s.focused) draw::focus_mark(dc, {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
  }
}

LRESULT get_item(const TabState& s, WPARAM i, TCITEMW* item) {
  if (!item || i >= s.items.size()) return FALSE;
  const TabItem& t = s.items[i];
  // cchTextMax is signed; a negative one would become a huge size in the conversion below, so it
  // must be positive.
  if ((item->mask & TCIF_TEXT) && item->cchTextMax > 0)
    copy_text(t.text, item->pszText, static_cast<std::size_t>(item->cchTextMax));
  if (item->mask & TCIF_PARAM) item->lParam = t.param;
  // Returns just the bits the caller asked for in dwStateMask.
  if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
  // The tabs keep no images, so the answer is -1.
  if (item->mask & TCIF_IMAGE) item->iImage = -1;
  return TRUE;
}

void set_item(TabItem& t, const TCITEMW& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText) t.text = vplat::wview(item.pszText);
  if (item.mask & TCIF_PARAM) t.param = item.lParam;
  // Bits outside dwStateMask keep their value: state 1 with mask 2 and new bits 2 becomes 3.
  if (item.mask & TCIF_STATE) t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

}  // namespace

LRESULT CALLBACK tab_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  TabState& s = state(hwnd);
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  if (LRESULT r; common_control_message(hwnd, message, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog to leave the arrow keys to this control instead of moving the focus with
      // them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      // Found before the focus moves, so the click counts for the tab that was under the mouse
      // when it came.
      const int i = hit(hwnd, s, point_of(lParam));
      if ((w->style & TCS_FOCUSONBUTTONDOWN) && !(w->style & TCS_FOCUSNEVER) && i >= 0) SetFocus(hwnd);
      // Moving the focus sends messages whose handlers may destroy the control.
      if (IsWindow(hwnd)) choose_tab(hwnd, s, i);
      return 0;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      // The parent hears of the key before the control acts on it, and may destroy the control
      // meanwhile, hence the test that follows.
      notify_parent(hwnd, TCN_KEYDOWN, kd.hdr);
      if (!IsWindow(hwnd)) return 0;
      if (wParam == VK_LEFT || wParam == VK_RIGHT) {
        // There is no wrapping: Left on tab 0 gives -1, which choose_tab ignores. With no choice,
        // Right gives 0 and picks the first tab.
        choose_tab(hwnd, s, s.current + (wParam == VK_LEFT ? -1 : 1));
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      // An index past the end appends: 99 with three tabs becomes 3. One too large for an int
      // turns negative and is refused below.
      const int at = std::min(static_cast<int>(wParam), static_cast<int>(s.items.size()));
      if (at < 0) return -1;
      TabItem t;
      set_item(t, *item);
      s.items.insert(s.items.begin() + at, std::move(t));
      // The first tab is the chosen one; later ones keep the choice where it was.
      if (s.items.size() == 1) s.current = 0;
      else if (s.current >= at) ++s.current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM:
      if (wParam >= s.items.size()) return FALSE;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the chosen tab leaves no choice, and the parent is not told. Deleting tab 0 while
      // tab 2 is chosen makes the choice 1, which is the same tab as before.
      if (s.current == static_cast<int>(wParam)) s.current = -1;
      else if (s.current > static_cast<int>(wParam)) --s.current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s.items.clear();
      s.current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return s.current;
    case TCM_SETCURSEL: {
      // wParam is unsigned, so -1 is out of range as well and cannot be used to clear the choice.
      if (wParam >= s.items.size()) return -1;
      const int old = s.current;
      s.current = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMW:
      return get_item(s, wParam, reinterpret_cast<TCITEMW*>(lParam));
    case TCM_SETITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || wParam >= s.items.size()) return FALSE;
      set_item(s.items[wParam], *item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      if (wParam >= s.items.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = layout(hwnd, s).tabs[wParam];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      const int i = hit(hwnd, s, info->pt);
      info->flags = i >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
      return i;
    }
    case TCM_GETROWCOUNT:
      return layout(hwnd, s).rows;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      const int header = header_height(hwnd, s);
      // A nonzero wParam turns a display rectangle into the window rectangle around it, zero does
      // the reverse. With a header of 25, the window 0, 0, 200, 150 has the display area 4, 29,
      // 196, 146.
      if (wParam) *r = {r->left - kBorder, r->top - header - kBorder, r->right + kBorder, r->bottom + kBorder};
      else *r = {r->left + kBorder, r->top + header + kBorder, r->right - kBorder, r->bottom - kBorder};
      return 0;
    }
    case kChooseMessage: {
      if (!lParam) return FALSE;
      // Finds a tab by its label, ignoring case and & marks, so "general" matches "&General".
      const std::u16string_view want = vplat::wview(reinterpret_cast<LPCWSTR>(lParam));
      const Layout l = layout(hwnd, s);
      for (std::size_t i = 0; i < s.items.size(); ++i)
        if (vplat::equal_nocase(gdi::strip_prefixes(s.items[i].text), gdi::strip_prefixes(want))) {
          const RECT& r = l.tabs[i];
          // Clicks the middle of the tab instead of setting the choice, so that the choice takes
          // the path of a user's click.
          return user_click(hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}) ? TRUE : FALSE;
        }
      return FALSE;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
