// The administrator policy of a printer model: a plain-text file in the
// driver directory beside the model database (the base file's name with the
// extension "cfg"), read with the profile functions when the model database is
// opened. For twelve named features it may give a default value, an enforced
// value that the user cannot change, and how the feature is shown (hidden,
// dimmed or shown); four switches turn on fixed bundles of such values.
//
//   [KV_C3550_PCL6]
//   ColorMode.enforced=gray
//   staple.default=9
//   punch.display=hide
//   SECURE_PRINT=1
//
// The section is the model name with ' ', '/' and '-' made '_' ("default"
// when that section has no keys). A value is a word of the value table or a
// decimal number (its leading digits); anything else reads as 0. Values
// written in the file are translated to setting values through a table per
// setting; a value without a translation is never applied.
//
// A line that is malformed (no '=', an empty key, a value longer than 31
// characters) is skipped and traced; so are keys the policy does not know,
// display texts other than hide/dimout/show, and values that read as 0 only
// because they are neither a word nor a number. A broken file never fails the
// model database's opening.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

// PolicyFlags.
inline constexpr std::uint16_t kPolicyDefault = 0x01;
inline constexpr std::uint16_t kPolicyEnforced = 0x02;
inline constexpr std::uint16_t kPolicyHide = 0x04;
inline constexpr std::uint16_t kPolicyDimOut = 0x08;
inline constexpr std::uint16_t kPolicyShow = 0x10;

// The features a policy names, with the setting each stands for.
struct PolicyFeature {
  std::u16string_view name;  // compared without regard to case
  vorl::DDMID setting;
};
inline constexpr std::array<PolicyFeature, 12> kPolicyFeatures = {{
    {u"Special1", vorl::DDMID::ColorCountOn},
    {u"ColorMode", vorl::DDMID::ColorMode},
    {u"JobType", vorl::DDMID::JobType},
    {u"duplex", vorl::DDMID::Duplex},
    {u"banner", vorl::DDMID::CoverSheet},
    {u"staple", vorl::DDMID::StaplePosition},
    {u"punch", vorl::DDMID::PunchPosition},
    {u"fonttype", vorl::DDMID::TrueTypeAsBitmap},
    {u"font_subst", vorl::DDMID::FontSubstitution},
    {u"AccountMode", vorl::DDMID::AccountMode},
    {u"popup_admin", vorl::DDMID::OwnerPrompt},
    {u"popup_user", vorl::DDMID::AccountOwnerPrompt},
}};
static_assert(kPolicyFeatures.size() == 12);

// The switches.
enum class PolicySwitch : std::int16_t {
  UseSpecial1 = 0,
  MonocolorPrint = 1,
  SecurePrint = 2,
  Log = 999,
};
struct PolicySwitchName {
  std::u16string_view name;
  PolicySwitch id;
};
inline constexpr std::array<PolicySwitchName, 4> kPolicySwitches = {{
    {u"USE_SPECIAL1", PolicySwitch::UseSpecial1},
    {u"MONOCOLOR_PRINT", PolicySwitch::MonocolorPrint},
    {u"SECURE_PRINT", PolicySwitch::SecurePrint},
    {u"LOG", PolicySwitch::Log},
}};
static_assert(kPolicySwitches.size() == 4);

// One feature of the policy: the value as written in the file.
struct PolicyFeatureEntry {
  vorl::DDMID setting = vorl::DDMID::None;
  std::int32_t value = 0;
  std::uint16_t flags = 0;
};

struct PolicySwitchEntry {
  std::int16_t id = 0;
  std::int32_t value = 0;  // only 1 turns the switch on
};

// The parsed policy of a model, kept in its ModelContext. Entries stand in
// the reverse of the order in which they were read (features in the order of
// kPolicyFeatures, switches in the order of kPolicySwitches).
struct PolicyRecord {
  std::vector<PolicyFeatureEntry> features;
  std::vector<PolicySwitchEntry> switches;
};

// The value a policy value text reads as: a word of the value table (without
// regard to case), else the leading decimal digits, else 0. `known` (may be
// null) tells whether it was a word or began with a digit.
[[nodiscard]] std::int32_t ParsePolicyValue(std::u16string_view text, bool* known = nullptr);

// The section of a model: its name with ' ', '/' and '-' made '_'.
[[nodiscard]] std::u16string PolicySectionName(std::u16string_view model_name);

// The policy file of an opened model: the module directory and the base
// file's name with the part after its last point replaced by "cfg" (".cfg"
// added to a name without a point). False when the model's header cannot be
// read, the module directory is not known, the base name is not a plain file
// name, or the path would not fit MAX_PATH.
[[nodiscard]] bool GetPolicyFilePath(ModelContext* model, std::u16string& out);

// The policy in the file at `path` for the model named `model_name`; null
// when the file does not exist or cannot be read (also when memory runs
// out). When the file exists the trace-log switch is read again first.
[[nodiscard]] PolicyRecord* LoadPolicyFile(std::u16string_view model_name, const WCHAR* path);

// Reads the policy of the model from the file, which must exist; null for a
// missing argument or when memory runs out.
[[nodiscard]] PolicyRecord* ParsePolicyFile(std::u16string_view model_name, const WCHAR* path);

// The policy of an opened model database, or null: what the model database
// reader loads at opening.
[[nodiscard]] PolicyRecord* LoadModelPolicy(ModelContext* model);

// Frees a policy (null is accepted): 1.
int FreePolicy(PolicyRecord* policy);

// Policy modes of ApplyPolicy.
inline constexpr int kPolicyApplyAll = 0;       // default and enforced values
inline constexpr int kPolicyApplyEnforced = 1;  // enforced values only

// Writes the policy's values into a settings block (`devmode`, with its
// settings extension) and/or a printer record: first every feature entry,
// then the entries of the bundles of the switches that are on, so that a
// bundle overwrites a feature's value. An entry is written when its flags fit
// the mode and its value has a translation, in the setting's own type and
// size; text and font settings are never written. 1, or 0 for a null policy.
int ApplyPolicy(const PolicyRecord* policy, void* devmode, void* record, int mode);

// 1 when the policy gives setting `id` a default or enforced value with a
// translation: the setting value is stored into the 8-byte `slot` in `type`
// (as StoreTypedValue does); 0 otherwise. Bundles of the switches that are on
// are looked at first, then the features; the first entry for the setting
// decides.
[[nodiscard]] int GetPolicyDefault(vorl::DDMID id, const PolicyRecord* policy, void* slot, std::uint16_t type);

// 1 with the setting's PolicyFlags when the policy names it (bundles first);
// 0 with *flags 0 otherwise, also for a null policy. 0 for a null `flags`.
[[nodiscard]] int GetPolicyFlags(vorl::DDMID id, const PolicyRecord* policy, std::uint16_t* flags);

// The setting value of a file value for setting `id`: true with `out` when
// the setting's translation table has a pair for it.
[[nodiscard]] bool TranslatePolicyValue(vorl::DDMID id, std::int32_t file_value, std::int32_t& out);
