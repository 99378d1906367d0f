// A dialog's items: finding controls by id, their texts and numbers, check
// states, the next item the dialog keys reach, and dialog units.
#include <cstdio>
#include <limits>
#include <optional>

#include "user/controls.h"
#include "user/dialog.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::user {

// Searches direct children only, in list order, so the first of several controls sharing an id
// wins. It walks a copy of the child list and looks each handle up again, skipping those that no
// longer resolve to a window.
HWND control_by_id(HWND dialog, int id) {
  auto w = find_window(dialog);
  if (!w) return nullptr;
  for (HWND c : std::vector<HWND>(w->children)) {
    auto cw = find_window(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return nullptr;
}

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// A whole number in decimal digits between blanks, with a sign when signed;
// nullopt when the text is something else or the number does not fit.
std::optional<long long> number_of(std::u16string_view text, bool is_signed) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  // The sign is consumed even when no digit follows it; the check after the digit loop then
  // refuses a lone "-".
  if (is_signed && i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const std::size_t digits = i;
  long long value = 0;
  // The limit applies to the magnitude before the sign is put back. Signed "-2147483648" has the
  // limit 2147483648 and passes, while "2147483648" exceeds 2147483647 and is refused.
  const long long limit = is_signed ? (negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                                : std::numeric_limits<int>::max())
                                    : std::numeric_limits<UINT>::max();
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Checked after each digit, so value never grows far past the limit and a long run of digits
    // cannot overflow the long long.
    if (value > limit) return std::nullopt;
  }
  if (i == digits) return std::nullopt;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace
}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  VPLAT_FAIL_POINT("GetDlgItem", ERROR_CONTROL_ID_NOT_FOUND, nullptr);
  if (!get_window(dialog)) return nullptr;
  HWND c = control_by_id(dialog, id);
  // Reached only when the dialog itself was found, so this error means that the id is missing and
  // not that the dialog handle is bad.
  if (!c) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return c;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  auto w = get_window(hwnd);
  // Zero stands for an unknown window, for one without a parent and for a control whose id is
  // zero.
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control also answers 0, which the caller cannot tell from a message result of 0
  // except by the last error.
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  VPLAT_FAIL_POINT("SetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND, FALSE);
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  VPLAT_FAIL_POINT("SetDlgItemTextA", ERROR_CONTROL_ID_NOT_FOUND, FALSE);
  // Null text becomes the empty string. The converted copy lives until the wide version returns,
  // and that version does the lookup.
  const std::u16string wide = vplat::ansi_to_utf16(text ? std::string_view(text) : std::string_view());
  return SetDlgItemTextW(dialog, id, wide.c_str());
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max_count) {
  VPLAT_FAIL_POINT("GetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND, 0);
  // Emptied before the lookup, so that a missing control leaves an empty string and not the
  // buffer's old contents.
  if (text && max_count > 0) text[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextW(c, text, max_count)) : 0;
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  // Cleared ahead of every early return and set only after a successful parse. The caller needs it
  // to tell a real 0 from a failure.
  if (translated) *translated = FALSE;
  VPLAT_FAIL_POINT("GetDlgItemInt", ERROR_CONTROL_ID_NOT_FOUND, 0);
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  const int n = GetWindowTextLengthW(c);
  // One unit more than the length, for the terminator. The resize to the copied count then drops
  // it, since number_of would refuse a trailing null character.
  std::u16string text(static_cast<std::size_t>(std::max(n, 0)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(c, text.data(), n + 1)));
  const auto value = number_of(text, is_signed != FALSE);
  if (!value) return 0;
  if (translated) *translated = TRUE;
  // A negative number comes back as its unsigned bit pattern: -1 is returned as 4294967295, and
  // the caller casts it to int.
  return static_cast<UINT>(*value);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  VPLAT_FAIL_POINT("SetDlgItemInt", ERROR_CONTROL_ID_NOT_FOUND, FALSE);
  char digits[16];
  // The same bits print differently by signedness: 0xFFFFFFFF gives "-1" or "4294967295". The
  // longest text, "-2147483648", takes 12 bytes with its terminator.
  if (is_signed) std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  else std::snprintf(digits, sizeof digits, "%u", value);
  return SetDlgItemTextW(dialog, id, vplat::from_utf8(digits).c_str());
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  VPLAT_FAIL_POINT("GetNextDlgTabItem", ERROR_INVALID_WINDOW_HANDLE, nullptr);
  // A null control is allowed and means that the search has no starting point; only a non-null one
  // must be a window.
  if (!get_window(dialog) || (control && !get_window(control))) return nullptr;
  return next_tab_item(dialog, control, previous != FALSE);
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  VPLAT_FAIL_POINT("GetNextDlgGroupItem", ERROR_INVALID_WINDOW_HANDLE, nullptr);
  if (!get_window(dialog) || (control && !get_window(control))) return nullptr;
  // Without a control the group is the first tab stop's.
  if (!control) control = next_tab_item(dialog, nullptr, false);
  return control ? next_group_item(dialog, control, previous != FALSE) : nullptr;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  VPLAT_FAIL_POINT("CheckRadioButton", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!get_window(dialog)) return FALSE;
  // Ids in the range without a control are skipped. When check lies outside the range, every
  // button found in it is cleared.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  VPLAT_FAIL_POINT("CheckDlgButton", ERROR_CONTROL_ID_NOT_FOUND, FALSE);
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // The 0 for a missing control equals BST_UNCHECKED.
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  VPLAT_FAIL_POINT("MapDialogRect", ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!get_window(dialog) || !rect) return FALSE;
  // Tested before dialog_state is called, because that makes a record on first use and an ordinary
  // window must not get one.
  if (!is_dialog(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE base = dialog_state(dialog).base;
  // A record without base units of its own falls back to those of the system font.
  if (!base.cx) base = base_units(nullptr);
  // MulDiv rounds to the nearest pixel. With base units of 6 by 13, 50 horizontal units give 75
  // pixels and 14 vertical units give 23 (22.75 rounded).
  rect->left = MulDiv(rect->left, base.cx, 4);
  rect->right = MulDiv(rect->right, base.cx, 4);
  rect->top = MulDiv(rect->top, base.cy, 8);
  rect->bottom = MulDiv(rect->bottom, base.cy, 8);
  return TRUE;
}

}  // extern "C"
