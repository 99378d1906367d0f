// The texts, start time and job types of a stored job.
#include "pscommon/job/stored_job_rules.h"

#include <array>

#include "drivershared/scrambler.h"

namespace pscommon {
namespace {

// The job types a printer offers only with a capability: a delayed job is
// started at its time by a printer that takes one.
struct JobTypeNeed {
  std::string_view type;
  DWORD capability;
};
constexpr JobTypeNeed kJobTypeNeeds[] = {{"Delay", kCapabilityDelayedPrint}};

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
