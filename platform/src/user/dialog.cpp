// Dialogs: templates made into windows, the dialog manager's window
// procedure (DefDlgProcW, with the dialog procedure's result rule), modal
// loops and EndDialog.
#include <algorithm>
#include <string>

#include "user/controls.h"
#include "user/dialog.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/modules.h"

namespace vplat::user {
namespace {

// A script that keeps a dialog open forever must not hang the test.
constexpr long kMaxUserTurns = 10000;

// Makes the state on first use, so a window run by DefDlgProcW has one from its first message,
// before create_dialog() fills it in. Holding the returned pointer keeps the state alive after the
// window is gone, which run_modal() and DefDlgProcW rely on.
std::shared_ptr<DialogState> state_of(Window& w) {
  if (!w.dialog) w.dialog = std::make_shared<DialogState>();
  return w.dialog;
}

// The dialog's own longs, read and written without touching the last error.
bool has_dialog_longs(const Window& w) { return w.extra.size() >= DWLP_USER + sizeof(LONG_PTR); }

// A window without room for the dialog longs reads as 0, which DefDlgProcW takes as having no
// dialog procedure. set_dialog_long() drops the write in the same case.
LONG_PTR dialog_long(const Window& w, int index) {
  return has_dialog_longs(w) ? read_extra(w, index, sizeof(LONG_PTR)) : 0;
}

void set_dialog_long(Window& w, int index, LONG_PTR v) {
  if (has_dialog_longs(w)) write_extra(w, index, sizeof(LONG_PTR), v);
}

// Messages whose result is the dialog procedure's own answer.
bool answers_directly(UINT message) {
  // The senders of these messages need the value itself, such as a brush or the outcome of a
  // comparison. For other messages a nonzero answer just means handled, and the result is in
  // DWLP_MSGRESULT.
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
         message == WM_QUERYDRAGICON;
}

void save_focus(HWND dialog, DialogState& st) {
  const HWND f = GetFocus();
  // If the focus has already left the dialog, the control remembered earlier is kept.
  if (IsChild(dialog, f)) st.saved_focus = f;
}

void restore_focus(HWND dialog, DialogState& st) {
  const HWND f = GetFocus();
  if (IsChild(dialog, f)) return;
  const HWND saved = st.saved_focus;
  // The saved control may have been destroyed, moved elsewhere or made unusable since, so it is
  // checked again before it gets the focus.
  if (saved && IsChild(dialog, saved) && usable(saved)) {
    SetFocus(saved);  // back where the user was, the selection as it was
    return;
  }
  // Nowhere to go back to (a procedure that set no focus as the dialog
  // opened): the first tab stop, as the Tab key moves the focus there.
  if (HWND first = next_tab_item(dialog, nullptr, false)) {
    set_dialog_focus(dialog, first);
  } else {
    SetFocus(dialog);
  }
}

// An id of 0 means that there is no default button.
HWND default_button(HWND dialog, WORD id) { return id ? control_by_id(dialog, id) : nullptr; }

// The old button loses its default look before the new one gets it, so two are not marked at once.
// Each is asked through WM_GETDLGCODE first, so only push buttons receive BM_SETSTYLE; the id is
// remembered even if it names some other control or none.
void set_default_id(HWND dialog, DialogState& st, WORD id) {
  if (HWND old = default_button(dialog, st.def_id);
      old && (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  st.def_id = id;
  if (HWND now = default_button(dialog, id); now && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// What happens when the dialog procedure returns 0. Messages not listed here go on to
// DefWindowProcW.
LRESULT dialog_default(HWND dialog, DialogState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFONT:
      st.font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st.font);
    case WM_CLOSE: {
      // Closing is pressing Cancel, unless Cancel is there and disabled.
      HWND cancel = default_button(dialog, IDCANCEL);
      // The command is posted, not sent, and the dialog is not destroyed here: its procedure
      // decides what Cancel does. Without a Cancel button the command still goes out, with a null
      // handle.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        save_focus(dialog, st);
      } else {
        // WM_ACTIVATE must not go on to DefWindowProcW, which would give the focus to the dialog
        // window instead of a control.
        restore_focus(dialog, st);
      }
      return 0;
    case WM_SETFOCUS:
      // end_dialog() moves the focus to the dialog on purpose. Without the test for ended, it
      // would jump straight back into a control.
      if (!st.ended) restore_focus(dialog, st);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) save_focus(dialog, st);
      return DefWindowProcW(dialog, message, wParam, lParam);
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the handle of the control to go to; otherwise wParam gives the
      // direction, nonzero for the previous tab stop.
      HWND to = lParam ? reinterpret_cast<HWND>(wParam) : next_tab_item(dialog, GetFocus(), wParam != 0);
      if (to) set_dialog_focus(dialog, to);
      return 0;
    }
    case DM_GETDEFID: {
      if (st.def_id) return MAKELONG(st.def_id, DC_HASDEFID);
      auto w = find_window(dialog);
      // Works on a copy of the child list, because each SendMessageW runs a control's code, which
      // could change the list during the loop.
      for (HWND c : std::vector<HWND>(w->children))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(static_cast<WORD>(GetDlgCtrlID(c)), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      set_default_id(dialog, st, static_cast<WORD>(wParam));
      return TRUE;
    case WM_NCDESTROY:
      // own_font is set only where create_dialog() made a font from the template; otherwise the
      // font is not the dialog's to delete.
      if (st.own_font && st.font) DeleteObject(st.font);
      st.font = nullptr;
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
  return DefWindowProcW(dialog, message, wParam, lParam);
}

}  // namespace

// The window must exist. The call makes a state if there is none, and from then on is_dialog()
// holds for that window.
DialogState& dialog_state(HWND dialog) { return *state_of(*find_window(dialog)); }

// Does nothing unless run_modal() disabled the owner, so an owner that was disabled before the
// dialog opened stays so. The flag is cleared first, which makes a second call harmless.
void give_owner_back(HWND dialog) {
  auto w = find_window(dialog);
  if (!w || !w->dialog || !w->dialog->owner_disabled) return;
  w->dialog->owner_disabled = false;
  if (w->owner && IsWindow(w->owner)) EnableWindow(w->owner, TRUE);
}

// Either sign is enough: a state already made, or a class that uses DefDlgProcW directly.
bool is_dialog(HWND hwnd) {
  auto w = find_window(hwnd);
  return w && (w->dialog || (w->cls && w->cls->proc == DefDlgProcW));
}

HWND dialog_root(HWND hwnd) {
  // The outermost dialog: a page's keys belong to the sheet it sits in.
  HWND outer = nullptr;
  // The walk goes on past the first dialog found, and each one further out replaces it.
  for (auto w = find_window(hwnd); w; w = find_window(w->parent))
    if (is_dialog(w->handle)) outer = w->handle;
  return outer;
}

// The width and height in pixels that dialog units are measured by. Both are kept at 1 or more,
// since a 0 would shrink every control to nothing.
SIZE base_units(HFONT font) {
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return {8, 16};
  SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE s{};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &s);
  DeleteDC(dc);
  // The platform's average character width: half of the alphabet's
  // width per pair of letters, rounded.
  return {std::max<LONG>(1, (s.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

// Every way out without a template returns nullopt, and callers turn that into their own failure
// value. template_id is written only on success.
std::optional<rsrc::DialogTemplate> load_template(HINSTANCE instance, LPCWSTR name, int* template_id) {
  // One template by its number ("DialogTemplate/533") can be made to fail
  // as a template missing from its module does, leaving every other
  // dialog and resource alone.
  if (IS_INTRESOURCE(name)) {
    const std::string point = "DialogTemplate/" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    if (const DWORD error = injected_failure(point.c_str(), ERROR_RESOURCE_NAME_NOT_FOUND)) {
      SetLastError(error);
      return std::nullopt;
    }
  }
  HRSRC r = FindResourceW(instance, name, RT_DIALOG);
  if (!r) return std::nullopt;
  HGLOBAL loaded = LoadResource(instance, r);
  const auto* p = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  if (!p) return std::nullopt;
  // A size of 0 can mean an empty resource or a failed call. Clearing the last error first lets
  // the next lines tell them apart; an empty resource is left for parse_dialog() to judge.
  SetLastError(ERROR_SUCCESS);
  const DWORD n = SizeofResource(instance, r);
  if (n == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
  auto t = rsrc::parse_dialog({p, n});
  if (!t) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  // A template found by name has no number and reports 0.
  if (template_id) *template_id = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
  return t;
}

// Makes the window hidden, then its controls, then sends WM_INITDIALOG. Window procedures run at
// each of these steps and may destroy the dialog, so IsWindow is asked again and again, and null
// is returned once it is gone.
HWND create_dialog(HINSTANCE instance, const rsrc::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                   bool modal, int template_id) {
  HFONT font = nullptr;
  if (t.font) {
    LOGFONTW lf{};
    // Points become pixels at 96 to the inch: 8 points give 10.67, rounded to 11. The minus sign
    // asks for the height of the characters rather than of the whole line.
    lf.lfHeight = -MulDiv(t.font->point_size, 96, 72);
    lf.lfWeight = t.font->weight;
    lf.lfItalic = t.font->italic;
    lf.lfCharSet = t.font->charset;
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed structure keeps its closing zero.
    std::copy_n(t.font->face.begin(), std::min<std::size_t>(t.font->face.size(), LF_FACESIZE - 1), lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
  }
  const SIZE base = base_units(font);
  // A dialog unit is a quarter of the base width across and an eighth of the base height down.
  // With a base of 6 by 13, a 50 by 14 button becomes 75 by 23 pixels.
  auto du_x = [&](int v) { return MulDiv(v, base.cx, 4); };
  auto du_y = [&](int v) { return MulDiv(v, base.cy, 8); };

  // The window is made hidden so that it is not seen half built. The wish to be visible stays in
  // t.style, which is why the last test reads that and not style.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD ex = t.ex_style;
  if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
  // A dialog used as a page inside another has no title of its own, and WS_EX_CONTROLPARENT lets
  // the Tab key reach its controls.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    ex |= WS_EX_CONTROLPARENT;
  }
  const Insets in = frame_insets(style, ex);
  // The template gives the size of the client area, so the frame is added around it.
  const int cx = du_x(t.cx) + in.left + in.right, cy = du_y(t.cy) + in.top + in.bottom;
  int x = du_x(t.x), y = du_y(t.y);
  // A child's position is already relative to its parent. Other dialogs are centred on the screen,
  // or moved by the parent's client origin unless DS_ABSALIGN makes the position a screen one.
  if (!(style & WS_CHILD)) {
    if (style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    } else if (!(style & DS_ABSALIGN) && parent) {
      const POINT o = client_origin(parent);
      x += o.x;
      y += o.y;
    }
  }
  LPCWSTR cls = u"#32770";
  if (t.window_class.is_id()) {
    cls = MAKEINTRESOURCEW(t.window_class.id);
  } else if (!t.window_class.text.empty()) {
    cls = t.window_class.text.c_str();
  }
  const HWND dialog = CreateWindowExW(ex, cls, t.caption.c_str(), style, x, y, cx, cy, parent, nullptr, instance, nullptr);
  if (!dialog) {
    // No window owns the font yet, so it is deleted here. Once st->font is set, WM_NCDESTROY takes
    // care of it, which is why the later failures do not delete it.
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto w = find_window(dialog);
  auto st = state_of(*w);
  st->font = font;
  st->own_font = font != nullptr;
  st->base = base;
  st->modal = modal;
  st->template_id = template_id;
  // Until this line DefDlgProcW finds no procedure, so the messages sent during creation do not
  // reach it. WM_SETFONT is the first it can see.
  set_dialog_long(*w, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

  for (const rsrc::DialogControl& c : t.controls) {
    if (!IsWindow(dialog)) return nullptr;
    // Declared outside the branch because control_class may point into it until the control is
    // made.
    std::u16string class_text;
    LPCWSTR control_class;
    if (c.window_class.is_id()) {
      class_text = rsrc::control_class_name(c.window_class.id);
      // A class number without a known name is passed on as an atom.
      control_class = class_text.empty() ? MAKEINTRESOURCEW(c.window_class.id) : class_text.c_str();
    } else {
      control_class = c.window_class.text.c_str();
    }
    // A number in place of the text reaches the control as {0xFFFF, number}.
    const std::u16string text = c.text.is_id() ? std::u16string{char16_t{0xFFFF}, char16_t{c.text.id}} : c.text.text;
    std::vector<std::uint8_t> data;
    if (!c.creation_data.empty()) {
      const auto size = static_cast<std::uint16_t>(c.creation_data.size());
      // The control finds the byte count in front of its data, low byte first: 300 bytes start
      // with 0x2C, 0x01.
      data = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)};
      data.insert(data.end(), c.creation_data.begin(), c.creation_data.end());
    }
    const HWND control = CreateWindowExW(
        c.ex_style | WS_EX_NOPARENTNOTIFY, control_class, text.c_str(), c.style | WS_CHILD, du_x(c.x), du_y(c.y),
        du_x(c.cx), du_y(c.cy), dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(c.id)), instance,
        data.empty() ? nullptr : data.data());
    if (!control) {
      if (!IsWindow(dialog)) return nullptr;
      // With DS_NOFAILCREATE the dialog opens without the control that failed; otherwise one
      // failure gives up the whole dialog.
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return nullptr;
    }
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // If several controls call themselves the default, the last one in the template wins.
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) st->def_id = static_cast<WORD>(c.id);
  }
  if (!IsWindow(dialog)) return nullptr;
  // A dialog's keyboard cues start from the last input (hidden after the mouse).
  if (!(style & WS_CHILD)) SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
  if (!IsWindow(dialog)) return nullptr;

  const HWND first = next_tab_item(dialog, nullptr, false);
  const LRESULT focus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  // A nonzero answer to WM_INITDIALOG asks for the focus to go to the first tab stop; 0 means that
  // the procedure has placed it itself. A dialog already ended there gets no focus.
  if (focus && first && IsWindow(first) && !st->ended) set_dialog_focus(dialog, first);
  // A modal dialog stays hidden here, as run_modal() shows it.
  if ((t.style & WS_VISIBLE) && !modal && !st->ended && IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

// Runs messages until the dialog ends or is destroyed, then destroys it if need be and returns its
// result. When no message is left, the turn goes to a script, then once to the unattended handler,
// then once to Escape, and at last the dialog is ended with -1.
INT_PTR run_modal(HWND dialog, HWND owner) {
  auto st = state_of(*find_window(dialog));
  // A dialog ended during WM_INITDIALOG skips both this and the loop, so its owner is never
  // disabled. An owner that is already disabled is not marked, and so is not enabled afterwards.
  if (!st->ended && owner && IsWindow(owner) && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    st->owner_disabled = true;
  }
  bool shown = false;
  bool unattended_done = false;
  bool cancelled = false;
  long turns = 0;
  while (IsWindow(dialog) && !st->ended) {
    if (run_one()) continue;
    // The dialog shows when its loop first has nothing to do.
    if (!shown) {
      shown = true;
      ShowWindow(dialog, SW_SHOWNORMAL);
      continue;
    }
    if (owner && IsWindow(owner) && !(GetWindowLongPtrW(dialog, GWL_STYLE) & DS_NOIDLEMSG))
      SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
    // The owner's WM_ENTERIDLE handler may have ended the dialog or left new messages, and those
    // come before the user's turn.
    if (!IsWindow(dialog) || st->ended || run_one()) continue;
    // The user's turn.
    if (++turns > kMaxUserTurns) {
      record_unscripted(dialog);
      end_dialog(dialog, -1);
      break;
    }
    // A script that acts sends the loop back to its messages, so their effects are worked off
    // before the next step.
    if (run_modal_script(dialog)) continue;
    if (st->unattended && !unattended_done) {
      unattended_done = true;
      st->unattended(dialog);
    } else if (!cancelled) {
      cancelled = true;
      // Only a dialog with neither a script nor an unattended handler for this moment is recorded.
      if (!st->unattended) record_unscripted(dialog);
      dialog_escape(dialog);
    } else {
      end_dialog(dialog, -1);
    }
  }
  // A dialog destroyed without EndDialog gives -1. st is still valid here because this function
  // shares ownership of it.
  const INT_PTR result = st->ended ? st->result : -1;
  // Usually end_dialog() has done this already; it matters when the dialog was destroyed directly.
  // The owner is enabled before the dialog goes, so that it can take the activation back.
  if (st->owner_disabled && IsWindow(owner) && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
  st->owner_disabled = false;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// Records the result and hides the window but does not destroy it. run_modal() does that for a
// modal dialog; a modeless one stays, hidden, until its user destroys it.
BOOL end_dialog(HWND dialog, INT_PTR result) {
  auto w = get_window(dialog);
  if (!w) return FALSE;
  // Only the dialog manager's windows end as dialogs; any other stays.
  if (!is_dialog(dialog)) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  auto st = state_of(*w);
  // Must be set before the focus moves below, since the WM_SETFOCUS handler looks at it.
  st->ended = true;
  st->result = result;
  ThreadState& ts = thread_state_of(w->thread);
  // The focus leaves the controls for the dialog itself, then the owner
  // comes back to life and takes the activation (and its own focus) back.
  if (IsChild(dialog, ts.focus)) SetFocus(dialog);
  const HWND owner = w->owner;
  // The owner has to be enabled before the dialog is hidden, because a disabled window cannot take
  // over the activation.
  give_owner_back(dialog);
  set_window_pos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (ts.active == dialog) activate(owner && IsWindow(owner) ? owner : nullptr);
  return TRUE;
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

// The dialog procedure sees each message first, and dialog_default() acts only on a 0 from it.
// Because every message clears DWLP_MSGRESULT, a procedure should set it last, after any message
// it sends to its own dialog.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(dialog);
  if (!w) return 0;
  auto st = state_of(*w);
  // Cleared before each message, so a stale value is never a result.
  set_dialog_long(*w, DWLP_MSGRESULT, 0);
  const auto proc = reinterpret_cast<DLGPROC>(dialog_long(*w, DWLP_DLGPROC));
  const INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : 0;
  // The procedure may have destroyed the window, so it is looked up again before its longs are
  // read.
  if (!(w = find_window(dialog))) return answers_directly(message) ? handled : 0;
  if (handled) return answers_directly(message) ? handled : dialog_long(*w, DWLP_MSGRESULT);
  return dialog_default(dialog, *st, message, wParam, lParam);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  VPLAT_FAIL_POINT("DialogBoxParamW", ERROR_NOT_ENOUGH_MEMORY, -1);
  // A parent that is no window gives 0, while a dialog that could not be made gives -1.
  if (parent && !get_window(parent)) return 0;
  int id = 0;
  auto t = load_template(instance, name, &id);
  if (!t) return -1;
  // The owner is the top-level window around the parent, so it is this whole window that
  // run_modal() disables, not just the control passed in.
  const HWND owner = parent ? root_of(parent) : nullptr;
  const HWND dialog = create_dialog(instance, *t, owner, proc, param, true, id);
  if (!dialog) return -1;
  return run_modal(dialog, owner);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  VPLAT_FAIL_POINT("CreateDialogParamW", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (parent && !get_window(parent)) return nullptr;
  int id = 0;
  auto t = load_template(instance, name, &id);
  if (!t) return nullptr;
  // A child dialog keeps the very parent it was given, as it sits inside it; any other gets the
  // top-level window as its owner.
  return create_dialog(instance, *t, (t->style & WS_CHILD) || !parent ? parent : root_of(parent), proc, param, false,
                       id);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  VPLAT_FAIL_POINT("EndDialog", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return end_dialog(dialog, result);
}

}  // extern "C"
