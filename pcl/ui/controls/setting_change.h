// The one way a control changes a setting: values the administrator
// enforces are refused, values that change nothing ignored, the new value
// evaluated by the constraint resolver, and then, by the setting's conflict
// mode, checked against its range, announced, asked about or refused
// (conflict_notices.h); what the user agrees to is applied with what the
// fired rules set.
//
// One change is resolved at a time: a change that arrives while a notice of
// another is up (a control losing the focus to the message box) is refused.
#pragma once

#include <array>
#include <cstdint>

#include "controls/conflict_notices.h"
#include "controls/engine_records.h"

struct ChangeItem;
struct ChangeResult;
struct SettingsContext;

namespace vorlui {

// A row of the ConflictModeTable: the mode, and the mode used with a new
// value (2: the first column).
struct ConflictModeRow {
  vorl::DDMID id;
  std::uint16_t mode;
  std::uint16_t mode_with_value;
};
inline constexpr int kModeTableRows = 54;
extern const std::array<ConflictModeRow, kModeTableRows + 1> kConflictModeTable;

// The mode of a setting: the first column when the third has bit 1 or no
// value is given, else the third; a setting without a row uses mode 4.
std::uint16_t ConflictModeOf(vorl::DDMID id, bool with_value);

// Results of ChangeSettingFromControl.
inline constexpr int kChangeError = -1;
inline constexpr int kChangeApplied = 1;
inline constexpr int kChangeRefused = 2;
inline constexpr int kChangeUnchanged = 3;

// Changes the setting of `current` (the item's selected value) to `value`
// (a value slot of `type`): -1 error, 1 changed (`changed` then holds a new
// zero-terminated GlobalAlloc list the caller stores in the event), 2
// refused or locked, 3 unchanged. A change while another is being resolved
// is refused.
int ChangeSettingFromControl(ControlEvent* event, const ControlItem* item, const SettingValueRecord* current,
                             std::uint16_t type, const void* value, std::uint16_t** changed);

// Where a resolution comes from: a control (0) or a default being set (1).
inline constexpr int kFromControl = 0;
inline constexpr int kFromDefaults = 1;

// Resolves an evaluated change by the setting's conflict mode: 1 error, 3
// unchanged or refused, 4 changed (with the written ids in a new
// zero-terminated list in `changed`; null otherwise), 10 refused after the
// user was told or declined, 11 when the notice could not be built.
std::uint16_t ResolveSettingChange(HWND page, HANDLE printer, int mode_source, ModelContext* model,
                                   std::uint8_t* settings, std::uint8_t* priv, vorl::DDMID id, std::uint16_t type,
                                   const void* value, std::uint16_t** changed, ChangeResult* result);
// Writes the new value, then, for a conflict, the value items of the fired
// rules and the dependent changes, collecting the written ids: 1 error, 3
// nothing written, 4 written.
std::uint16_t ApplyResolvedChange(const SettingsContext& context, const ChangeItem& change, std::uint16_t count,
                                  const ChangeItem* changes, std::uint16_t** list, std::uint16_t* list_count,
                                  const ChangeResult* result);
// Acts on a change that needs a notice, by its notice type: a conflict
// report (whose answer is returned), a range warning (3), the stamp limit
// (10), or a conflict report followed by the output-size notice.
std::uint16_t ActOnConflict(HWND page, const SettingsContext& context, const ChangeItem& change,
                            const ChangeResult& result, std::uint16_t notice, const RangeNotice& range,
                            const WCHAR* extra1, const WCHAR* extra2);

// The number format of the first edit box on the sheet's current page that
// edits the setting: `decimals`, and flags 1 (it converts for display), 2
// (it follows the display unit) or 4 (no edit box edits the setting). 1
// when the page was searched.
inline constexpr std::uint32_t kEditFormatConverts = 0x1;
inline constexpr std::uint32_t kEditFormatFollowsUnit = 0x2;
inline constexpr std::uint32_t kEditFormatNone = 0x4;
int FindEditFormatForSetting(HWND page, bool by_option, vorl::DDMID id, std::int32_t* decimals,
                             std::uint32_t* flags);

// Sets one setting to its default through the resolver, as a change from
// the defaults: 1 done, skipped or without a default; 0 on failure. With a
// black-and-white-only switch on, the colour settings' defaults are the
// black-and-white ones.
int ApplyDefaultThroughResolver(HWND page, ModelContext* model, std::uint8_t* settings, vorl::DDMID id,
                                std::uint8_t* priv);

// After the orientation or the position class changed, the finishing
// choices (267, 320, 341) that the stored device positions now stand for.
// 1 done; 0 at the first failure.
int RemapFinishingPositions(const SettingsContext& context, const ChangeItem& change);

}  // namespace vorlui
