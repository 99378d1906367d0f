// The "Button" class: push buttons (default or not), check boxes (two or
// three states, automatic or not), radio buttons and group boxes. A click
// (mouse, the space key or BM_CLICK) focuses the button, changes an
// automatic button's check, then tells the parent BN_CLICKED; a double
// click tells BN_DBLCLK where the platform does.
#include <algorithm>

#include "gdi/gdi_text.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/draw.h"
#include "vplat/machine.h"

namespace vplat::user {
namespace {

// Runs a button as one window procedure over this per-window state. button_proc turns mouse, key
// and BM_ messages into changes of the state, asks for a repaint, and lets paint pick one of three
// drawings from the style. A press only arms the button; the matching release calls click, which
// sends BM_SETCHECK for the automatic types and then notifies the parent. The check and the flags
// live here, while the button's type and a radio button's tab stop live in the window's style.
struct ButtonState : ControlData {
  UINT check = BST_UNCHECKED;
  // Drawn as pressed. A press sets it together with mouse or space, but BM_SETSTATE changes it
  // alone, so it does not prove that a click is pending.
  bool pushed = false;
  bool mouse = false;  // pressed by the mouse, released on WM_LBUTTONUP
  bool space = false;  // pressed by the space key
  bool focused = false;
};

constexpr int kBox = 13;  // check box and radio button mark size

// The type is a number in the low style bits, not a set of flags, so it must be masked and
// compared whole: BS_AUTOCHECKBOX is 3, which contains the bits of BS_CHECKBOX (2) and
// BS_DEFPUSHBUTTON (1).
DWORD type_of(DWORD style) { return style & BS_TYPEMASK; }

bool is_radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

bool is_checkable(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE || is_radio(type);
}

// The radio buttons of the button's group.
std::vector<HWND> radio_group(HWND button) {
  std::vector<HWND> radios;
  for (HWND h : group_of(button)) {
    auto w = find_window(h);
    // The class is checked before the type, because the same low style bits mean other things in
    // other controls. A class registered with a procedure of its own is not counted.
    if (w && w->cls->proc == button_proc && is_radio(type_of(w->style))) radios.push_back(h);
  }
  return radios;
}

// The check changes before the parent hears of it, so a BN_CLICKED handler that asks for
// BM_GETCHECK gets the new value. Types without a case here keep their check and only notify;
// changing it is then the parent's work.
void click(HWND button) {
  const DWORD type = type_of(find_window(button)->style);
  const UINT check = control_data<ButtonState>(button).check;
  switch (type) {
    case BS_AUTOCHECKBOX:
      SendMessageW(button, BM_SETCHECK, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Steps through unchecked (0), checked (1) and indeterminate (2), then back: (2 + 1) % 3 is
      // 0.
      SendMessageW(button, BM_SETCHECK, (check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
      for (HWND other : radio_group(button))
        if (other != button) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      break;
  }
  notify_parent(button, BN_CLICKED);
}

// A user choosing an option of a radio group by its text.
bool choose(HWND button, std::u16string_view item) {
  // The button given only locates the group, so the request may go to any of its radio buttons.
  // The first one whose text matches decides the answer, without regard to case or prefix marks.
  for (HWND h : radio_group(button)) {
    auto w = find_window(h);
    if (!vplat::equal_nocase(gdi::strip_prefixes(w->text), item)) continue;
    // One comparison tests both bits: the option must be visible and not disabled, as a user could
    // not pick it otherwise.
    if ((w->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) return false;
    // An option already checked counts as chosen, with no click and so no second BN_CLICKED.
    if (control_data<ButtonState>(h).check != BST_CHECKED) SendMessageW(h, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The rectangle is a copy that shrinks by a pixel with each frame drawn, so the face and the focus
// mark stay inside the default button's border.
void paint_push(HDC dc, RECT r, const Window& w, const ButtonState& s, HFONT font, COLORREF ink) {
  draw::fill(dc, r, draw::sys(COLOR_BTNFACE));
  if (type_of(w.style) == BS_DEFPUSHBUTTON) {
    draw::frame(dc, r, draw::sys(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (s.pushed) {
    draw::frame(dc, r, draw::sys(COLOR_BTNSHADOW));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  } else {
    draw::raised(dc, r);
  }
  RECT t = r;
  // Moving the text one pixel right and down makes the button seem to sink.
  if (s.pushed) t = {t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
  draw::text(dc, font, w.text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
  if (s.focused) draw::focus_mark(dc, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

void paint_check(HDC dc, const RECT& r, const Window& w, const ButtonState& s, HFONT font, COLORREF ink) {
  draw::fill(dc, r, draw::sys(COLOR_BTNFACE));
  const bool left_text = (w.style & BS_LEFTTEXT) != 0;
  // Centres the mark vertically: in a client area 21 high, top is (0 + 21 - 13) / 2 = 4 and the
  // box spans 4 to 17.
  const int top = (r.top + r.bottom - kBox) / 2;
  const RECT box = left_text ? RECT{r.right - kBox, top, r.right, top + kBox} : RECT{r.left, top, r.left + kBox, top + kBox};
  draw::check_mark(dc, box, is_radio(type_of(w.style)), s.check, s.pushed, !(w.style & WS_DISABLED), ink);
  RECT t = left_text ? RECT{r.left, r.top, box.left - 4, r.bottom} : RECT{box.right + 4, r.top, r.right, r.bottom};
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it is compared whole and tested before
  // BS_RIGHT; the other way round, centred text would be taken for right-aligned.
  const UINT align = (w.style & BS_CENTER) == BS_CENTER ? DT_CENTER : (w.style & BS_RIGHT) ? DT_RIGHT : DT_LEFT;
  const UINT lines = (w.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  draw::text(dc, font, w.text, t, align | lines, ink);
  if (s.focused && !w.text.empty()) {
    RECT m = t;
    draw::text(dc, font, w.text, m, align | lines | DT_CALCRECT, ink);
    // The mark goes around the measured text, not the whole text area. A single line is drawn
    // vertically centred, so the mark moves down by half the spare height: 20 against 14 gives 3.
    const int dy = (w.style & BS_MULTILINE) ? 0 : (height(t) - height(m)) / 2;
    draw::focus_mark(dc, {m.left - 1, m.top + dy - 1, m.right + 1, m.bottom + dy + 1});
  }
}

void paint_group(HDC dc, const RECT& r, const Window& w, HFONT font, COLORREF ink) {
  // A group box leaves its inside alone: the controls in it show through.
  RECT t{r.left + 8, r.top, r.right - 8, r.bottom};
  draw::text(dc, font, w.text, t, DT_LEFT | DT_SINGLELINE | DT_CALCRECT, ink);
  // The frame's top edge runs through the middle of the caption. The order matters from here: the
  // edge is drawn, the gap is filled over it, and the text goes into the gap.
  const int middle = r.top + height(t) / 2;
  draw::etched(dc, {r.left, middle, r.right, r.bottom});
  if (!w.text.empty()) {
    const RECT gap{t.left - 2, t.top, t.right + 2, t.bottom};
    draw::fill(dc, gap, draw::sys(COLOR_BTNFACE));
    draw::text(dc, font, w.text, t, DT_LEFT | DT_SINGLELINE, ink);
  }
}

void paint(HWND hwnd) {
  auto w = find_window(hwnd);
  const ButtonState& s = control_data<ButtonState>(hwnd);
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  const RECT& r = paint.client();
  HFONT font = font_of(s);
  const COLORREF ink = draw::sys(w->style & WS_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  const DWORD type = type_of(w->style);
  if (type == BS_GROUPBOX) {
    paint_group(dc, r, *w, font, ink);
  } else if (is_checkable(type) && !(w->style & BS_PUSHLIKE)) {
    paint_check(dc, r, *w, s, font, ink);
  } else {
    paint_push(dc, r, *w, s, font, ink);
  }
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  ButtonState& s = control_data<ButtonState>(hwnd);
  const DWORD type = type_of(w->style);
  // Messages shared by the controls are dealt with first; the switch sees only those left over.
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE:
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (is_radio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      redraw(hwnd);
      if (w->style & BS_NOTIFY) notify_parent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus cancels a press under way: the later button or key release finds its flag
      // cleared and makes no click.
      s.focused = s.pushed = s.mouse = s.space = false;
      redraw(hwnd);
      if (w->style & BS_NOTIFY) notify_parent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Radio buttons, owner-drawn ones and those with BS_NOTIFY tell the
      // double click; the others take it as a second click.
      if (is_radio(type) || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)) {
        notify_parent(hwnd, BN_DBLCLK);
        return 0;
      }
      // With CS_DBLCLKS the second press arrives as this message instead of WM_LBUTTONDOWN, so it
      // must arm the button too, or fast clicking would lose every other click.
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s.mouse = s.pushed = true;
      redraw(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // A release counts only after a press on this button that is still in force.
      if (!s.mouse) return 0;
      s.mouse = s.pushed = false;
      redraw(hwnd);
      // The button's own hit test: nothing a caller could make fail.
      const auto w = get_window(hwnd);
      const RECT c = w ? client_in_window(*w) : RECT{};
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Releasing outside the client area abandons the click. The coordinates are signed, hence
      // the tests against 0. click comes last because the parent's handler may destroy the window,
      // after which the state must not be touched.
      if (p.x >= 0 && p.x < width(c) && p.y >= 0 && p.y < height(c)) click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        // The key only arms the button; the click comes with WM_KEYUP, so a held key that repeats
        // still gives one click.
        s.space = s.pushed = true;
        redraw(hwnd);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s.space) {
        s.space = s.pushed = false;
        redraw(hwnd);
        click(hwnd);
      }
      return 0;
    case BM_GETCHECK:
      return is_checkable(type) ? s.check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (!is_checkable(type)) return 0;
      // A two-state button has no indeterminate state and takes that request as checked.
      s.check = (wParam == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) ? BST_CHECKED
                                                                                              : static_cast<UINT>(wParam & 3);
      // The checked radio button of a group is the group's tab stop.
      if (is_radio(type)) w->style = s.check ? w->style | WS_TABSTOP : w->style & ~WS_TABSTOP;
      redraw(hwnd);
      return 0;
    case BM_GETSTATE:
      // A checked, pressed and focused button answers 1 | 4 | 8 = 13.
      return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s.pushed = wParam != 0;
      redraw(hwnd);
      return 0;
    case BM_SETSTYLE:
      // Only the type bits are replaced, so a push button can gain or lose the default look while
      // its other styles stay.
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (lParam) redraw(hwnd);
      return 0;
    case BM_CLICK:
      // Takes the same path as the mouse, focus included. The release's lParam of 0 is the point
      // (0, 0), which lies inside any client area that is not empty.
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case kChooseMessage:
      return is_radio(type) && lParam && choose(hwnd, vplat::wview(reinterpret_cast<LPCWSTR>(lParam))) ? TRUE : FALSE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
