// Repair of settings that the constraint rules reject: one pass over every
// setting with a default descriptor judges its current value as the default
// resolution does; the first setting whose value makes the rules fire ends
// the pass and hands out the settings that take part, which the caller sets
// to their defaults before it runs the next pass. Passes run until one
// answers 1 (nothing left to repair) or -1; a setting that needs repair pass
// after pass is reported to the user once and stops the repair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

// One entry of the repair list: a setting that needed repair in two passes
// running, and whether it needed it again in the pass at hand.
struct RepairListEntry {
  vorl::DDMID id;
  std::int32_t flag;
};
inline constexpr int kRepairListEntries = 100;
// The stored list is 100 entries of {u16 id, i32 flag} at 8 bytes each.
inline constexpr std::size_t kRepairListBytes = 800;
static_assert(sizeof(RepairListEntry) * kRepairListEntries == kRepairListBytes);

// Answers of ResolveSettingDefaults.
inline constexpr int kRepairDone = 1;      // no setting needed repair
inline constexpr int kRepairAgain = 2;     // one setting was repaired: run the pass again
inline constexpr int kRepairFailed = -1;   // a failure, or a setting keeps needing repair

// A zeroed repair list (free it with GlobalFree), or null.
[[nodiscard]] RepairListEntry* AllocDefaultRepairList();

// One repair pass over the settings of the default descriptor groups 0-11 in
// `devmode` (a SettingsBlock) and `record`. The first setting whose current
// value makes the rules fire (in default-resolution mode) with settings taking
// part ends the pass with 2: *changes receives the zero-terminated list of
// those settings (the caller repairs them and frees the list with GlobalFree)
// and the setting becomes *last_repaired. A setting that ends two passes
// running is recorded in `repair_list`; one already recorded is flagged
// instead and the pass goes on. At the end of a pass with a flagged entry the
// first one is shown in a "Default Set Err" message box owned by `owner`
// ("DDMID = 0x<id>" and text 389 of `resources`) and the pass answers -1.
// 1 when no setting needed repair; -1 also on any failure. *changes is null
// unless the answer is 2.
[[nodiscard]] int ResolveSettingDefaults(HMODULE resources, HANDLE printer, ModelContext* context, void* devmode,
                                         void* record, std::uint16_t** changes, HWND owner,
                                         RepairListEntry* repair_list, vorl::DDMID* last_repaired);
