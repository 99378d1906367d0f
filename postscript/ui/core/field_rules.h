// The rules the job-owner and accounting fields are checked against, with
// the printer model's own rules merged in, the check of a dialog's field
// with its message, and the job-owner values of printer data (owner mode,
// name and password) and the accounting mode.
//
// The printer page keeps a rule table of its own for its owner name and
// password; on that page its own rules hold.
#pragma once

#include <array>
#include <cstddef>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/windows.h"

namespace tamsui {

// The fields the base table has rules for: controls of the resource module.
namespace field = res::field;

// The six base rules and the end record.
inline constexpr std::size_t kFieldRuleCount = 7;
using FieldRuleTable = std::array<FieldRule, kFieldRuleCount>;
static_assert(sizeof(FieldRuleTable) == 112);
const FieldRuleTable& BaseFieldRules();

// A copy of the base table with the model's rules merged in
// (ApplyModelValidationRules); the caller owns it.
FieldRuleTable LoadModelValidationRules(WORD printer_type);

// Checks the text of the dialog's control `id` against its rule in `rules`;
// when it fails, shows `message` (a string id) filled in with the rule's
// lengths. False when the control has no rule, or its text fails.
[[nodiscard]] bool ValidateField(HWND dialog, const FieldRule* rules, WORD id, UINT message);

// "OEMSpecifyJobOwner" for the owner-mode combo box's index and whether a
// name is entered, and back to the index.
WORD OwnerModeCode(int index, bool name_entered);
int OwnerModeIndex(WORD code);

// The owner-mode index of the store's current mode, or of the built-in
// default when `current` is false.
int GetOwnerModeIndex(const pscommon::PrinterDataStore& store, bool current);
[[nodiscard]] bool SetOwnerMode(const pscommon::PrinterDataStore& store, bool name_entered, int index);
// The stored mode asks for an entered name.
bool IsOwnerModeWithName(const pscommon::PrinterDataStore& store, bool current);

// The job-owner values a dialog shows and edits.
struct OwnerSettings {
  int mode_index = 0;
  WCHAR name[33] = {};
  WCHAR password[13] = {};
};
// Reads the owner settings of `source` (Defaults: the built-in ones); a
// stored password longer than the field is refused, not cut.
[[nodiscard]] bool LoadOwnerSettings(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                                     OwnerSettings* settings);
[[nodiscard]] bool SaveOwnerSettings(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                                     const OwnerSettings& settings);

bool IsAccountModeSet(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source);
[[nodiscard]] bool SetAccountMode(const pscommon::PrinterDataStore& store, bool on);

// The stored form of a password or PIN of up to 12 characters, and back.
[[nodiscard]] bool ScramblePassword17(const WCHAR* text, WCHAR (&out)[17]);
[[nodiscard]] bool UnscramblePassword17(const WCHAR* text, WCHAR (&out)[17]);

}  // namespace tamsui
