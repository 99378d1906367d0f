// The texts, start time and job types of a stored job.
#include "pscommon/job/stored_job_rules.h"

#include <array>
#include <cstring>
#include <string>

#include "drivershared/scrambler.h"
#include "pscommon/text/secret_text.h"

namespace pscommon {
namespace {

// The job types a printer offers only with a capability: a delayed job is
// started at its time by a printer that takes one.
struct JobTypeNeed {
  std::string_view type;
  DWORD capability;
};
constexpr JobTypeNeed kJobTypeNeeds[] = {{"Delay", kCapabilityDelayedPrint}};

// The room of a kept PIN's scrambled form, in characters, as the sheet
// keeps it.
constexpr std::size_t kStoredPinChars = 64;

}  // namespace

bool StoredJobTextRule(std::string_view keyword, WORD printer_type, FieldRuleRecord* rule) {
  const StoredJobText* text = FindStoredJobText(keyword);
  if (!text || !rule) return false;
  FieldRuleRecord rules[2] = {text->rule, {}};
  ApplyModelValidationRules(printer_type, rules);
  *rule = rules[0];
  return true;
}

bool KeepsStoredJobText(const StoredJobNeed& need, const PrinterDataStore& store, PrinterDataSource source) {
  std::array<WCHAR, 257> text{};
  const bool kept = (store.*need.read)(text.data(), static_cast<DWORD>(sizeof text), source) && text[0] != 0;
  WipeSecret(text.data(), sizeof text);
  return kept;
}

const StoredJobNeed* MissingStoredJobText(std::string_view type, const PrinterDataStore& store,
                                          PrinterDataSource source) {
  return MissingStoredJobText(
      type, [&](const StoredJobNeed& need) { return KeepsStoredJobText(need, store, source); });
}

const StoredJobNeed* MissingStoredJobText(std::string_view type, const JobInfo& job) {
  return MissingStoredJobText(type, [&](const StoredJobNeed& need) { return !job.GetString(need.item).empty(); });
}

PinKeeping KeepStoredJobPin(const PrinterDataStore& store, const WCHAR* pin, PrinterDataSource source) {
  bool scrambled = false;
  if (!pin || !store.ReadCapability(kCapabilityScrambledSecrets, &scrambled)) return PinKeeping::CapabilityUnread;
  if (!scrambled) return store.SetSecurePrintPin(pin, source) ? PinKeeping::Kept : PinKeeping::NotWritten;
  std::array<WCHAR, kStoredPinChars> stored{};
  PinKeeping kept = PinKeeping::NotScrambled;
  if (ScrambleStringW(pin, stored.data(), stored.size()))
    kept = store.SetSecurePrintPin(stored.data(), source) ? PinKeeping::Kept : PinKeeping::NotWritten;
  WipeSecret(stored.data(), sizeof stored);
  return kept;
}

bool PinInPrinterForm(std::string_view kept, bool scrambled, const FieldRuleRecord& rule, std::string& out) {
  out.clear();
  if (!scrambled || kept.empty()) {
    out = kept;
    return true;
  }
  std::string text(kept);
  // A PIN its rule takes, as typed: digits.
  const auto is_pin = [&rule](const char* candidate) {
    std::array<char, kMaxSecretBytes + 1> copy{};
    const std::size_t length = std::strlen(candidate);
    bool taken = length < copy.size();
    if (taken) {
      std::memcpy(copy.data(), candidate, length);
      taken = ValidateFieldText(copy.data(), rule.flags, rule.minimum, rule.maximum, nullptr) &&
              std::strlen(copy.data()) == length;
    }
    WipeSecret(copy.data(), copy.size());
    return taken;
  };
  std::array<char, kMaxSecretBytes + 1> plain{};
  const bool unscrambled = UnscrambleAnsiText(text.c_str(), plain.data(), plain.size());
  // Only a text that is no stored form may be a PIN kept in clear: one the
  // decoder could not read for want of memory or its key is neither.
  const bool unread = !unscrambled && GetLastError() != ERROR_INVALID_DATA;
  const bool stored_form = unscrambled && is_pin(plain.data());
  WipeSecret(plain.data(), plain.size());
  if (unread) {
    WipeSecret(text.data(), text.size());
    return false;
  }
  std::array<char, kStoredPinChars> stored{};
  bool made = stored_form;
  if (!made && !is_pin(text.c_str()))
    SetLastError(ERROR_INVALID_DATA);
  else if (!made)
    made = ScrambleAnsiText(text.c_str(), stored.data(), stored.size());  // a failure keeps its own error
  if (made) out = stored_form ? text : std::string(stored.data());
  WipeSecret(stored.data(), stored.size());
  WipeSecret(text.data(), text.size());
  return made;
}

bool OffersJobType(const PrinterDataDefaults& store, std::string_view type) {
  for (const JobTypeNeed& need : kJobTypeNeeds)
    if (need.type == type) return store.HasCapability(need.capability);
  return true;
}

DelayedJobFault CheckDelayedJob(const PrinterDataDefaults& store, DevmodeValues& values) {
  if (!OffersJobType(store, "Delay")) return DelayedJobFault::NoStartTime;
  DWORD start = 0;
  if (values.Get("$StartPrintTime", KeywordValueType::Dword, &start, sizeof start) && !IsStartTime(start))
    return DelayedJobFault::BadStartTime;
  return DelayedJobFault::None;
}

}  // namespace pscommon
