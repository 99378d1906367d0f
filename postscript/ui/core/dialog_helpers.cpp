// Message boxes, the printer type, field rules and their messages, dialog
// items and masked bitmaps.
#include "core/dialog_helpers.h"

#include <cstdint>

#include "core/resource_ids.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"

namespace tamsui {

bool LoadResourceString(UINT id, WCHAR* buffer, int chars) {
  const HMODULE module = pscommon::GetPrinterFunctionModule();
  return module && buffer && chars > 0 && LoadStringW(module, id, buffer, chars) > 0;
}

// Reads leading digits only: "1041" grows through 1, 10 and 104 to 1041, and text that starts with
// anything else gives 0.
WORD ResourceLanguageId() {
  constexpr UINT kLanguageIdString = 24000;
  WCHAR language[16] = {};
  if (!LoadResourceString(kLanguageIdString, language, 15)) return 0;
  long value = 0;
  // The bound in the condition stops the loop once the value passes 65535, so a long row of digits
  // cannot overflow; "70000" ends at 70000 and is turned into 0 below.
  for (const WCHAR* c = language; *c >= u'0' && *c <= u'9' && value <= 0xFFFF; ++c) value = value * 10 + (*c - u'0');
  return value <= 0xFFFF ? static_cast<WORD>(value) : 0;
}

int ShowResourceMessage(HWND owner, const WCHAR* text, UINT type) {
  WCHAR message[1024] = {};
  const auto id = reinterpret_cast<std::uintptr_t>(text);
  // Windows passes string ids as pointers whose value is below 0x10000, so such a pointer must not
  // be read as text; it is replaced by the loaded string.
  if (id < 0x10000) {
    if (!LoadResourceString(static_cast<UINT>(id), message, 1024)) return 0;
    text = message;
  }
  WCHAR caption[256] = {};
  if (!LoadResourceString(res::kMessageCaption, caption, 256)) return 0;
  return MessageBoxW(owner, text, caption, type);
}

// ---------------------------------------------------------------- field rules

namespace {

constexpr int kFieldTextChars = 1024;

}  // namespace

// An id of 0 marks the end of the table, so it can never be looked up. When nothing matches, the
// caller's rule is left untouched.
bool FindValidationRule(const FieldRule* rules, WORD id, FieldRule* rule) {
  if (!rules || id == 0) return false;
  for (; rules->id != 0; ++rules) {
    if (rules->id == id) {
      if (rule) *rule = *rules;
      return true;
    }
  }
  return false;
}

bool GetValidatedDlgText(HWND dialog, const FieldRule& rule, int id, pscommon::FieldReason* reason) {
  WCHAR text[kFieldTextChars] = {};
  GetDlgItemTextW(dialog, id, text, kFieldTextChars);
  return pscommon::ValidateFieldTextW(text, rule.flags, rule.minimum, rule.maximum, reason);
}

// The half-length text is built first because it is inserted into the suffix as its second
// argument. With a maximum of 40 it carries 20; without the double-byte class it stays empty and
// the suffix shows only the maximum.
std::u16string RuleMessageSuffix(const FieldRule& rule) {
  WCHAR half[64] = {};
  WCHAR format[64] = {};
  if ((rule.flags & pscommon::kClassDoubleByte) && LoadResourceString(res::kHalfFormat, format, 64))
    wsprintfW(half, format, rule.maximum / 2);
  WCHAR suffix[128] = {};
  if ((rule.flags & pscommon::kClassKatakana) && LoadResourceString(res::kSuffixFormat, format, 64))
    wsprintfW(suffix, format, rule.maximum, half);
  return suffix;
}

// The message's format string receives the minimum, the maximum and the suffix in that order, so a
// resource text has to use its placeholders in the same order.
void ShowRuleMessage(HWND dialog, const FieldRule& rule, UINT message) {
  WCHAR format[1024] = {};
  if (!LoadResourceString(message, format, 1024)) return;
  const std::u16string suffix = RuleMessageSuffix(rule);
  WCHAR text[1024] = {};
  wsprintfW(text, format, rule.minimum, rule.maximum, suffix.c_str());
  ShowResourceMessage(dialog, text, MB_ICONWARNING);
}

int CheckEditChange(HWND dialog, WPARAM wParam, const FieldRule* rules, bool strict, std::u16string* saved) {
  if (HIWORD(wParam) != EN_CHANGE || !saved) return 0;
  const int id = LOWORD(wParam);
  WCHAR text[kFieldTextChars] = {};
  GetDlgItemTextW(dialog, id, text, kFieldTextChars);
  FieldRule rule{};
  // Undoing an edit or setting its text from code also raises EN_CHANGE; a text equal to the saved
  // one stops here, before it is validated again.
  if (*saved == text || !FindValidationRule(rules, static_cast<WORD>(id), &rule)) return 0;
  using pscommon::FieldReason;
  FieldReason reason = FieldReason::None;
  (void)pscommon::ValidateFieldTextW(text, rule.flags, rule.minimum, rule.maximum, &reason);
  // Outside strict mode these two reasons let the text stand and give 1, but the text is not
  // saved, so the saved text remains the last acceptable one.
  const bool refused_when_strict = reason == FieldReason::BadCharacter || reason == FieldReason::Empty;
  int answer = 1;
  if (reason == FieldReason::TooLong || (strict && refused_when_strict)) {
    SendDlgItemMessageW(dialog, id, EM_UNDO, 0, 0);
    answer = 0;
  } else if (!refused_when_strict) {
    *saved = text;
  }
  // Emptying the undo buffer after each checked change limits a later EM_UNDO to the newest edit;
  // otherwise it could take back earlier accepted input as well.
  SendDlgItemMessageW(dialog, id, EM_EMPTYUNDOBUFFER, 0, 0);
  return answer;
}

void LimitDlgItemText(HWND dialog, const FieldRule* rules, int id) {
  FieldRule rule{};
  if (FindValidationRule(rules, static_cast<WORD>(id), &rule))
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, rule.maximum, 0);
}

// Only BST_CHECKED counts as checked, so an indeterminate box reads as FALSE. A null value gives
// 0.
int UpdateCheckValue(HWND dialog, int id, BOOL* value) {
  const BOOL checked = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
  if (!value || *value == checked) return 0;
  *value = checked;
  return 1;
}

void EnableDlgItem(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable); }

void ShowDlgItem(HWND dialog, int id, int show) { ShowWindow(GetDlgItem(dialog, id), show); }

void SetCheckAndEnable(HWND dialog, int id, bool checked, bool enabled) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(dialog, id, enabled);
}

// ---------------------------------------------------------------- masked bitmaps

bool GetCenterOfBitmapRect(LONG width, LONG height, const RECT& rect, POINT* offset) {
  *offset = {0, 0};
  const LONG rect_width = rect.right - rect.left;
  const LONG rect_height = rect.bottom - rect.top;
  // Width is tested first, so a bitmap that is too wide leaves both offsets at 0. A 32 x 32 bitmap
  // in a 100 x 20 rectangle gets x = (100 - 32) / 2 = 34, then fails on height with y still 0.
  if (width >= rect_width) return false;
  offset->x = static_cast<LONG>(static_cast<ULONG>(rect_width - width) >> 1);
  if (height >= rect_height) return false;
  offset->y = static_cast<LONG>(static_cast<ULONG>(rect_height - height) >> 1);
  return true;
}

// The picture itself is changed: its magenta pixels end up black. The mask needs a second bitmap
// because one bitmap cannot be selected into two device contexts at once.
void DrawTransparentBitmap(HDC target, POINT at, HBITMAP picture, HBITMAP mask_source) {
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  // Magenta becomes white in the mask, everything else black.
  HDC picture_dc = CreateCompatibleDC(target);
  HDC source_dc = CreateCompatibleDC(target);
  HDC mask_dc = CreateCompatibleDC(target);
  HBITMAP mask = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  HGDIOBJ old_picture = SelectObject(picture_dc, picture);
  HGDIOBJ old_source = SelectObject(source_dc, mask_source);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask);
  // Copying colour to monochrome turns pixels of the source's background colour white and all
  // others black, so this must be set before the copy.
  SetBkColor(source_dc, RGB(255, 0, 255));
  BitBlt(mask_dc, 0, 0, info.bmWidth, info.bmHeight, source_dc, 0, 0, SRCCOPY);

  // AND with the mask keeps the target under magenta and blackens it where the picture will go.
  // The inverted mask then blackens the picture's magenta, so the final OR joins the two without
  // mixing colours. The target needs its default black text and white background colours, which
  // the monochrome mask is expanded with.
  BitBlt(target, at.x, at.y, info.bmWidth, info.bmHeight, mask_dc, 0, 0, SRCAND);
  BitBlt(mask_dc, 0, 0, info.bmWidth, info.bmHeight, nullptr, 0, 0, DSTINVERT);
  BitBlt(picture_dc, 0, 0, info.bmWidth, info.bmHeight, mask_dc, 0, 0, SRCAND);
  BitBlt(target, at.x, at.y, info.bmWidth, info.bmHeight, picture_dc, 0, 0, SRCPAINT);

  // A bitmap cannot be deleted while it is selected, so the old objects go back first; this also
  // leaves the caller free to delete both of its bitmaps.
  SelectObject(mask_dc, old_mask);
  SelectObject(source_dc, old_source);
  SelectObject(picture_dc, old_picture);
  DeleteDC(mask_dc);
  DeleteDC(source_dc);
  DeleteDC(picture_dc);
  DeleteObject(mask);
}

void DrawMaskBitmap(HWND dialog, HMODULE module, int id, UINT bitmap_id) {
  HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  // Loaded a second time to get a separate bitmap for the mask, since drawing alters the first.
  HBITMAP mask_source = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  if (!picture || !mask_source) {
    if (picture) DeleteObject(picture);
    if (mask_source) DeleteObject(mask_source);
    return;
  }
  HWND control = GetDlgItem(dialog, id);
  HDC window_dc = GetDC(control);
  RECT client{};
  GetClientRect(control, &client);
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  POINT at{};
  // The result goes only to the log; a bitmap that is too large is still drawn, at whatever offset
  // was reached, and clipped to the control.
  const bool centred = GetCenterOfBitmapRect(info.bmWidth, info.bmHeight, client, &at);
  PS_LOG(Info, "DrawMaskBitmap", "OumuDrawMaskBitmap()\n getCenterOfBitmapRect() RC(bIsNormal)=[%d]", centred ? 1 : 0);

  // Everything is composed in memory and copied to the control in one step, so the bare background
  // does not flash. The drawing is not kept by the window and has to be repeated when the control
  // is repainted.
  HDC back_dc = CreateCompatibleDC(window_dc);
  HBITMAP back = CreateCompatibleBitmap(window_dc, client.right, client.bottom);
  HGDIOBJ old_back = SelectObject(back_dc, back);
  // The brush belongs to the system and must not be deleted.
  FillRect(back_dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  DrawTransparentBitmap(back_dc, at, picture, mask_source);
  BitBlt(window_dc, 0, 0, client.right, client.bottom, back_dc, 0, 0, SRCCOPY);

  SelectObject(back_dc, old_back);
  DeleteDC(back_dc);
  DeleteObject(back);
  DeleteObject(picture);
  DeleteObject(mask_source);
  ReleaseDC(control, window_dc);
}

}  // namespace tamsui
