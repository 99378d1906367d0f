// What a parsed administrator policy does: the switch bundles, the
// translation of file values into setting values, the lookups of one setting
// and the writing of the policy into settings.
#include <cstring>

#include "policy_file.h"
#include "settings_access.h"
#include "settings_records.h"
#include "vplat/bytes.h"

namespace {

// A switch that is on acts as these feature entries.
struct BundleEntry {
  PolicySwitch which;
  PolicyFeatureEntry entry;
};
constexpr std::array<BundleEntry, 4> kBundles = {{
    {PolicySwitch::UseSpecial1, {5153, 1, kPolicyEnforced | kPolicyShow}},
    {PolicySwitch::MonocolorPrint, {270, 1, kPolicyEnforced | kPolicyDimOut}},
    {PolicySwitch::MonocolorPrint, {1295, 0, kPolicyEnforced}},
    {PolicySwitch::SecurePrint, {334, 1, kPolicyEnforced | kPolicyDimOut}},
}};
static_assert(kBundles.size() == 4);

// File value -> setting value, per setting; a value without a pair is never
// applied.
struct ValuePair {
  std::uint16_t setting;
  std::int32_t file;
  std::int32_t device;
};
constexpr std::array<ValuePair, 46> kValueMap = {{
    {5153, 0, 0}, {5153, 1, 1},
    {1295, 0, 0}, {1295, 1, 1},
    {1335, 0, 0}, {1335, 1, 1},
    {5163, 0, 0}, {5163, 1, 1},
    {5164, 0, 0}, {5164, 1, 1},
    {5165, 0, 0}, {5165, 1, 1},
    {270, 0, 0}, {270, 1, 1}, {270, 2, 2},
    {334, 0, 0}, {334, 1, 1}, {334, 2, 2}, {334, 3, 3}, {334, 4, 4},
    {16, 0, 1}, {16, 1, 2}, {16, 2, 3},
    {332, 0, 0}, {332, 1, 1}, {332, 2, 2},
    {320, 0, 0}, {320, 1, 1}, {320, 2, 2}, {320, 3, 3}, {320, 4, 4}, {320, 5, 5}, {320, 6, 6},
    {320, 7, 7}, {320, 8, 8}, {320, 9, 10}, {320, 10, 9},
    {341, 0, 0}, {341, 1, 1}, {341, 2, 2}, {341, 3, 3}, {341, 4, 4}, {341, 5, 5},
    {292, 0, 2}, {292, 1, 1}, {292, 2, 0},
}};
static_assert(kValueMap.size() == 46);

bool SwitchIsOn(const PolicySwitchEntry& s) { return s.value == 1; }

// Calls `visit` with the bundle entries of the switches that are on, in the
// record's order; stops when it answers true.
template <typename Visit>
bool VisitBundles(const PolicyRecord& policy, Visit&& visit) {
  for (const PolicySwitchEntry& s : policy.switches) {
    if (!SwitchIsOn(s)) continue;
    for (const BundleEntry& b : kBundles)
      if (static_cast<std::int16_t>(b.which) == s.id && visit(b.entry)) return true;
  }
  return false;
}

// The entry that decides for a setting: the bundles first, then the features.
const PolicyFeatureEntry* FindEntry(const PolicyRecord& policy, std::uint16_t id) {
  const PolicyFeatureEntry* found = nullptr;
  VisitBundles(policy, [&](const PolicyFeatureEntry& e) {
    if (static_cast<std::uint16_t>(e.setting) != id) return false;
    found = &e;
    return true;
  });
  if (found) return found;
  for (const PolicyFeatureEntry& e : policy.features)
    if (static_cast<std::uint16_t>(e.setting) == id) return &e;
  return nullptr;
}

bool FitsMode(std::uint16_t flags, int mode) {
  const std::uint16_t wanted = mode == kPolicyApplyAll ? (kPolicyDefault | kPolicyEnforced) : kPolicyEnforced;
  return (flags & wanted) != 0;
}

void WriteEntry(const PolicyFeatureEntry& e, void* devmode, void* record, int mode) {
  std::int32_t value = 0;
  const std::uint16_t id = static_cast<std::uint16_t>(e.setting);
  if (!FitsMode(e.flags, mode) || !TranslatePolicyValue(id, e.value, value)) return;
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (GetSettingValue(id, devmode, record, &type, &size, slot) != kPclOk) return;
  if (type == kValueText || type == kValueLogFont) return;
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(value));
  (void)SetSettingValue(id, devmode, record, type, size, bytes);
}

}  // namespace

bool TranslatePolicyValue(std::uint16_t id, std::int32_t file_value, std::int32_t& out) {
  for (const ValuePair& p : kValueMap) {
    if (p.setting == id && p.file == file_value) {
      out = p.device;
      return true;
    }
  }
  return false;
}

int ApplyPolicy(const PolicyRecord* policy, void* devmode, void* record, int mode) {
  if (!policy) return 0;
  for (const PolicyFeatureEntry& e : policy->features) WriteEntry(e, devmode, record, mode);
  VisitBundles(*policy, [&](const PolicyFeatureEntry& e) {
    WriteEntry(e, devmode, record, mode);
    return false;
  });
  return 1;
}

int GetPolicyDefault(std::uint16_t id, const PolicyRecord* policy, void* slot, std::uint16_t type) {
  if (!policy || !slot) return 0;
  const PolicyFeatureEntry* e = FindEntry(*policy, id);
  std::int32_t value = 0;
  if (!e || !FitsMode(e->flags, kPolicyApplyAll) || !TranslatePolicyValue(id, e->value, value)) return 0;
  // Policy settings are numbers; a text or font slot is left alone.
  if (type == kValueText || type == kValueLogFont) return 0;
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(value));
  return StoreTypedValue(type, slot, bytes);
}

int GetPolicyFlags(std::uint16_t id, const PolicyRecord* policy, std::uint16_t* flags) {
  if (!flags) return 0;
  *flags = 0;
  if (!policy) return 0;
  const PolicyFeatureEntry* e = FindEntry(*policy, id);
  if (!e) return 0;
  *flags = e->flags;
  return 1;
}
