// Repair passes over the settings that have default descriptors.
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/setting_repair.h"

#include <memory>

#include "constraints/constraint_internal.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/settings/settings_view.h"

using vorl::DDMID;

namespace {

// At most this many characters of text 389 follow the id.
constexpr int kRepairTextChars = 108;

struct OptionListDeleter {
  void operator()(OptionList* l) const { FreeOptionList(l); }
};
using OwnedOptionList = std::unique_ptr<OptionList, OptionListDeleter>;

// Builds the shape of a setting's option list (no entries, so no icons); the
// stamp names it may bring along are not needed here.
OwnedOptionList ShapeOf(HANDLE printer, ModelContext* context, DDMID id, HMODULE resources, void* devmode,
                        void* record) {
  const DescriptorEntry* entry = nullptr;
  OptionListExtra extra{};
  OwnedOptionList list(BuildOptionList(printer, context, id, resources, 0, devmode, record, &entry, &extra));
  if (extra.texts) GlobalFree(extra.texts);
  return list;
}

// Shows the first flagged entry of the repair list.
void ReportKeptFailing(HMODULE resources, HWND owner, DDMID id) {
  WCHAR text[kRepairTextChars + 1] = {};
  LoadStringW(resources, vorlres::id(vorlres::StringId::kRepairFailed), text, kRepairTextChars + 1);
  WCHAR message[32 + kRepairTextChars] = {};
  wsprintfW(message, u"DDMID = 0x%0x%s", static_cast<unsigned>(vorl::to_u16(id)), text);
  MessageBoxW(owner, message, u"Default Set Err", MB_ICONERROR | MB_OK);
}

}  // namespace

RepairListEntry* AllocDefaultRepairList() {
  return static_cast<RepairListEntry*>(GlobalAlloc(GPTR, kRepairListBytes));
}

int ResolveSettingDefaults(HMODULE resources, HANDLE printer, ModelContext* context, void* devmode, void* record,
                           std::uint16_t** changes, HWND owner, RepairListEntry* repair_list,
                           DDMID* last_repaired) {
  if (!changes || !repair_list || !last_repaired) return kRepairFailed;
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  *changes = nullptr;
  for (int i = 0; i < kRepairListEntries; ++i) repair_list[i].flag = 0;
  ResultPtr result(AllocChangeResult());
  if (!result) return kRepairFailed;
  auto drop_changes = [changes] {
    if (*changes) GlobalFree(*changes);
    *changes = nullptr;
  };

  for (std::int32_t group = 0; group < kDescriptorGroups; ++group) {
    const DescriptorEntry* members = nullptr;
    std::uint16_t count = 0;
    std::int16_t store = 0;
    if (!GetDescriptorGroup(group, &members, &count, &store)) continue;
    for (std::uint16_t m = 0; m < count; ++m) {
      const DDMID id = members[m].id;
      OwnedOptionList list = ShapeOf(printer, context, id, resources, devmode, record);
      if (!list) continue;
      const SettingResult<SettingValue> current = settings.Read(id);
      if (!current) return kRepairFailed;
      const std::uint16_t kind = GetOptionListKind(list.get());
      if (kind == kOptionListNone) return kRepairFailed;
      if (kind == kOptionListRange || kind == kOptionListTyped) continue;

      // The current value is judged against the rules of its option and
      // then against those of the setting itself (the model database attaches
      // rules to either); the first that reports a change counts.
      bool changed = false;
      for (int plain_lookup : {0, 1}) {
        if (ApplySettingChange(kResolveDefaults, printer, context, devmode, record, nullptr, id, current->type,
                               current->slot, result.get(), changes, plain_lookup) != kResolveOk) {
          drop_changes();
          return kRepairFailed;
        }
        // A change is reported as a conflict with settings taking part:
        // those are what the caller repairs.
        changed = result->conflict_kind != conflict_kind::kNone && *changes;
        if (changed) break;
        drop_changes();
      }
      if (!changed) continue;

      RepairListEntry* known = nullptr;
      for (int i = 0; i < kRepairListEntries && !known; ++i)
        if (repair_list[i].id == id) known = &repair_list[i];
      if (known) {
        // Repaired in two passes running already: its repair does not hold.
        // Remembered for the report, and the pass goes on.
        known->flag = 1;
        drop_changes();
        continue;
      }
      if (id == *last_repaired) {
        RepairListEntry* empty = nullptr;
        for (int i = 0; i < kRepairListEntries && !empty; ++i)
          if (repair_list[i].id == DDMID::None) empty = &repair_list[i];
        if (!empty) {
          drop_changes();
          return kRepairFailed;
        }
        *empty = RepairListEntry{id, 1};
      }
      *last_repaired = id;
      return kRepairAgain;
    }
  }

  for (int i = 0; i < kRepairListEntries; ++i) {
    if (repair_list[i].flag) {
      ReportKeptFailing(resources, owner, repair_list[i].id);
      return kRepairFailed;
    }
  }
  return kRepairDone;
}
