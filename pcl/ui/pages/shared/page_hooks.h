// Item hooks and routines several pages share: controls shown on a
// condition, range labels with their unit and mnemonic, unit labels and the
// metric/U.S. radio pair, a setting's choice list built again, the sample
// fonts and the font-settings writer of the watermark and stamp pages, and
// a notice label shown on a combination of settings.
//
// Each hook has the engine's item-hook form and passes the message on to
// the control type's handler, whose result it answers.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/engine_records.h"

struct ModelContext;

namespace vorlui {

// A condition on another control of the page: its selected option must be
// the option of `value_id` and, with `compare` 1, hold `value`.
struct ShowCondition {
  std::int32_t driver_control;
  vorl::DDMID value_id;
  std::int32_t compare;
  std::int32_t value;
  std::int32_t companion;  // kNone: none
};
// 1 with `holds`; 0 when the event has no page index or the driving
// control's item is not found. A driver without a selected option holds.
int ShowConditionHolds(const ControlEvent* event, HWND page, const ShowCondition& condition, bool& holds);
// Shows and enables the item's control and the companion when the condition
// holds, else hides and disables them: 1; 0 on failure.
int ApplyShowCondition(const ControlEvent* event, HWND page, const ControlItem* item, const ShowCondition& condition);

// The label of a setting's range: its bounds as the page shows them (in
// inch units for unit 1, rounded to tens for user-defined paper sizes when
// the model asks), with the unit: 1 with the text.
int FormatRangeLabel(const ControlEvent* event, vorl::DDMID id, std::int32_t low, std::int32_t high, int unit,
                     std::u16string& out);
INT_PTR RangeLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra);

// String 460 (unit 0) or 461 in each listed control (ended by 0): 1; 0
// without the resource file.
int SetUnitLabels(HWND page, int unit, const std::int32_t* controls);
INT_PTR UnitLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra);
// The radio pair of the units; its extra descriptor lists the first and the
// last button.
struct UnitRadioPair {
  std::int32_t first;
  std::int32_t last;
};
INT_PTR UnitRadioPairHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra);

// The setting's cached list and state record released and made again: 1.
int RebuildSettingValueList(HWND page, PageIndex index, vorl::DDMID id);

// Two bold 10-point fonts, upright and italic, kept in the sheet and set in
// the two controls: 1 when both were made and set.
int SetSampleFonts(HWND page, std::int32_t first, std::int32_t second);
// Deletes the two sample fonts when their page is left.
void DropSampleFonts(HWND page);

// Writes the nine settings of font group 1 (the watermark's) or 2 (the
// annotation's) from the font the group's face stands for in the page's
// font table (else `fallback`): 1 with the ids written; 0 when a write
// failed (nothing is listed then). The face is left alone when only a
// resident font of that name or the unknown fonts' name stand for it.
int WriteFontSettings(ControlEvent* event, const LOGFONTW* table, std::int32_t count, const LOGFONTW* fallback,
                      int group, std::vector<std::uint16_t>& written);

// The default of a number setting: 1 with it in `out`, 2 when the model
// gives none, 0 on failure.
int NumberDefault(ModelContext* model, vorl::DDMID id, std::int32_t& out);
// After a page's defaults, the settings that follow the colour page's
// choice and the colour mode go back to theirs as well: the target
// resolution while the choice is at its default, black-and-white printing
// and the DEVMODE's colour while a colour mode is chosen with black and
// white on. A setting the model gives no default is left as it is. False
// when a read or a default fails.
bool ApplyColourFollowerDefaults(ControlEvent* event);

// The file-name label shown on one combination of cover sheet, tray, media
// and duplex, on models with feature bit 37.
INT_PTR ConditionalLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra);

}  // namespace vorlui
