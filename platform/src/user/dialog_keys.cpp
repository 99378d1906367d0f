// The dialog keys: Tab and Shift+Tab through the tab stops, the arrow keys
// within a group (checking auto radio buttons on the way), Enter for the
// default button and Escape for Cancel; and the push button that shows as
// the default one while the focus moves.
#include <algorithm>

#include "user/controls.h"
#include "user/dialog.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// The dialog's controls in z-order, a child dialog's (WS_EX_CONTROLPARENT)
// in its place.
void flatten(HWND parent, std::vector<HWND>& out) {
  auto p = find_window(parent);
  if (!p) return;
  for (HWND c : std::vector<HWND>(p->children)) {
    auto w = find_window(c);
    if (!w) continue;
    // A visible, enabled container is replaced by its own controls and is not listed itself. A
    // hidden or disabled one is listed as a single entry, which keeps its children out of reach,
    // and the usable test then passes over it.
    if ((w->ex_style & WS_EX_CONTROLPARENT) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
      flatten(c, out);
    } else {
      out.push_back(c);
    }
  }
}

bool tab_stop(HWND hwnd) { return usable(hwnd) && (style_of(hwnd) & WS_TABSTOP); }

// Searches the list as a ring and tries from last, so from itself is returned when it is the only
// entry accepted. Null means that nothing was accepted.
HWND step(const std::vector<HWND>& list, HWND from, bool previous, bool (*accept)(HWND)) {
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  const auto at = std::find(list.begin(), list.end(), from);
  // A from outside the list starts just beyond one end: forward tries index 0 first, backward
  // tries n - 1.
  const int start = at == list.end() ? (previous ? n : -1) : static_cast<int>(at - list.begin());
  for (int k = 1; k <= n; ++k) {
    // Adding n before the second remainder keeps the index from going negative: with n = 4, one
    // step back from 0 gives -1, then 3.
    const int i = ((start + (previous ? -k : k)) % n + n) % n;
    if (accept(list[static_cast<std::size_t>(i)])) return list[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

// The nearest dialog that holds a control (its parent or a parent's parent).
HWND dialog_of(HWND control) {
  // The test begins with the parent, so a control that is itself a dialog yields the dialog around
  // it.
  for (auto w = find_window(control); w && w->parent; w = find_window(w->parent))
    if (is_dialog(w->parent)) return w->parent;
  return nullptr;
}

// Moving by the keyboard shows where the focus is.
void show_focus_cue(HWND dialog) {
  SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void set_button_style(HWND button, DWORD type) {
  // Nothing is sent when the type already matches, which spares a needless redraw; the TRUE asks
  // the button to repaint.
  if ((style_of(button) & BS_TYPEMASK) != type) SendMessageW(button, BM_SETSTYLE, type, TRUE);
}

}  // namespace

bool usable(HWND hwnd) {
  const DWORD s = style_of(hwnd);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

HWND next_tab_item(HWND dialog, HWND from, bool previous) {
  std::vector<HWND> list;
  flatten(dialog, list);
  // A control's own child (a combo box's edit part) stands in the order
  // where the control does.
  for (HWND h = from; h && h != dialog; h = GetParent(h)) {
    if (std::find(list.begin(), list.end(), h) != list.end()) {
      from = h;
      break;
    }
  }
  return step(list, from, previous, tab_stop);
}

// For siblings A (WS_GROUP), B, C, D (WS_GROUP), the group of C is A, B, C. Without a WS_GROUP
// before the control the group starts at the first sibling. A window without a known parent forms
// a group of its own.
std::vector<HWND> group_of(HWND control) {
  auto c = find_window(control);
  auto p = c ? find_window(c->parent) : nullptr;
  if (!p) return {control};
  const std::vector<HWND> siblings = p->children;
  auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return {control};
  auto first = at;
  while (first != siblings.begin() && !(style_of(*first) & WS_GROUP)) --first;
  // Starts after the control, so that its own WS_GROUP does not end the group it opens.
  auto last = at + 1;
  while (last != siblings.end() && !(style_of(*last) & WS_GROUP)) ++last;
  return {first, last};
}

HWND next_group_item(HWND dialog, HWND from, bool previous) {
  if (!within(dialog, from) || from == dialog) return nullptr;
  HWND next = step(group_of(from), from, previous, usable);
  // Answers from when the group has no usable control; dialog_key takes that as no move.
  return next ? next : from;
}

void set_dialog_focus(HWND, HWND control) {
  // Selects the whole text of an edit-like control, so that typing replaces it.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

// Keeps the default look on one push button as the focus moves. The old default is demoted before
// the new one is promoted, so two are not shown as default in between.
void focus_moved(HWND, HWND to) {
  const HWND dialog = dialog_of(to);
  if (!dialog) return;
  const LRESULT code = SendMessageW(to, WM_GETDLGCODE, 0, 0);
  HWND shown = nullptr;
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    shown = to;  // the push button with the focus is the one Enter presses
  } else if (const WORD id = dialog_state(dialog).def_id) {
    // With the focus on something other than a push button, the look returns to the dialog's
    // recorded default. When def_id is 0, shown stays null and no button carries it.
    shown = control_by_id(dialog, id);
  }
  auto d = find_window(dialog);
  for (HWND c : std::vector<HWND>(d->children))
    if (c != shown && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) set_button_style(c, BS_PUSHBUTTON);
  // Only a control that reports itself as a plain push button is restyled, so a default id that
  // names another kind of control changes nothing.
  if (shown && (SendMessageW(shown, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) set_button_style(shown, BS_DEFPUSHBUTTON);
}

void dialog_escape(HWND dialog) {
  HWND cancel = control_by_id(dialog, IDCANCEL);
  // Sent even when the dialog has no Cancel button, with a null handle, and without asking whether
  // the button is enabled.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// True means that the key was used up here; false leaves it to the caller to deliver in the normal
// way.
bool dialog_key(HWND dialog, const Msg& m) {
  if (m.message != WM_KEYDOWN) return false;
  const HWND focus = m.hwnd;
  Msg asked = m;
  // The control sees the key and a copy of the message, so it can claim this one key without being
  // able to change the caller's message.
  const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&asked));
  if (code & DLGC_WANTMESSAGE) return false;
  switch (m.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      show_focus_cue(dialog);
      // With a zero lParam, wParam gives the direction: 1 for the previous tab stop, 0 for the
      // next.
      SendMessageW(dialog, WM_NEXTDLGCTL, thread_state().shift ? 1 : 0, 0);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      show_focus_cue(dialog);
      const HWND next = next_group_item(dialog, focus, m.wParam == VK_LEFT || m.wParam == VK_UP);
      // The key is used up even when there is nowhere to go.
      if (!next || next == focus) return true;
      if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
        // The focus moves before the click, so the button already has it when its click is
        // handled. A button already checked is not clicked again.
        SetFocus(next);
        if ((style_of(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
          SendMessageW(next, BM_CLICK, 0, 0);
      } else {
        // A TRUE lParam says that wParam is the control's handle and not a direction.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
      }
      return true;
    }
    case VK_RETURN: {
      // A focused default button is pressed directly, without asking the dialog for its default
      // id.
      if (within(dialog, focus) && focus != dialog && (code & DLGC_DEFPUSHBUTTON)) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
        return true;
      }
      const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      // The reply carries the id in its low word, valid only when the high word is DC_HASDEFID;
      // otherwise Enter stands for IDOK.
      const WORD id = HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(def)) : IDOK;
      HWND button = control_by_id(dialog, id);
      // A disabled default button swallows Enter, but an id without a control is still reported,
      // with a null handle.
      if (!button || IsWindowEnabled(button))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return true;
    }
    case VK_ESCAPE:
      dialog_escape(dialog);
      return true;
  }
  return false;
}

}  // namespace vplat::user
