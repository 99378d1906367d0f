// The PostScript driver's document sheet: its items and offers, and the
// job's choices made on it.
#include "ps_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>

#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/outside/document_monitor.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/sheet/option_rows.h"
#include "pshost/core/features.h"
#include "vplat/machine.h"

namespace runner {
namespace {

namespace rules = pscommon::rules;
namespace sheet = pscommon::sheet;

bool is_number_keyword(const std::string& keyword) { return !keyword.empty() && keyword[0] == '#'; }

// The values as choices change them, over the values they started from:
// the plug-in's keywords in a copy of its part of the DEVMODE, where two may
// share a place (as "$GraphicsMode" and "$ColorBalanceTarget" do), the
// others by keyword.
class Current {
 public:
  Current(const rules::Values& start, std::span<const std::uint8_t> part,
          const std::function<bool(const std::string&)>& shows)
      : start_(&start), part_(part.begin(), part.end()), shows_(&shows) {}

  // A keyword's option, or a number's digits; none when the sheet cannot
  // read it.
  std::optional<std::string> get(const std::string& keyword) const {
    if (in_part(keyword)) {
      char text[128] = {};
      pscommon::DevmodeValues values(std::span<std::uint8_t>(part_), nullptr, nullptr);
      if (!(*shows_)(keyword) || !values.Get(keyword.c_str(), pscommon::KeywordValueType::Text, text, sizeof text - 1))
        return std::nullopt;
      return std::string(text);
    }
    if (const auto it = set_.find(keyword); it != set_.end()) return it->second;
    if (const auto it = read_.find(keyword); it != read_.end()) return it->second;
    std::optional<std::string> value;
    if (is_number_keyword(keyword)) {
      LONG number = 0;
      if (start_->number && start_->number(keyword.c_str(), &number)) value = std::to_string(number);
    } else {
      std::string option;
      if (start_->option && start_->option(keyword.c_str(), &option)) value = option;
    }
    return read_[keyword] = value;
  }
  void set(const std::string& keyword, const std::string& option) {
    touched_.insert(keyword);
    if (!in_part(keyword)) {
      set_[keyword] = option;
      return;
    }
    pscommon::DevmodeValues values(std::span<std::uint8_t>(part_), nullptr, nullptr);
    (void)values.Set(keyword.c_str(), pscommon::KeywordValueType::Text, option.c_str());
  }
  // The keywords set since the start.
  const std::set<std::string>& touched() const { return touched_; }

  rules::Values values() const {
    rules::Values v;
    v.option = [this](const char* keyword, std::string* option) {
      const auto value = is_number_keyword(keyword) ? std::nullopt : get(keyword);
      if (value) *option = *value;
      return value.has_value();
    };
    v.number = [this](const char* keyword, LONG* number) {
      const auto value = is_number_keyword(keyword) ? get(keyword) : std::nullopt;
      if (value) *number = std::strtol(value->c_str(), nullptr, 10);
      return value.has_value();
    };
    return v;
  }

 private:
  // Lists and switches of the plug-in's part, as the sheet reads them.
  static bool in_part(const std::string& keyword) {
    const pscommon::DevmodeKeyword* row = keyword[0] == '$' ? pscommon::FindDevmodeKeyword(keyword.c_str()) : nullptr;
    return row && (row->type == pscommon::KeywordValueType::Text || row->type == pscommon::KeywordValueType::Flag);
  }

  const rules::Values* start_;
  mutable std::vector<std::uint8_t> part_;  // read through the values, which take it writable
  const std::function<bool(const std::string&)>* shows_;
  std::map<std::string, std::string> set_;
  mutable std::map<std::string, std::optional<std::string>> read_;
  std::set<std::string> touched_;
};

// An action with the option it sets.
struct Change {
  const rules::Action* action;
  std::string target;
};

}  // namespace

PsSheet::PsSheet(HANDLE printer, const vplat::pshost::FeatureSet& features, const pscommon::KeywordPrefix& prefix) {
  std::vector<sheet::HostFeatureFact> host;
  for (const vplat::pshost::HostFeature& f : features.features())
    host.push_back({prefix.FromPpd(f.keyword.c_str()), f.installable});
  const pscommon::PrinterDataStore store(printer);
  sheet::PrinterOffers offers;
  offers.capability = [&store](DWORD bits) { return store.HasCapability(bits); };
  offers.colour = features.color_device();
  offers.document_monitor = [] { return pscommon::IsVigilInstalled(); };
  sheet::FeatureListSink sink;
  sink.add = [this](const char* keyword) { items_.emplace_back(keyword); };
  sink.listed = [this](const char* keyword) { return shows(keyword); };
  sheet::BuildFeatureList(host, offers, sink);
}

bool PsSheet::shows(const std::string& keyword) const {
  return std::find(items_.begin(), items_.end(), keyword) != items_.end();
}

std::string PsSheet::missing(const std::string& keyword) const {
  if (keyword.empty() || shows(keyword)) return {};
  // The plug-in's keywords that are no item are set by the sheet's dialogs
  // (a custom size's): theirs to check.
  const auto candidates = sheet::CandidateKeywordList();
  if (keyword[0] == '$' && std::find(candidates.begin(), candidates.end(), keyword) == candidates.end()) return {};
  return keyword[0] == '$' ? "the driver's sheet has no item of it for this printer"
                           : "the driver's sheet has no item of it";
}

std::string PsSheet::refusal(const std::string& keyword, const std::string& value) const {
  const sheet::OptionRow* row = sheet::FindOptionRow(keyword.c_str());
  if (!row) return {};
  switch (row->type) {
    case sheet::RowType::List: {
      if (row->options.empty()) return {};
      std::string offered;
      for (const sheet::RowOption& o : row->options) {
        if (value == o.keyword) return {};
        offered += (offered.empty() ? "" : ", ") + std::string(o.keyword);
      }
      return "must be one of " + offered + ", as the driver's sheet offers them";
    }
    case sheet::RowType::Number: {
      // Entry 1 holds the least and the most.
      if (row->options.size() < 2) return {};
      const long least = row->options[1].text_id, most = row->options[1].icon;
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (!value.empty() && *end == '\0' && n >= least && n <= most) return {};
      return "must be a number from " + std::to_string(least) + " to " + std::to_string(most) +
             ", as the driver's sheet takes it";
    }
    case sheet::RowType::Text: {
      if (row->options.size() < 2) return {};
      const std::size_t most = row->options[1].icon;
      if (vplat::from_utf8(value).size() <= most) return {};
      return "must be at most " + std::to_string(most) + " characters, as the driver's sheet takes it";
    }
    case sheet::RowType::PushButton:
    case sheet::RowType::Group: return "the driver's sheet has no value of it";
  }
  return {};
}

std::string PsSheet::hidden(const SheetChoice& c, const rules::Values& values,
                            const sheet::HiddenOptionFacts& facts) const {
  for (const sheet::HiddenOption& h : sheet::HiddenOptions(c.keyword, values, facts))
    if (h.option == c.option) return c.shown + " is not offered by the driver's sheet (" + h.why + ")";
  return {};
}

rules::Values PsSheet::values(const rules::Values& all) const {
  rules::Values v;
  v.option = [this, all](const char* keyword, std::string* option) {
    return shows(keyword) && all.option && all.option(keyword, option);
  };
  v.number = [this, all](const char* keyword, LONG* number) {
    return shows(keyword) && all.number && all.number(keyword, number);
  };
  return v;
}

bool PsSheet::make(const std::vector<SheetChoice>& choices, const rules::Values& start,
                   std::span<const std::uint8_t> start_part, const sheet::HiddenOptionFacts& facts,
                   const SheetNamer& named, const std::function<std::string(const std::string&)>& default_of,
                   SheetChanges& changes, std::string& error) const {
  const std::function<bool(const std::string&)> on_sheet = [this](const std::string& k) { return shows(k); };
  Current current(start, start_part, on_sheet);
  const Current at_start = current;
  // What the rules change with a choice made now: the actions of its rules
  // that hold, on items of the sheet, with their targets.
  auto fired = [&](const SheetChoice& c, const Current& now) {
    std::vector<Change> out;
    const rules::Values values = now.values();
    const LONG number = std::strtol(c.option.c_str(), nullptr, 10);
    const bool is_number = is_number_keyword(c.keyword);
    for (const rules::DependencyRule& rule : rules::DependencyRuleTable()) {
      if (rule.change.keyword != c.keyword ||
          !rules::ChangeMatches(rule.change, is_number ? nullptr : c.option.c_str(), is_number ? &number : nullptr) ||
          !rules::EvaluateConditions(rule.conditions, values))
        continue;
      for (const rules::Action& action : rule.actions) {
        if (!shows(action.keyword)) continue;
        const std::string target = action.option == "DEFAULT" ? default_of(action.keyword) : action.option;
        if (!target.empty()) out.push_back({&action, target});
      }
    }
    return out;
  };
  auto holds = [](const SheetChoice& c, const Current& now) { return now.get(c.keyword) == c.option; };
  // Why a choice cannot be made now (its item greyed or hidden, its option
  // not offered); empty when it can.
  auto not_now = [&](const SheetChoice& c, const Current& now) -> std::string {
    if (holds(c, now)) return {};
    const rules::Values values = now.values();
    rules::Reason why;
    const int state = sheet::ItemDisplayState(c.keyword, values, &why);
    if (state != sheet::kItemShown)
      return std::string("the driver's sheet ") + (state == sheet::kItemHidden ? "hides" : "greys") + " it while " +
             named(why.keyword, why.option);
    return hidden(c, values, facts);
  };
  // A keyword and the option the sheet sets it to: by the name the job
  // gave it where it gives it.
  auto set_to = [&](const std::string& keyword, const std::string& option) {
    for (const SheetChoice& c : choices)
      if (c.keyword == keyword) return c.name + " " + option;
    return named(keyword, option);
  };
  // The values once a choice is made, with what its rules change.
  auto with = [](Current now, const SheetChoice& c, const std::vector<Change>& moves) {
    for (const Change& m : moves) now.set(m.action->keyword, m.target);
    now.set(c.keyword, c.option);
    return now;
  };

  std::vector<std::size_t> left(choices.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
  std::vector<std::size_t> made;
  std::map<std::string, std::string> told;  // keyword -> what the sheet says of its change
  while (!left.empty()) {
    const std::size_t n = left.size();
    std::vector<std::string> blocked(n);
    std::vector<std::vector<Change>> moves(n);
    std::vector<Current> then;
    // A choice made already that making this one now would change.
    std::vector<const SheetChoice*> undoes(n, nullptr);
    std::vector<bool> after_another(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const SheetChoice& c = choices[left[i]];
      blocked[i] = not_now(c, current);
      if (!holds(c, current)) moves[i] = fired(c, current);
      then.push_back(with(current, c, moves[i]));
      for (std::size_t m : made)
        if (!undoes[i] && !holds(choices[m], then[i])) undoes[i] = &choices[m];
    }
    // Which must wait for another: one the other changes, now or once it is
    // made; one the other lets be made; and one the other would keep from
    // being made (which then goes first).
    for (std::size_t r = 0; r < n; ++r) {
      if (holds(choices[left[r]], current)) continue;
      for (std::size_t i = 0; i < n; ++i) {
        if (i == r) continue;
        const SheetChoice& c = choices[left[i]];
        const bool can_then = not_now(c, then[r]).empty();
        const bool changed = then[r].get(c.keyword) != current.get(c.keyword) && !holds(c, then[r]);
        if (changed || (!blocked[i].empty() && can_then)) after_another[i] = true;
        if (blocked[i].empty() && !can_then) after_another[r] = true;
        if (!holds(c, current) && !holds(c, with(then[i], choices[left[r]], fired(choices[left[r]], then[i]))))
          after_another[i] = true;
      }
    }
    auto can = [&](std::size_t i) { return blocked[i].empty() && !undoes[i]; };
    std::size_t pick = n;
    for (std::size_t i = 0; i < n && pick == n; ++i)
      if (can(i) && !after_another[i]) pick = i;
    for (std::size_t i = 0; i < n && pick == n; ++i)
      if (can(i)) pick = i;
    if (pick == n) {
      const SheetChoice& c = choices[left[0]];
      if (!blocked[0].empty()) {
        error = "setting " + c.name + ": " + blocked[0];
        return false;
      }
      // What the sheet sets with the choice that changes the one made: an
      // action on it, else the first.
      const SheetChoice& undone = *undoes[0];
      const Change* by = moves[0].empty() ? nullptr : &moves[0].front();
      for (const Change& m : moves[0])
        if (m.action->keyword == undone.keyword) by = &m;
      error = "setting " + c.name + ": " + c.shown + " cannot stand with " + undone.name + " " + undone.shown;
      if (!by) {
        error += " (the driver's sheet keeps them in one place)";
        return false;
      }
      const std::string words = by->action->notice >= 23100 ? sheet_words(static_cast<WORD>(by->action->notice)) : "";
      error += " (the driver's sheet sets " + set_to(by->action->keyword, by->target) + " with it" +
               (words.empty() ? "" : ": " + words) + ")";
      return false;
    }
    const SheetChoice& c = choices[left[pick]];
    for (const Change& m : moves[pick]) {
      if (m.action->notice == 0) continue;
      const std::string words =
          m.action->notice >= 23100 ? sheet_words(static_cast<WORD>(m.action->notice)) : std::string();
      told[m.action->keyword] = "the driver's sheet sets " + set_to(m.action->keyword, m.target) + " with " +
                                c.name + " " + c.shown + (words.empty() ? "" : " (" + words + ")");
    }
    current = then[pick];
    made.push_back(left[pick]);
    left.erase(left.begin() + static_cast<long>(pick));
  }
  // What the job did not choose and the sheet changed.
  for (const std::string& keyword : current.touched()) {
    const auto now = current.get(keyword);
    const bool chosen =
        std::any_of(choices.begin(), choices.end(), [&](const SheetChoice& c) { return c.keyword == keyword; });
    if (chosen || !now || now == at_start.get(keyword)) continue;
    changes.options[keyword] = *now;
    if (const auto note = told.find(keyword); note != told.end()) changes.notes.push_back(note->second);
  }
  return true;
}

std::string sheet_words(WORD id) {
  WCHAR text[512] = {};
  const HMODULE strings = pscommon::GetPrinterFunctionModule();
  if (id <= 1 || !strings || LoadStringW(strings, id, text, 512) <= 0) return {};
  std::string words = vplat::to_utf8(text);
  while (!words.empty() && (words.back() == ' ' || words.back() == '\n')) words.pop_back();
  return words;
}

}  // namespace runner
