// Small helpers every part of tamsui's user interface uses: message boxes
// from the resource module's strings, the printer's model type, the field
// rules of edit controls and their messages, dialog items, and bitmaps whose
// magenta shows the button face.
#pragma once

#include <string>

#include "pscommon/hostdata/host_data.h"
#include "pscommon/text/field_text.h"
#include "vplat/windows.h"

namespace tamsui {

// Shows `text` (a string id of the resource module when below 0x10000)
// with the caption string "Attention"; the MessageBoxW answer, 0 when a
// string cannot be loaded.
int ShowResourceMessage(HWND owner, const WCHAR* text, UINT type);

// The printer type of the printer's model: the PPD's "*Product" asked of
// the printer-function module. False (logged) when the module does not
// know it.
using pscommon::GetPrinterType;

// The custom paper size a dialog starts from: A4, in points x 100000.
inline constexpr LONG kDefaultCustomShortEdge = 59500000;
inline constexpr LONG kDefaultCustomLongEdge = 84200000;

// A string of the resource module into `buffer` of `chars` characters;
// false when the module or the string is missing.
[[nodiscard]] bool LoadResourceString(UINT id, WCHAR* buffer, int chars);
// The resource module's language id (its string 24000, a decimal text); 0
// when it is missing or not a language id.
WORD ResourceLanguageId();

// A field's rule: its control id, the allowed classes and flags, and its
// lengths. A table of them ends with a rule whose id is 0.
using FieldRule = pscommon::FieldRuleRecord;

// Every rule of the model's table (printer function 1004) replaces, whole,
// the first rule of `rules` with its id; other ids are left out.
using pscommon::ApplyModelValidationRules;
// The first rule of `rules` (null: none) for the control.
[[nodiscard]] bool FindValidationRule(const FieldRule* rules, WORD id, FieldRule* rule);
// The text of the dialog's control `id` checked against `rule`; `reason`
// says why it fails.
[[nodiscard]] bool GetValidatedDlgText(HWND dialog, const FieldRule& rule, int id, pscommon::FieldReason* reason);
// The text a rule's message ends with: empty unless the rule allows
// single-byte katakana, then the longest length, and half of it for
// double-byte text when the rule allows that.
std::u16string RuleMessageSuffix(const FieldRule& rule);
// Shows `message` (a string id) filled in with the rule's lengths and its
// suffix; nothing when a string cannot be loaded.
void ShowRuleMessage(HWND dialog, const FieldRule& rule, UINT message);
// An edit's EN_CHANGE checked against its rule in `rules`: a keystroke that
// makes the text too long (in `strict` mode also wrong characters or an
// empty text) is undone (0); otherwise 1, and a valid or too short text
// becomes `saved`. 0 for other notices, a text equal to `saved` or a
// control without a rule.
int CheckEditChange(HWND dialog, WPARAM wParam, const FieldRule* rules, bool strict, std::u16string* saved);
// The control takes no more characters than its rule's maximum.
void LimitDlgItemText(HWND dialog, const FieldRule* rules, int id);
// The check box's state into `value`; 1 when it changed the value.
int UpdateCheckValue(HWND dialog, int id, BOOL* value);
void EnableDlgItem(HWND dialog, int id, bool enable);
void ShowDlgItem(HWND dialog, int id, int show);
void SetCheckAndEnable(HWND dialog, int id, bool checked, bool enabled);

// Where a bitmap of `width` x `height` sits centred in `rect`: false, with
// the offset as far as it got, when it is not smaller in a direction.
bool GetCenterOfBitmapRect(LONG width, LONG height, const RECT& rect, POINT* offset);
// Draws `picture` at `at` of `target`, its magenta pixels letting what is
// there show; `mask_source` is a second copy of it, which the mask is made
// from.
void DrawTransparentBitmap(HDC target, POINT at, HBITMAP picture, HBITMAP mask_source);
// Draws the resource module's bitmap centred on the control, its magenta
// pixels showing the button face.
void DrawMaskBitmap(HWND dialog, HMODULE module, int id, UINT bitmap);

}  // namespace tamsui
