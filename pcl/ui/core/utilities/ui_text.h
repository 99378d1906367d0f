// Texts of vorlui's pages and messages: resource strings filled with the
// positional formatter, message boxes with resource texts, numbers as texts
// and back, the lists of character codes the resource file holds, and the
// conversions between stored lengths and what the pages show.
//
// Stored lengths are tenths of a millimetre; a U.S. display shows hundredths
// of an inch.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pclcommon/base/text_services.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/typed_text.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

namespace vorlui {

// The string id that stands for "use the given text instead".
inline constexpr int kGivenText = -3;

// ---------------------------------------------------------------- resource texts

// Strings of the resource file (the common library's).
using ::LoadResourceText;

// String `id` of the resource file filled with the positional formatter
// (`args`: one slot per argument number the format uses, may be null), kept
// only when it is shorter than `capacity` - 1 characters (capacity 0 or less:
// 256): 1 with the text in `out`, else 0 and an empty text.
[[nodiscard]] int FormatResourceString(WCHAR* out, int capacity, UINT id, const ULONG_PTR* args);

// The arguments a range or length message takes, in the order its text uses
// them: 425 (low, high, high, high / 2), 737 (the field's `name`, high), any
// other (low, high). The edit boxes, the credentials dialog and the
// favourites' names share the messages.
[[nodiscard]] std::array<ULONG_PTR, 4> RangeMessageArguments(UINT message, std::int32_t low, std::int32_t high,
                                                             const WCHAR* name = nullptr);

// A message box whose caption and text are resource strings, or the given
// ones where the id is -3: MessageBoxW's answer; -1 when the caption string
// is missing or there is no text.
[[nodiscard]] int ShowResourceMessageBox(HWND window, int caption_id, const WCHAR* caption, UINT type, int text_id,
                                         const WCHAR* text);

// Puts the focus back on a box whose entry was refused, with its text
// selected (the edit part's, for a combo box), so that what the user types
// next replaces it, as when the dialog manager moves the focus there.
void FocusRefusedEntry(HWND box);

// ---------------------------------------------------------------- numbers

// Flags of FormatFixedPointText.
inline constexpr std::uint32_t kFixedPointText = 0x40;       // required
inline constexpr std::uint32_t kFixedPointDropZero = 0x100;  // a zero fraction is left out

// `value` with `decimals` (> 0) places: "-" for a negative value when
// `is_signed`, the integer part, a point and the fraction padded to the
// places. Empty unless `flags` has 0x40 and decimals > 0.
[[nodiscard]] std::u16string FormatFixedPointText(int decimals, bool is_signed, std::uint32_t flags,
                                                  std::int32_t value);
// With decimals the fixed-point text, else the value as its type writes it.
[[nodiscard]] std::u16string FormatValueText(int decimals, bool is_signed, std::uint16_t type, std::int32_t value);
// String 730 with the minimum, the maximum (signed, with the decimals) and
// the unit's name (string 460 metric, 461 for unit 1, U.S.); empty when a
// string is missing.
[[nodiscard]] std::u16string FormatRangeWithUnit(std::int32_t minimum, std::int32_t maximum, int decimals, int unit);

// An optional '+' or '-', then 1 to 10 decimal digits and nothing else; a
// 10-digit number at most 4294967295, or 2147483648 after a minus: true with
// the value as 32 bits.
[[nodiscard]] bool ParseInt32Text(const char* text, std::int32_t& value);

// The resource file's lists of character codes (the common library's).
using ::LoadHexByteList;

// ---------------------------------------------------------------- units

// Hundredths of an inch of a stored length, rounded half away from zero;
// the shifts and the creep (FrontShift, BackShift, BookletCreep) stay within -19 to 19.
[[nodiscard]] std::int32_t ConvertMetricToInchValue(std::int32_t value, vorl::DDMID setting);
// Tenths of a millimetre of hundredths of an inch.
[[nodiscard]] std::int32_t ConvertInchToMetricValue(std::int32_t value);

// Directions of ConvertValueForDisplay: what the user gave to what is
// stored (1), and the stored value to what a page shows (2), as the
// controls and edit boxes call it.
inline constexpr int kToStored = 1;
inline constexpr int kToDisplay = 2;

// The value stored for one a page shows (kToStored) and back: settings 268,
// 269, 311 and 324 are stored ten times larger than shown; the colour-balance
// CyanBalanceLight-BlackBalanceDark are stored as masks and shown as levels. 1 for those, 0
// (the value copied) for any other setting.
int ConvertValueForDisplay(int direction, vorl::DDMID setting, std::int32_t in, std::int32_t& out);

// The decimal places a page shows for a setting in the unit (1 U.S.): 1 with
// *decimals for the settings shown with decimals, else 0.
[[nodiscard]] int GetValueDecimals(vorl::DDMID setting, int unit, int& decimals);

// [0] 1 when the model has feature bit 34 and the sheet shows U.S. units;
// [1] 1 when the model has feature bit 35 (range labels rounded to tens).
void GetUnitDisplayFlags(const ModelFeatureBits& features, bool us_units, std::int32_t (&flags)[2]);

}  // namespace vorlui
