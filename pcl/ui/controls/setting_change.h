// The one way a control changes a setting: values the administrator
// enforces are refused, values that change nothing ignored, the new value
// evaluated by the constraint resolver, and then, by the setting's conflict
// mode, the change applied with what the fired rules set, or refused.
//
// The conflict modes that ask the user, check a range or count stamps need
// the conflict notices; until they are part of the engine, a change whose
// evaluation reports a conflict the user would be asked about is refused,
// never applied without the question.
#pragma once

#include <array>
#include <cstdint>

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

// Action codes of the resolution.
inline constexpr std::uint16_t kActionError = 1;
inline constexpr std::uint16_t kActionRefused = 3;
inline constexpr std::uint16_t kActionChanged = 4;
inline constexpr std::uint16_t kActionGoOn = 9;

// Resolves an evaluated change by the setting's conflict mode: 1 error, 3
// unchanged or refused, 4 changed (with the written ids in a new
// zero-terminated list in `changed`; null otherwise).
std::uint16_t ResolveSettingChange(HWND page, HANDLE printer, int mode_source, ModelContext* model,
                                   std::uint8_t* settings, std::uint8_t* priv, vorl::DDMID id, std::uint16_t type,
                                   const void* value, std::uint16_t** changed, ChangeResult* result);
// Writes the new value, then, for a conflict, the value items of the fired
// rules and the dependent changes, collecting the written ids: 1 error, 3
// nothing written, 4 written.
std::uint16_t ApplyResolvedChange(const SettingsContext& context, const ChangeItem& change, std::uint16_t count,
                                  const ChangeItem* changes, std::uint16_t** list, std::uint16_t* list_count,
                                  const ChangeResult* result);
// After the orientation or the position class changed, the finishing
// choices (267, 320, 341) that the stored device positions now stand for.
// 1 done; 0 at the first failure.
int RemapFinishingPositions(const SettingsContext& context, const ChangeItem& change);

}  // namespace vorlui
