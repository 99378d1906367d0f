// The job-owner and accounting fields' rules and the job-owner values.
#include "core/field_rules.h"

#include <cstring>
#include <string_view>

#include "drivershared/scrambler.h"
#include "pscommon/text/secret_text.h"

namespace tamsui {

// The table is built at compile time and shared, so callers get a const reference. The row with id
// 0 has to stay last, because the rules are handed on as a bare pointer without a count. The 32 of
// the owner names and the 12 of the password match the arrays of 33 and 13 characters in
// OwnerSettings, which keep one place for the terminator.
const FieldRuleTable& BaseFieldRules() {
  static constexpr FieldRuleTable kRules = {{
      {field::kOwnerNameEdit, 0, 0x4000F, 0, 1, 32},
      {field::kPromptOwnerNameEdit, 0, 0x4000F, 0, 1, 32},
      {field::kPasswordEdit, 0, 0x3, 0, 4, 12},
      {field::kAccountIdEdit, 0, 0x40003, 0, 0, 32},
      {field::kBillingIdEdit, 0, 0x4000F, 0, 0, 24},
      {field::kBillingPasswordEdit, 0, 0x1, 0, 0, 12},
      {0, 0, 0, 0, 0, 0},
  }};
  return kRules;
}

FieldRuleTable LoadModelValidationRules(WORD printer_type) {
  FieldRuleTable rules = BaseFieldRules();
  // Only the local copy is changed, so one model's rules never reach the base table or another
  // printer type. The call passes no length, so the merge has to stay within the kFieldRuleCount
  // records.
  ApplyModelValidationRules(printer_type, rules.data());
  return rules;
}

bool ValidateField(HWND dialog, const FieldRule* rules, WORD id, UINT message) {
  FieldRule rule{};
  // A control without a rule fails silently: the message appears only when a rule was found and
  // the text broke it.
  if (!FindValidationRule(rules, id, &rule)) return false;
  pscommon::FieldReason reason = pscommon::FieldReason::None;
  if (GetValidatedDlgText(dialog, rule, id, &reason)) return true;
  ShowRuleMessage(dialog, rule, message);
  return false;
}

// ---------------------------------------------------------------- job owner

namespace {

struct OwnerModeRow {
  WORD plain;
  WORD with_name;
};
// The row number is the combo box index. Index 2, for example, is stored as 3 without a name and
// as 8 with one, and both lead back to index 2.
constexpr OwnerModeRow OwnerModeCodes[] = {{0, 7}, {1, 5}, {3, 8}, {4, 6}};
// No row holds 2, so this code maps back to kOwnerIndexOther without ambiguity.
constexpr WORD kOwnerModeOther = 2;
constexpr int kOwnerIndexOther = 4;

// A text into a field of `chars` characters; false, the field emptied, when
// it does not fit.
template <std::size_t N>
bool CopyText(const WCHAR* text, WCHAR (&field)[N]) {
  const std::u16string_view view(text);
  field[0] = u'\0';
  // One place is kept for the terminator: a field of 13 takes 12 characters and refuses 13.
  if (view.size() >= N) return false;
  std::memcpy(field, view.data(), view.size() * sizeof(WCHAR));
  field[view.size()] = u'\0';
  return true;
}

}  // namespace

WORD OwnerModeCode(int index, bool name_entered) {
  // A combo box without a selection (-1) and the index past the rows (4) both end up here.
  if (index < 0 || index >= static_cast<int>(std::size(OwnerModeCodes))) return kOwnerModeOther;
  return name_entered ? OwnerModeCodes[index].with_name : OwnerModeCodes[index].plain;
}

int OwnerModeIndex(WORD code) {
  for (int i = 0; i < static_cast<int>(std::size(OwnerModeCodes)); ++i) {
    if (OwnerModeCodes[i].plain == code || OwnerModeCodes[i].with_name == code) return i;
  }
  return kOwnerIndexOther;
}

namespace {

WORD ReadOwnerMode(const pscommon::PrinterDataStore& store, bool current) {
  return current ? store.GetSpecifyJobOwner() : store.ReadSpecifyJobOwner(pscommon::PrinterDataSource::Defaults);
}

}  // namespace

int GetOwnerModeIndex(const pscommon::PrinterDataStore& store, bool current) {
  return OwnerModeIndex(ReadOwnerMode(store, current));
}

bool SetOwnerMode(const pscommon::PrinterDataStore& store, bool name_entered, int index) {
  return store.SetSpecifyJobOwner(OwnerModeCode(index, name_entered), store.DefaultSource());
}

bool IsOwnerModeWithName(const pscommon::PrinterDataStore& store, bool current) {
  const WORD mode = ReadOwnerMode(store, current);
  // The four codes are the plain column of OwnerModeCodes and must change with it. Code 2, and a
  // code in no row, count as asking for a name.
  return mode != 0 && mode != 1 && mode != 3 && mode != 4;
}

bool LoadOwnerSettings(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                       OwnerSettings* settings) {
  using pscommon::PrinterDataSource;
  // The mode follows `source` only as far as Defaults or not; the name and password below are read
  // from `source` itself.
  settings->mode_index = GetOwnerModeIndex(store, source != PrinterDataSource::Defaults);
  WCHAR name[33] = {};
  WCHAR stored[17] = {};
  // The store takes sizes in bytes, so 33 characters are passed as 66. On false, `settings` may
  // already be partly filled.
  if (!store.GetJobOwnerName(name, sizeof name, source) || !CopyText(name, settings->name)) return false;
  if (!store.GetJobOwnerPassword(stored, sizeof stored, source)) return false;
  WCHAR password[17] = {};
  if (store.HasCapability(pscommon::kCapabilityScrambledSecrets)) {
    // An empty stored password means none and stays empty without being unscrambled.
    if (stored[0] != u'\0' && !UnscramblePassword17(stored, password)) return false;
  } else {
    std::memcpy(password, stored, sizeof password);
  }
  // The stored form has room for 16 characters, the field for 12, so 13 to 16 are refused here.
  // The result is held so that both buffers are wiped before returning.
  const bool fits = CopyText(password, settings->password);
  WipeSecret(password, sizeof password);
  WipeSecret(stored, sizeof stored);
  return fits;
}

bool SaveOwnerSettings(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                       const OwnerSettings& settings) {
  // The name is written first, so a failure at the password leaves the new name stored. The mode
  // index is not written here; SetOwnerMode does that.
  if (!store.SetJobOwnerName(settings.name, source)) return false;
  if (!store.HasCapability(pscommon::kCapabilityScrambledSecrets))
    return store.SetJobOwnerPassword(settings.password, source);
  WCHAR scrambled[17] = {};
  // Nothing is stored when scrambling fails, and the wipe below runs in either case.
  const bool saved = ScramblePassword17(settings.password, scrambled) && store.SetJobOwnerPassword(scrambled, source);
  WipeSecret(scrambled, sizeof scrambled);
  return saved;
}

bool IsAccountModeSet(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source) {
  return store.GetJobAccountMode(source) != 0;
}

bool SetAccountMode(const pscommon::PrinterDataStore& store, bool on) {
  // The write goes to PrinterData, whichever source IsAccountModeSet is asked about.
  return store.SetJobAccountMode(on ? 1 : 0, pscommon::PrinterDataSource::PrinterData);
}

bool ScramblePassword17(const WCHAR* text, WCHAR (&out)[17]) { return pscommon::ScrambleStringW(text, out, 17); }

bool UnscramblePassword17(const WCHAR* text, WCHAR (&out)[17]) { return pscommon::UnscrambleStringW(text, out, 17); }

}  // namespace tamsui
