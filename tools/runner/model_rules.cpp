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

// The rules a change fired, first pass first; false when one cannot be
// read. A fired rule that is not in the model (a built-in one) has no
// record to visit.
template <typename Visit>
bool for_each_fired_rule(ModelContext& model, const ChangeResult& result, Visit&& visit) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint16_t count = pass == 0 ? result.first_count : result.second_count;
    const std::uint16_t* keys = pass == 0 ? result.first : result.second;
    for (std::uint16_t i = 0; keys && i < count; ++i) {
      ModelRecordPtr holder;
      const PclStatus s =
          FindModelRecord(false, model.model, model.base,
                          pass == 0 ? ModelRecordKind::kFirstPassRule : ModelRecordKind::kSecondPassRule, keys[i], 0,
                          holder);
      if (s == kPclNotFound) continue;
      if (s != kPclOk || !holder) return false;
      visit(*static_cast<const ModelRuleRecord*>(holder.get()));
    }
  }
  return true;
}

std::string rule_words(const ModelRuleRecord& rule) {
  return rule.name.present() ? " (" + vplat::to_utf8(rule.name.view()) + ")" : std::string();
}

// Whether the rules of `result` that wrote setting `id` all bring it alone
// along without a word, as pages per sheet bring their order; false when a
// fired rule cannot be read. A rule that sets several settings together
// (grey and black and white) is no companion to be chosen apart.
bool brought_along(ModelContext& model, const ChangeResult& result, DDMID id, bool& quiet) {
  bool any = false, all = true;
  const bool read = for_each_fired_rule(model, result, [&](const ModelRuleRecord& rule) {
    const bool writes = std::any_of(rule.actions.begin(), rule.actions.end(),
                                    [id](const ModelValueItem& a) { return a.setting == id; });
    if (!writes) return;
    any = true;
    all = all && (rule.flags & 0xFF) == conflict_kind::kQuiet &&
          std::all_of(rule.actions.begin(), rule.actions.end(), [id](const ModelValueItem& a) { return a.setting == id; });
  });
  quiet = read && any && all;
  return read;
}

}  // namespace

std::optional<std::string> model_rules_refusal(const std::string& printer, const std::string& ui,
                                               const std::vector<GivenSetting>& given, std::vector<std::uint8_t>& block,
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
  const SettingsView view = SettingsView::OfBlock(block.data(), record.data());
  // A rule that cannot be weighed fails the job with the call's error: the
  // choices it would refuse must not print.
  auto failed = [&](const GivenSetting& g) {
    const DWORD cause = GetLastError();
    machine_failed = true;
    return "setting " + g.name + ": the printer model's rules could not be applied (error " +
           std::to_string(cause ? cause : ERROR_INVALID_DATA) + ")";
  };
  // The numbers as the job gave them; a text has no rules the runner weighs.
  std::vector<std::optional<SettingValue>> asked;
  for (const GivenSetting& g : given) {
    SetLastError(ERROR_SUCCESS);
    const auto v = view.Read(g.id);
    if (!v) return failed(g);
    asked.push_back(v->IsNumber() ? std::optional<SettingValue>(*v) : std::nullopt);
  }
  // The job's choice `i` made as on the sheet: its rules weighed and what
  // they set written; false when that cannot be done.
  auto choose = [&](std::size_t i, ChangeResult& result) {
    std::uint16_t* changed = nullptr;
    const PclStatus s = ResolveChangeOnCopy(h, model, block.data(), record.data(), given[i].id, asked[i]->type,
                                            asked[i]->slot, &result, &changed, kDefaultResolveRounds);
    if (changed) GlobalFree(changed);
    return s == kResolveOk;
  };
  // Whether every choice of the job holds its value, the choice `i` (just
  // made, with `result`) not refused on the sheet: the index of the first
  // that does not, given.size() when all do; nullopt when one cannot be read.
  auto first_changed = [&](std::size_t i, const ChangeResult& result) -> std::optional<std::size_t> {
    for (std::size_t j = 0; j < given.size(); ++j) {
      if (!asked[j]) continue;
      const auto now = view.Read(given[j].id);
      if (!now) return std::nullopt;
      if (!same_number(*now, *asked[j]) || (j == i && refused_on_sheet(result.conflict_kind))) return j;
    }
    return given.size();
  };
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (!asked[i]) continue;
    const GivenSetting& g = given[i];
    const std::unique_ptr<ChangeResult, ResultFreer> result(AllocChangeResult());
    if (!result || !choose(i, *result)) return failed(g);
    for (;;) {
      const auto j = first_changed(i, *result);
      if (!j) return failed(g);
      if (*j == given.size()) break;
      // A choice of the job that a rule of this one only brought along
      // stands, as on the sheet, where the user makes it afterwards (four
      // pages per sheet bring their order, and the order None is chosen
      // then): made again, it stands when the rules leave every choice of
      // the job as given. Otherwise the two cannot stand together.
      bool quiet = false;
      if (*j != i && !brought_along(*model, *result, given[*j].id, quiet)) return failed(given[*j]);
      if (quiet) {
        const std::vector<std::uint8_t> block_before = block, record_before = record;
        const std::unique_ptr<ChangeResult, ResultFreer> again(AllocChangeResult());
        if (!again || !choose(*j, *again)) return failed(given[*j]);
        const auto still = first_changed(*j, *again);
        if (!still) return failed(given[*j]);
        if (*still == given.size()) continue;
        std::copy(block_before.begin(), block_before.end(), block.begin());
        std::copy(record_before.begin(), record_before.end(), record.begin());
      }
      // Named by the given setting the rule reads where there is one.
      const GivenSetting* other = *j == i ? nullptr : &given[*j];
      std::string words;
      const bool read = for_each_fired_rule(*model, *result, [&](const ModelRuleRecord& rule) {
        bool writes = *j == i;
        for (const ModelValueItem& a : rule.actions) writes = writes || a.setting == given[*j].id;
        if (!writes || !words.empty()) return;
        words = rule_words(rule);
        for (const ModelValueItem& c : rule.conditions)
          for (std::size_t k = 0; !other && k < given.size(); ++k)
            if (k != i && given[k].id == c.setting) other = &given[k];
      });
      if (!read) return failed(g);
      const std::string with = other ? "stand with " + other->name + " " + other->shown : "be chosen";
      return "setting " + g.name + ": " + g.shown + " cannot " + with + words;
    }
  }
  return std::nullopt;
}

}  // namespace runner
