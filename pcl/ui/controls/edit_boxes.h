// Edit boxes (control type 4, and the edit part of an editable combo box):
// a setting's value shown as text, and what the user types turned back into
// a value: numbers with a fixed count of decimals in metric or U.S. units,
// within the setting's range; texts within a character set and a length,
// stored scrambled where the setting keeps them so. A value is checked when
// the page is left, when the box loses the focus or at a sub-dialog's OK; a
// value outside what the setting allows is answered with its message once
// and never stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/engine_records.h"
#include "core/utilities/edit_flags.h"

namespace vorlui {

// Check points: when a value is checked.
inline constexpr std::uint8_t kCheckAtKillActive = 0x04;
inline constexpr std::uint8_t kCheckAtKillFocus = 0x08;
inline constexpr std::uint8_t kCheckAtSubDialogOk = 0x10;
inline constexpr std::uint8_t kCheckAtReset = 0x20;

// The characters a text may hold: zero-ended lists of resource string ids
// read as hexadecimal byte lists (allowed single-byte ranges, allowed
// double-byte ranges, refused single bytes, refused double-byte codes; null
// = no list), and the message of a refused value (kNone: none).
struct CharacterSetDescriptor {
  const UINT* single_ranges;
  const UINT* double_ranges;
  const UINT* single_forbidden;
  const UINT* double_forbidden;
  std::int32_t message_id;
};

// The character set's lists read from the resource file into `lists`, as
// the tables ValidateInputText takes (no lists without a set).
CharacterTables CharacterTablesOf(const CharacterSetDescriptor* charset,
                                  std::array<std::vector<std::uint8_t>, 4>& lists);

// How a number is shown: its decimals, and whether ConvertValueForDisplay applies.
struct NumberFormat {
  std::uint16_t decimals;
  std::uint32_t convert;
};

struct EditDescriptor {
  std::uint16_t flags;
  std::int32_t max_length;
  const CharacterSetDescriptor* charset;
  const NumberFormat* format;  // may be null
  std::uint8_t check_points;
};

// What the page keeps per edit box while it is active (keyed table 0 by
// control id): the saved and current texts (live boxes only), the stepping
// flag of an up-down control and the flag of a message that is up.
struct EditTextRecord {
  std::u16string saved;
  std::u16string current;
  std::uint32_t stepping = 0;
  std::uint32_t message_up = 0;
};

// The descriptor of an edit item: its extra points to a cell holding it.
const EditDescriptor* GetEditDescriptor(const ControlItem* item);
EditTextRecord* FindEditTextRecord(HWND page, std::int32_t control_id);

// The effective number format of a setting in the sheet's display unit.
struct EditFormat {
  std::uint16_t flags;
  std::uint16_t decimals;
};
// A number typed as an optional sign (refused with kEditSignRefused),
// digits and, for a fixed-point format, one point and at most the format's
// decimals (more only with kEditLenient): true with the value scaled by the
// decimals. With `check` the digits are also held to the numbers'
// character tables of the resource file.
[[nodiscard]] bool ParseNumber(const std::u16string& text, const EditFormat& format, bool check, std::int32_t& value);

// Modes of ConvertEditValueUnits.
inline constexpr int kUnitsToStored = 1;   // U.S. to metric
inline constexpr int kUnitsToDisplay = 2;  // metric to U.S.
// The shifts, creep, edge shifts and margins follow the display
// unit: their decimals come from GetValueDecimals, and in U.S. units they
// are shown fixed-point and converted. 1 when the setting follows the
// unit; 0 (value and format unchanged) otherwise.
int ConvertEditValueUnits(HWND page, int mode, vorl::DDMID id, std::int32_t in, std::int32_t* out,
                          EditFormat* format);

// Limits the text, writes the value and makes the text record.
int PrepareEdit(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor);
// Shows the selected option's value: 1 when written.
int WriteEditValue(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor);
// A live text box's setting follows every keystroke: its record's saved
// text (the value shown when the page was shown or another box changed
// it, or the last one taken) becomes the setting's value again, as a
// refused value must leave it. The change's answer (kChangeUnchanged for
// any other box).
int RestoreSavedText(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor);
// A refused value given back: the saved text kept again, the stored value
// shown and the box focused with its text selected.
void RestoreEditValue(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor);
// Results of ReadEditValue.
inline constexpr int kEditValid = 0;
inline constexpr int kEditInvalid = -2;
inline constexpr int kEditError = -1;
// Reads what the box holds: a number as typed, in the box's unit (an
// invalid one as the range's upper bound + 1, so that the message shows the
// limits), with a valid one also in stored units in `stored` when asked; or
// a text.
int ReadEditValue(ControlEvent* event, const ControlItem* item, std::int32_t* value, std::u16string* text,
                  const EditDescriptor* descriptor, bool check, std::int32_t* stored = nullptr);
// Commits the box's value: 1 changed, 2 refused, 3 unchanged, -1 error.
int CommitEdit(ControlEvent* event, UINT message, const ControlItem* item, const EditDescriptor* descriptor,
               bool check);
// The range message of the box, once while it is up: 1 when shown.
int ShowEditRangeMessage(HWND page, ControlEvent* event, const ControlItem* item, std::int32_t control_id,
                         const EditDescriptor* descriptor);
// 1 when the value is refused; 0 when accepted or not checked (while a
// sub-dialog's Cancel runs, or at PSN_RESET).
int ValidateEdit(ControlEvent* event, UINT message, const ControlItem* item, const EditDescriptor* descriptor,
                 bool check);
// Whether the edit handler checks the box's value at this message, by the
// descriptor's check points: its PSN_KILLACTIVE, its sub-dialog's OK, or the
// box losing the focus (not to its dialog's Cancel, not while it steps or
// its message is up); never while a sub-dialog's Cancel runs, nor for a
// disabled box. For hooks that check a value before the handler does.
bool EditChecksNow(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                   const EditDescriptor* descriptor);
// Frees the box's text record.
void DropEditCache(ControlEvent* event, const ControlItem* item);

// Whether a box of the page that loses the focus goes unchecked: its dialog
// is closing after its OK or Cancel ran, or the focus went to the dialog's
// Cancel button.
bool LeavesUnchecked(HWND page);

INT_PTR EditControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra);

}  // namespace vorlui
