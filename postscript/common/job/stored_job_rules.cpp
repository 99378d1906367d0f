// The texts, start time and job types of a stored job.
#include "pscommon/job/stored_job_rules.h"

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
