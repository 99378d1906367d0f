// What a parsed administrator policy does: the switch bundles, the
// translation of file values into setting values, the lookups of one setting
// and the writing of the policy into settings.
#include <cstring>

#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// A switch that is on acts as these feature entries.
struct BundleEntry {
  PolicySwitch which;
  PolicyFeatureEntry entry;
};
constexpr std::array<BundleEntry, 4> kBundles = {{
    {PolicySwitch::UseSpecial1, {DDMID::ColorCountOn, 1, kPolicyEnforced | kPolicyShow}},
    {PolicySwitch::MonocolorPrint, {DDMID::ColorMode, 1, kPolicyEnforced | kPolicyDimOut}},
    {PolicySwitch::MonocolorPrint, {DDMID::ColorCountCheck, 0, kPolicyEnforced}},
    {PolicySwitch::SecurePrint, {DDMID::JobType, 1, kPolicyEnforced | kPolicyDimOut}},
}};
static_assert(kBundles.size() == 4);

// File value -> setting value, per setting; a value without a pair is never
// applied.
struct ValuePair {
  DDMID setting;
  std::int32_t file;
  std::int32_t device;
};
constexpr auto kValueMap = [] {
  using enum DDMID;
  return std::array<ValuePair, 46>{{
      {ColorCountOn, 0, 0}, {ColorCountOn, 1, 1},
      {ColorCountCheck, 0, 0}, {ColorCountCheck, 1, 1},
      {TrueTypeAsBitmap, 0, 0}, {TrueTypeAsBitmap, 1, 1},
      {AccountMode, 0, 0}, {AccountMode, 1, 1},
      {OwnerPrompt, 0, 0}, {OwnerPrompt, 1, 1},
      {AccountOwnerPrompt, 0, 0}, {AccountOwnerPrompt, 1, 1},
      {ColorMode, 0, 0}, {ColorMode, 1, 1}, {ColorMode, 2, 2},
      {JobType, 0, 0}, {JobType, 1, 1}, {JobType, 2, 2}, {JobType, 3, 3}, {JobType, 4, 4},
      {Duplex, 0, 1}, {Duplex, 1, 2}, {Duplex, 2, 3},
      {CoverSheet, 0, 0}, {CoverSheet, 1, 1}, {CoverSheet, 2, 2},
      {StaplePosition, 0, 0}, {StaplePosition, 1, 1}, {StaplePosition, 2, 2}, {StaplePosition, 3, 3},
      {StaplePosition, 4, 4}, {StaplePosition, 5, 5}, {StaplePosition, 6, 6}, {StaplePosition, 7, 7},
      {StaplePosition, 8, 8}, {StaplePosition, 9, 10}, {StaplePosition, 10, 9},
      {PunchPosition, 0, 0}, {PunchPosition, 1, 1}, {PunchPosition, 2, 2}, {PunchPosition, 3, 3},
      {PunchPosition, 4, 4}, {PunchPosition, 5, 5},
      {FontSubstitution, 0, 2}, {FontSubstitution, 1, 1}, {FontSubstitution, 2, 0},
  }};
}();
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
const PolicyFeatureEntry* FindEntry(const PolicyRecord& policy, DDMID id) {
  const PolicyFeatureEntry* found = nullptr;
  VisitBundles(policy, [&](const PolicyFeatureEntry& e) {
    if (e.setting != id) return false;
    found = &e;
    return true;
  });
  if (found) return found;
  for (const PolicyFeatureEntry& e : policy.features)
    if (e.setting == id) return &e;
  return nullptr;
}

bool FitsMode(std::uint16_t flags, int mode) {
  const std::uint16_t wanted = mode == kPolicyApplyAll ? (kPolicyDefault | kPolicyEnforced) : kPolicyEnforced;
  return (flags & wanted) != 0;
}

// Writes the entry's value in the type and size the setting is handed out
// in; a text or font setting is left alone.
void WriteEntry(const PolicyFeatureEntry& e, const SettingsView& settings, int mode) {
  std::int32_t value = 0;
  const DDMID id = e.setting;
  if (!FitsMode(e.flags, mode) || !TranslatePolicyValue(id, e.value, value)) return;
  const SettingResult<SettingValue> stored = settings.Read(id);
  if (!stored || stored->type == kValueText || stored->type == kValueLogFont) return;
  SettingValue written = *stored;
  std::memset(written.slot, 0, sizeof written.slot);
  vbytes::store_u32(written.slot, static_cast<std::uint32_t>(value));
  // Read just above from the same buffers, the setting's field is there.
  (void)settings.Write(id, written);
}

}  // namespace

bool TranslatePolicyValue(DDMID id, std::int32_t file_value, std::int32_t& out) {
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
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  for (const PolicyFeatureEntry& e : policy->features) WriteEntry(e, settings, mode);
  VisitBundles(*policy, [&](const PolicyFeatureEntry& e) {
    WriteEntry(e, settings, mode);
    return false;
  });
  return 1;
}

int GetPolicyDefault(DDMID id, const PolicyRecord* policy, void* slot, std::uint16_t type) {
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

int GetPolicyFlags(DDMID id, const PolicyRecord* policy, std::uint16_t* flags) {
  if (!flags) return 0;
  *flags = 0;
  if (!policy) return 0;
  const PolicyFeatureEntry* e = FindEntry(*policy, id);
  if (!e) return 0;
  *flags = e->flags;
  return 1;
}
