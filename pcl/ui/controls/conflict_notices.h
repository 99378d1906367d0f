// The conflict notices of a setting change: from the setting's conflict mode
// and the conflict kind the constraint resolver reports, what happens next
// (go on, refuse, ask the user), and the message boxes that say so, whose
// texts list the affected settings one line each with its name and value.
// Numbers entered outside their range get a range warning. Every box has the
// caption string 265 and is modal on the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/engine_records.h"

struct ChangeItem;
struct ChangeResult;
struct SettingsContext;

namespace vorlui {

struct NoticeStyle;

// Action codes of the decisions.
inline constexpr std::uint16_t kActionError = 1;        // missing data; the change is not made
inline constexpr std::uint16_t kActionRefused = 3;      // the old value stays
inline constexpr std::uint16_t kActionChanged = 4;      // applied (and, where a notice says so, told)
inline constexpr std::uint16_t kActionCancelled = 8;    // the user cancelled a change list
inline constexpr std::uint16_t kActionGoOn = 9;         // apply the change with its dependent changes
inline constexpr std::uint16_t kActionGoOnWithout = 10;  // declined, or told by a rule notice
inline constexpr std::uint16_t kActionAsk = 11;         // a notice decides; its type goes with it

// Notice types of kActionAsk.
inline constexpr std::uint16_t kNoticeReport = 1;         // ReportConflict
inline constexpr std::uint16_t kNoticeRange = 2;            // ShowWarningMessage
inline constexpr std::uint16_t kNoticeStampLimit = 3;       // string 427
inline constexpr std::uint16_t kNoticeReportThenOutputSize = 4;  // ReportConflict, then the output-size notice

// Input flags of a RangeNotice.
inline constexpr std::uint32_t kRangeConvertsForDisplay = 0x1;
inline constexpr std::uint32_t kRangeInUsUnits = 0x2;  // metric values shown in inches
inline constexpr std::uint32_t kRangeFromEditBox = 0x4;

// What a range warning shows: a text naming the value (empty: the setting's
// name) and its limits as the user sees them.
struct RangeNotice {
  std::u16string text;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint16_t type = 0;  // SettingValueType of the limits
  bool whole_numbers = true;
  std::uint32_t scale = 1;  // the limits are shown divided by it
  std::uint32_t input_flags = 0;
  std::int32_t unit = 0;  // 1: U.S.
  std::int32_t decimals = 0;
  // The range of the setting's value list, for a setting the model gives no
  // range records (the copies, whose limit is a header item).
  bool has_list_range = false;
  std::int32_t list_low = 0;
  std::int32_t list_high = 0;
};

// The first action for a conflict mode: 1 refuses (3); 4, 36 and 132 ask with
// a conflict report; 8 checks the range; 12 checks the range and asks for a
// value inside it; 16 counts the stored stamps; 68 and 100 ask with a
// conflict report followed by the output-size notice; any other mode is an
// error. `notice` receives the notice type of kActionAsk.
std::uint16_t ClassifyConflict(HANDLE printer, const SettingsContext& context, const ChangeItem& change,
                               std::uint16_t mode, std::uint16_t* notice, RangeNotice* range);
// The settings whose values are checked against ranges of their own rather
// than the model's: the font sizes and the watermark's angles.
bool HasFixedRange(vorl::DDMID id);
// The fixed range of a font size (stored units), which an editable combo
// box takes as well: false, with the bounds untouched, for other settings.
bool FontSizeRange(vorl::DDMID id, std::int32_t& low, std::int32_t& high);
// The range check: 9 inside the range, 11 with notice type 2 and the range
// filled outside it, 3 without a value, 1 for an error.
std::uint16_t CheckNumericRange(const SettingsContext& context, const ChangeItem& change, std::uint16_t* notice,
                                RangeNotice* range);

// The report of a conflict by its kind: 0, 4 and 9 go on without a box; 2
// warns about the dependent changes and refuses; 3 asks (OK goes on, Cancel
// refuses); 5 asks about the rules' changes; 7 shows the rule's notice (10); 8
// asks as 3 (Cancel 10); 10 to 13 warn that two values conflict and refuse.
// `extra1` and `extra2` (may be null) end the dependent and rule-action lines.
std::uint16_t ReportConflict(HWND window, const SettingsContext& context, const ChangeItem& change,
                             const WCHAR* extra1, const WCHAR* extra2, const ChangeResult& result);
// The range warning (string 700): 0 shown, 1 when its text cannot be built.
int ShowWarningMessage(HWND window, const SettingsContext& context, vorl::DDMID id, const RangeNotice& range);
// What a notice of changed settings says: each setting's line as it was
// and as it is after the change, the two blocks in the same order.
struct ChangeLines {
  std::u16string before;
  std::u16string after;
  bool empty() const { return after.empty(); }
  void Append(const ChangeLines& more) {
    before += more.before;
    after += more.after;
  }
};
// The lines of the settings `ids` with their values in `was` and in `now`;
// a setting that shows the same in both is left out.
ChangeLines BuildChangedSettingLines(const SettingsContext& was, const SettingsContext& now,
                                     const std::vector<std::uint16_t>& ids, const NoticeStyle& style);
// A notice string (711, 712) filled with the two blocks: empty when it
// cannot be built or there is no line.
std::u16string FormatChangeNotice(UINT string_id, const ChangeLines& lines);
// The list of settings that changed from `was` to `now` (string 712) with
// OK and Cancel: 0 OK or nothing to show, 8 Cancel, 1 failed.
std::uint16_t ShowConflictNotice(HWND window, const SettingsContext& was, const SettingsContext& now,
                                 const std::uint16_t* ids);
// The lines of the settings `ids` name with their values now, filled into
// string `string_id` (-3: the lines alone); empty when no setting gives a
// line or the text does not fit a notice.
std::u16string BuildDependentChangeText(const SettingsContext& context, const std::vector<std::uint16_t>& ids,
                                        int string_id);
// Tells what the information rules of a kind-9 result changed (string 711),
// from their values in `was` (the settings before the change was written)
// to those the rules gave them: 4.
std::uint16_t ShowAppliedChangeInfo(HWND window, const SettingsContext& was, const SettingsContext& context,
                                    const ChangeItem& change, const ChangeResult& result);
// Whether a poster's output fits its paper: 0 fits, 13 it does not, 14 it is
// larger; with 13 and 14 `ids` holds the settings involved. 1 error.
std::uint16_t CheckOutputSizeFit(const SettingsContext& context, const ChangeItem& change,
                                 std::vector<std::uint16_t>& ids);
// The output-size notice after a conflict report: 9 go on, 3 when its text
// cannot be built, 1 error.
std::uint16_t ShowConflictMessage(HWND window, const SettingsContext& context, const ChangeItem& change);

// How a notice writes a value: the sheet's unit display flags
// (GetUnitDisplayFlags: [0] sizes in inches, [1] to a tenth of an inch), and
// whether a tray's size range follows its name.
struct NoticeStyle {
  std::int32_t unit_flags[2] = {0, 0};
  bool tray_ranges = false;
};
// The style of the notices of the sheet that `window` belongs to, with the
// trays' ranges.
NoticeStyle NoticeStyleOf(HWND window);

// The name of a setting, or of its value when one is given, as the notices
// show it: the model's display text up to its first line break, numbers as
// numbers, a user-defined paper by its slot's name and size, and with
// `style.tray_ranges` a tray followed by the range of paper sizes it takes.
std::u16string BuildConflictText(const SettingsContext& context, vorl::DDMID id, const void* value,
                                 const NoticeStyle& style = {});
// What a setting holds now, as a page tells it (string 707 with the
// setting's name and its current value's): empty when it cannot be built.
std::u16string BuildValueConflictText(const SettingsContext& context, vorl::DDMID id, const NoticeStyle& style = {});
// One line: string 706 with the setting's name and its current value's (or
// `value`'s) name; empty for a setting whose name begins with "!".
std::u16string BuildSettingLine(const SettingsContext& context, vorl::DDMID id, const void* value,
                                const NoticeStyle& style = {});
// A user-defined paper's size: whole millimetres (string 703), or inches
// with two decimals (one with unit flag [1]) for unit flag [0] (string
// 9247). Empty for another paper or a failed read.
std::u16string FormatCustomPaperSizeText(const SettingsContext& context, std::uint16_t paper_id,
                                         const std::int32_t (&unit_flags)[2]);
// The sizes of paper a tray takes (input tray, or output tray for kind 6):
// string 704 with the smallest and largest width and length in whole
// millimetres. Empty when the tray takes no user-defined sizes or has no
// record.
std::u16string FormatPaperRangeText(const SettingsContext& context, std::uint16_t kind, std::uint16_t tray);

}  // namespace vorlui
