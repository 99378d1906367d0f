// The printer model's rules over a job's settings.
#include "model_rules.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "printer_model.h"
#include "printer_record.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace runner {
namespace {

using vorl::DDMID;

struct ResultFreer {
  void operator()(ChangeResult* r) const noexcept { FreeChangeResult(r); }
};

bool same_number(const SettingValue& a, const SettingValue& b) {
  return a.type == b.type && std::memcmp(a.slot, b.slot, sizeof a.slot) == 0;
}

// The kinds of conflict the sheet answers by leaving the value unchosen:
// the value refused outright, a warning, a rule's notice that undoes the
// change, a pair of values that cannot stand together.
bool refused_on_sheet(std::uint16_t kind) {
  return kind == conflict_kind::kRefused || kind == conflict_kind::kWarnDependents ||
         kind == conflict_kind::kRuleNotice ||
         (kind >= conflict_kind::kValueConflictFirst && kind <= conflict_kind::kValueConflictLast);
}

// The rules a change fired, first pass first.
template <typename Visit>
void for_each_fired_rule(ModelContext& model, const ChangeResult& result, Visit&& visit) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint16_t count = pass == 0 ? result.first_count : result.second_count;
    const std::uint16_t* keys = pass == 0 ? result.first : result.second;
    for (std::uint16_t i = 0; keys && i < count; ++i) {
      ModelRecordPtr holder;
      if (FindModelRecord(false, model.model, model.base,
                          pass == 0 ? ModelRecordKind::kFirstPassRule : ModelRecordKind::kSecondPassRule, keys[i], 0,
                          holder) != kPclOk ||
          !holder)
        continue;
      visit(*static_cast<const ModelRuleRecord*>(holder.get()));
    }
  }
}

std::string rule_words(const ModelRuleRecord& rule) {
  return rule.name.present() ? " (" + vplat::to_utf8(rule.name.view()) + ")" : std::string();
}

}  // namespace

std::optional<std::string> model_rules_refusal(const std::string& printer, const std::string& ui,
                                               const std::vector<GivenSetting>& given, std::uint8_t* block,
                                               bool& machine_failed) {
  machine_failed = false;
  if (given.empty() || ui.empty()) return std::nullopt;
  const PrinterModel opened(printer, ui);
  if (opened.error()) {
    machine_failed = true;
    return opened.error();
  }
  if (!opened.model()) return std::nullopt;
  HANDLE h = opened.printer();
  ModelContext* model = opened.model();
  // The rules read the printer's installed options from its own record:
  // without it they would judge a printer with none. A printer that has
  // none (one whose set-up did not finish) prints with the model's defaults,
  // as the driver reads it then, until its properties are stored.
  PrinterRecord stored = read_printer_record(h);
  std::vector<std::uint8_t>& record = stored.bytes;
  if (stored.state == PrinterRecord::State::kNone) {
    record.assign(kPrinterDataRecordBytes, 0);
    SetLastError(ERROR_SUCCESS);
    if (UpgradePrinterData(h, record.data(), model) == 1) stored.state = PrinterRecord::State::kStored;
    else stored.error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA;
  }
  if (stored.state != PrinterRecord::State::kStored) {
    machine_failed = true;
    return "cannot read the settings of the printer " + printer + " (error " + std::to_string(stored.error) + ")";
  }
  const SettingsView view = SettingsView::OfBlock(block, record.data());
  // The numbers as the job gave them; a text has no rules the runner weighs.
  std::vector<std::optional<SettingValue>> asked;
  for (const GivenSetting& g : given) {
    const auto v = view.Read(g.id);
    asked.push_back(v && v->IsNumber() ? std::optional<SettingValue>(*v) : std::nullopt);
  }
  auto failed = [&](const GivenSetting& g) {
    machine_failed = true;
    return "setting " + g.name + ": the printer model's rules could not be applied (error " +
           std::to_string(GetLastError()) + ")";
  };
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (!asked[i]) continue;
    const GivenSetting& g = given[i];
    SetLastError(ERROR_SUCCESS);
    const std::unique_ptr<ChangeResult, ResultFreer> result(AllocChangeResult());
    if (!result) return failed(g);
    std::uint16_t* changed = nullptr;
    const PclStatus s = ResolveChangeOnCopy(h, model, block, record.data(), g.id, asked[i]->type, asked[i]->slot,
                                            result.get(), &changed, kDefaultResolveRounds);
    if (changed) GlobalFree(changed);
    if (s != kResolveOk) return failed(g);
    // A choice of the job the rules changed: the two cannot stand together.
    // Named by the given setting the rule reads where there is one.
    for (std::size_t j = 0; j < given.size(); ++j) {
      if (!asked[j]) continue;
      const auto now = view.Read(given[j].id);
      if (!now) return failed(given[j]);
      if (same_number(*now, *asked[j]) && (j != i || !refused_on_sheet(result->conflict_kind))) continue;
      const GivenSetting* other = j == i ? nullptr : &given[j];
      std::string words;
      for_each_fired_rule(*model, *result, [&](const ModelRuleRecord& rule) {
        bool writes = j == i;
        for (const ModelValueItem& a : rule.actions) writes = writes || a.setting == given[j].id;
        if (!writes || !words.empty()) return;
        words = rule_words(rule);
        for (const ModelValueItem& c : rule.conditions)
          for (std::size_t k = 0; !other && k < given.size(); ++k)
            if (k != i && given[k].id == c.setting) other = &given[k];
      });
      const std::string with = other ? "stand with " + other->name + " " + other->shown : "be chosen";
      return "setting " + g.name + ": " + g.shown + " cannot " + with + words;
    }
  }
  return std::nullopt;
}

}  // namespace runner
