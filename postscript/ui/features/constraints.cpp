// The feature model's constraints, dependency rules and the notices they
// give: the plug-in's own rules merged with the host's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dialog_helpers.h"
#include "core/printer_support.h"
#include "core/resource_ids.h"
#include "features/feature_model.h"
#include "features/model_state.h"
#include "pscommon/log/log.h"
#include "pscommon/rules/rules.h"

namespace tamsui {
namespace {

// Host calls below get one byte less than this. The buffers start zeroed, so the last byte stays
// NUL and a list the host fills to the brim still ends.
constexpr std::size_t kListBytes = 2048;
// Display names are cut to one less than this, 127 characters.
constexpr std::size_t kNameChars = 128;
// The notice's list of changes stays below this: 511 characters at most, not counting the heading.
constexpr std::size_t kChangeListChars = 512;
// A change needing exactly 14 actions still goes through; the fifteenth makes ApplyDependencyRules
// refuse it.
constexpr std::size_t kMostActions = 14;
// Depths 0 to 5 do work. A call at depth 6 fails if it still has keywords to restore, which stops
// features that keep constraining each other from recursing without end.
constexpr int kMostRestoreDepth = 5;

// Linear search, so the list keeps the order in which options were first met. That order lets
// plug-in options stay ahead of the host's in EnumConstrainedOptionsAll.
void AddOnce(std::vector<std::string>& list, const std::string& option) {
  if (std::find(list.begin(), list.end(), option) == list.end()) list.push_back(option);
}

// Splits a block of NUL-terminated strings that ends with an empty one. For "A4\0A5\0\0" it reads
// at 0 and at 3, then finds a NUL at 6 and stops. The size bounds both the loop and strnlen, so a
// block without the closing NUL is not read past its end.
std::vector<std::string> ReadMulti(const char* multi, std::size_t size) {
  std::vector<std::string> list;
  for (std::size_t at = 0; at < size && multi[at] != '\0';) {
    const std::size_t length = strnlen(multi + at, size - at);
    list.emplace_back(multi + at, length);
    at += length + 1;
  }
  return list;
}

// "%s" of `format` filled with `args` in order.
std::u16string Format(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%s" left over once the arguments run out is copied as it stands: "%s: %s" with the single
    // argument "A" gives "A: %s". Inserted text goes straight to the output and is not searched
    // for "%s" again, so a name may contain a percent sign.
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Carries the id in the pointer value itself, as MAKEINTRESOURCE does. The result is no readable
// string and may go only to a function that accepts ids in place of text.
const WCHAR* ResourceText(UINT id) { return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(id)); }

}  // namespace

// Gives the rule evaluator its way to read the model. The callbacks look a value up when they are
// called, not when this returns, so conditions see the selection of that moment. They hold `this`,
// so the result must not outlive the model.
rules::Values FeatureModel::RuleValues() {
  rules::Values values;
  values.option = [this](const char* keyword, std::string* option) {
    char buffer[128] = {};
    // A keyword the model does not list counts as having no value, and the output is then left
    // untouched.
    if (!features_.Contains(keyword) || !GetSelectedOption(keyword, buffer, sizeof buffer)) return false;
    *option = buffer;
    return true;
  };
  values.number = [this](const char* keyword, LONG* number) {
    return features_.Contains(keyword) && GetSelectedIndex(keyword, number);
  };
  return values;
}

// A listed feature without an item, or whose item carries no KeywordRef, counts as available; only
// the configuration bit in the KeywordRef that FillOptItem hangs on UserData can rule it out.
bool FeatureModel::IsFeatureAvailable(const char* keyword) {
  if (!keyword || !features_.Contains(keyword)) return false;
  const OPTITEM* item = FindItemByKeyword(keyword);
  const auto* ref = item ? reinterpret_cast<const KeywordRef*>(item->UserData) : nullptr;
  return !ref || (ref->state & keyword_state::kFixedByConfiguration) == 0;
}

// Lists the options the plug-in's own rules forbid at present, without asking the host. The tests
// mirror those in PluginWhyConstrained, so a rule changed in one has to change in the other, or an
// option would be constrained without a reason to show.
std::vector<std::string> FeatureModel::PluginConstrainedOptions(const char* keyword) {
  std::vector<std::string> out;
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!info) return out;
  const rules::Values values = RuleValues();
  for (const rules::ConstraintRow& row : rules::PluginConstraintTable()) {
    // Conditions are evaluated just for rows of this keyword, which spares reading selections for
    // the rest.
    if (row.keyword != keyword || !rules::EvaluateConditions(row.conditions, values)) continue;
    for (int i = 0; i < info->options.Count(); ++i) {
      const std::string option = info->options.At(i);
      const bool listed = std::find(row.options.begin(), row.options.end(), option) != row.options.end();
      // `except` turns the row's list round. With options A, B, C and a row listing A, a plain row
      // constrains A, while an `except` row constrains B and C.
      if (listed != row.except) AddOnce(out, option);
    }
  }
  // Without a hard disk every job type but "Normal" is constrained. This sits outside the table
  // because it depends on the installed hardware and not on a selected option.
  if (Is(keyword, "$JobType") && !IsHardDiskInstalled()) {
    for (int i = 0; i < info->options.Count(); ++i) {
      if (!Is(info->options.At(i), "Normal")) AddOnce(out, info->options.At(i));
    }
  }
  if (Is(keyword, "%PageOrder") && IsJobAccountingInUse()) AddOnce(out, "BackToFront");
  return out;
}

// Needs both the component and the setting in the printer data; the setting is not read when the
// component is unavailable.
bool FeatureModel::IsJobAccountingInUse() {
  return tamsui::IsJobAccountingComponentAvailable(printer_) &&
         impl_->store.IsJobAccountingEnabled(pscommon::PrinterDataSource::PrinterData);
}

// Gathers the reasons of every matching row into one flat list, each as a keyword followed by its
// option if it has one. When no rule matches, both the message and the reasons stay as the caller
// left them, which WhyConstrainedAll uses to tell that it must ask the host.
void FeatureModel::PluginWhyConstrained(const char* keyword, const char* option, WORD* message,
                                        std::vector<std::string>* reasons) {
  const rules::Values values = RuleValues();
  bool first = true;
  for (const rules::ConstraintRow& row : rules::PluginConstraintTable()) {
    if (row.keyword != keyword) continue;
    const bool listed = std::find(row.options.begin(), row.options.end(), option) != row.options.end();
    rules::Reason reason;
    // Equality here means the row does not cover this option; it is the reverse of the `listed !=
    // row.except` test in PluginConstrainedOptions.
    if (listed == row.except || !rules::EvaluateConditions(row.conditions, values, &reason)) continue;
    // The first matching row decides the message; later rows add only reasons. The hard disk and
    // page order checks below run afterwards and replace it.
    if (first) *message = row.message;
    first = false;
    reasons->push_back(reason.keyword);
    if (!reason.option.empty()) reasons->push_back(reason.option);
  }
  if (Is(keyword, "$JobType") && !Is(option, "Normal") && !IsHardDiskInstalled()) {
    reasons->push_back("KVHardDisk");
    *message = res::kNoHardDisk;
  }
  if (Is(keyword, "%PageOrder") && Is(option, "BackToFront") && IsJobAccountingInUse()) {
    reasons->push_back("%PageOrder");
    *message = res::kPageOrderConflict;
  }
}

// Joins the plug-in's constrained options with the host's, the plug-in's first and without
// duplicates. If the host fails, `out` already holds the plug-in's part, so callers have to look
// at the result before using it.
HRESULT FeatureModel::EnumConstrainedOptionsAll(const char* keyword, std::vector<std::string>* out) {
  if (!keyword || !out) return E_FAIL;
  *out = PluginConstrainedOptions(keyword);
  const char* feature = keyword;
  // The host does not know the plug-in's own keywords. Those that stand for a host finishing
  // feature are asked about under that feature's name; for the others the plug-in's answer is
  // complete.
  if (!IsPrinterFeatureKeyword(keyword)) {
    feature = MixSizeFeatureOf(keyword);
    if (!feature) return S_OK;
  }
  char host[kListBytes] = {};
  DWORD needed = 0;
  const HRESULT hr = core_->EnumConstrainedOptions(obj_, 0, feature, host, sizeof host - 1, &needed);
  if (FAILED(hr)) return hr;
  std::vector<std::string> host_list = ReadMulti(host, sizeof host);
  // Compares pointers: they differ only when the branch above replaced the keyword with the host's
  // feature.
  if (feature != keyword) {
    // The UI values the host's constrained positions stand for.
    std::vector<std::string> mapped;
    for (const std::string& option : host_list) {
      char buffer[64] = {};
      AddOnce(mapped, MapMixOption(keyword, option.c_str(), false, buffer, sizeof buffer));
    }
    host_list = std::move(mapped);
  }
  // Must come before the merge, so that only the host's page sizes are filtered and sizes
  // constrained by the plug-in's own rules stay in the list.
  if (Is(keyword, "PageSize") && !FilterMixPageSizes(&host_list)) return E_FAIL;
  for (const std::string& option : host_list) AddOnce(*out, option);
  return S_OK;
}

// While mixed-size finishing is on, the host constrains page sizes for the
// finishing position it holds, which the plug-in sets itself: those sizes
// stay choosable.
bool FeatureModel::FilterMixPageSizes(std::vector<std::string>* sizes) {
  const bool staple = IsMixSizedStapleDocument();
  const bool punch = IsMixSizedPunchDocument();
  // With neither flag set the list is returned untouched, which avoids one host call per
  // constrained size.
  if (!staple && !punch) return true;
  std::vector<std::string> kept;
  for (const std::string& size : *sizes) {
    char reasons[kListBytes] = {};
    DWORD needed = 0;
    // A failed call leaves `sizes` as it was, because the kept list replaces it only after the
    // whole loop.
    if (FAILED(core_->WhyConstrained(obj_, 0, "PageSize", size.c_str(), reasons, sizeof reasons - 1, &needed)))
      return false;
    const std::vector<std::string> list = ReadMulti(reasons, sizeof reasons);
    const bool ours = std::any_of(list.begin(), list.end(), [&](const std::string& r) {
      return (r == "KVStaple" && staple) || (r == "KVPunch" && punch);
    });
    if (!ours) kept.push_back(size);
  }
  *sizes = std::move(kept);
  return true;
}

// Explains why one option is constrained. The plug-in's rules come first and the host is asked
// only if they give no reason. S_OK with an empty `reasons` means the option is not constrained,
// so success alone says nothing about a conflict.
HRESULT FeatureModel::WhyConstrainedAll(const char* keyword, const char* option, WORD* message,
                                        std::vector<std::string>* reasons) {
  if (!keyword || !option || !message || !reasons) return E_FAIL;
  // Cleared first because the emptiness test after the plug-in's rules decides whether the host is
  // asked.
  reasons->clear();
  PluginWhyConstrained(keyword, option, message, reasons);
  if (!reasons->empty()) return S_OK;
  const char* feature = keyword;
  char mapped[64] = {};
  if (!IsPrinterFeatureKeyword(keyword)) {
    feature = MixSizeFeatureOf(keyword);
    if (!feature) return S_OK;
    // The `true` direction turns a UI value into the host's position; the enumeration above uses
    // `false` for the way back. From here on `option` may point into `mapped`, which therefore has
    // to live until the host call.
    option = MapMixOption(keyword, option, true, mapped, sizeof mapped);
  }
  char host[kListBytes] = {};
  DWORD needed = 0;
  const HRESULT hr = core_->WhyConstrained(obj_, 0, feature, option, host, sizeof host - 1, &needed);
  if (FAILED(hr)) return hr;
  *reasons = ReadMulti(host, sizeof host);
  // The message is set to 1 only when the host gave reasons. ShowConflict takes 1 as the sign to
  // build its text from the reason names instead of loading a fixed message.
  if (reasons->empty()) return S_OK;
  *message = 1;
  // A reason in the finishing position the plug-in sets for mixed sizes is
  // shown as the user's own choice.
  if (reasons->size() >= 2) {
    for (const char* ui : {"$UIStaple", "$UIPunch"}) {
      if ((*reasons)[0] != MixSizeFeatureOf(ui)) continue;
      char value[64] = {};
      if (!GetUIValue(ui, value, sizeof value)) continue;
      // Only the mixed values are swapped in. With any other UI value the host's own feature and
      // position remain the reason.
      const bool mixed = Is(value, "MixStapleSingle") || Is(value, "MixStapleDouble") || Is(value, "MixPunch");
      char ui_value[64] = {};
      const char* mapped_back = MapMixOption(ui, (*reasons)[1].c_str(), false, ui_value, sizeof ui_value);
      // The second test compares addresses, not text: it holds only if MapMixOption returned the
      // buffer it was given. A position that yields any other pointer leaves the host's reason in
      // place.
      if (mixed && mapped_back == ui_value) *reasons = {ui, ui_value};
    }
  }
  return S_OK;
}

// Reads the warning icon flag already set on the item's option instead of evaluating rules or
// asking the host. The answer is therefore only as current as those flags, and a change to the
// model has to refresh them before the next question.
bool FeatureModel::IsOptionConstrained(const char* keyword, const char* option) {
  const OPTITEM* item = FindItemByKeyword(keyword);
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!item || !info || !item->pOptType) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding OPTITEM or KeywordInfo.");
    // A keyword without an item or an option list counts as not constrained, so SelectOption goes
    // on to apply it.
    return false;
  }
  const int at = info->options.IndexOf(option);
  // The position in the keyword's option list is used as the index into pOptParam, so the two must
  // keep the same order. The bound check guards the array if they differ in length.
  if (at < 0 || at >= item->pOptType->Count) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding option keyword.");
    return false;
  }
  // The host's own check box answers for collation.
  return !Is(keyword, "Collate") && (item->pOptType->pOptParam[at].Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
}

// Takes the names from the item tree when the keyword has an item, and from the host otherwise. A
// name that cannot be found does not make it fail; only a null argument returns false.
bool FeatureModel::GetDisplayNames(const char* keyword, const char* option, std::u16string* feature_name,
                                   std::u16string* option_name) {
  if (!keyword || !option || !feature_name || !option_name) return false;
  auto cut = [](std::u16string text) { return text.substr(0, kNameChars - 1); };
  const OPTITEM* item = FindItemByKeyword(keyword);
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!item || !info) {
    const WCHAR* feature = HostDisplayName(keyword, nullptr);
    const WCHAR* name = HostDisplayName(keyword, option);
    *feature_name = feature ? cut(feature) : u"";
    *option_name = name ? cut(name) : u"";
    return true;
  }
  *feature_name = item->pName ? cut(item->pName) : u"";
  option_name->clear();
  const int at = info->options.IndexOf(option);
  if (at >= 0 && item->pOptType && at < item->pOptType->Count && item->pOptType->pOptParam[at].pData) {
    *option_name = cut(item->pOptType->pOptParam[at].pData);
  } else {
    // The option's keyword, widened byte by byte, stands in for the missing name so that the
    // notice still tells the user something.
    PS_LOG(Error, "FeatureModel", "A keyword is not in agreement.");
    *option_name = cut(std::u16string(option, option + std::strlen(option)));
  }
  return true;
}

// Returns whether a conflict exists, not whether a message appeared: it is also true when the
// message number has no box of its own or the format text cannot be loaded.
bool FeatureModel::ShowConflict(const char* keyword, const char* option) {
  WORD message = 1;
  std::vector<std::string> reasons;
  if (FAILED(WhyConstrainedAll(keyword, option, &message, &reasons)) || reasons.empty()) return false;
  if (message != 1) {
    // Numbers from 23100 up are handed over as resource ids, and other numbers besides 1 stay
    // silent.
    if (message >= 23100) ShowResourceMessage(impl_->owner, ResourceText(message), MB_ICONWARNING);
    return true;
  }
  std::u16string item_name, option_name, reason_name, reason_option;
  (void)GetDisplayNames(keyword, option, &item_name, &option_name);
  const std::string reason_value = reasons.size() > 1 ? reasons[1] : std::string();
  (void)GetDisplayNames(reasons[0].c_str(), reason_value.c_str(), &reason_name, &reason_option);
  WCHAR format[2048] = {};
  if (!LoadResourceString(res::kConflictFormat, format, 2048)) return true;
  // The order of the names is the order of the "%s" in the resource text: feature, option, then
  // the feature and option that stand in the way. A translation must keep that order, since Format
  // fills by position.
  const std::u16string text = Format(format, {item_name, option_name, reason_name, reason_option}).substr(0, 2047);
  ShowResourceMessage(impl_->owner, text.c_str(), MB_ICONWARNING);
  return true;
}

// Works in two passes: first it collects the actions of every matching rule, then it applies them.
// Conditions are thus all judged against the selection before the change's own actions, and one
// action cannot switch another rule on or off. List changes pass `option` and number changes pass
// `number`, with the other null.
bool FeatureModel::ApplyDependencyRules(const char* keyword, const char* option, const LONG* number) {
  const rules::Values values = RuleValues();
  std::vector<const rules::Action*> actions;
  for (const rules::DependencyRule& rule : rules::DependencyRuleTable()) {
    if (rule.change.keyword != keyword || !rules::ChangeMatches(rule.change, option, number)) continue;
    if (!rules::EvaluateConditions(rule.conditions, values)) continue;
    for (const rules::Action& action : rule.actions) actions.push_back(&action);
  }
  // A change that needs more is refused whole: nothing is applied.
  if (actions.size() > kMostActions) return false;
  std::vector<bool> applied(actions.size(), false);
  bool notify = false;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const rules::Action& action = *actions[i];
    // A target the printer lacks or whose value is fixed by the configuration is passed over. Its
    // `applied` entry stays false, so it is not announced.
    if (!IsFeatureAvailable(action.keyword.c_str())) continue;
    char target[128] = {};
    // "DEFAULT" is a marker in the rule table, replaced here by the target's default option.
    if (action.option == "DEFAULT") {
      std::size_t size = sizeof target;
      if (!GetDefaultOption(action.keyword.c_str(), target, &size)) return false;
    } else {
      std::snprintf(target, sizeof target, "%s", action.option.c_str());
    }
    // Goes to ApplyOption and not to SelectOption, so the target does not pass through
    // SelectOption's conflict check or set off a further round of rules.
    applied[i] = ApplyOption(action.keyword.c_str(), target);
    notify = notify || (applied[i] && action.notice != 0);
  }
  if (notify) ShowChangeNotices(actions, applied);
  return true;
}

// Tells the user, in one message box, what the rules changed besides the user's own choice.
// `applied` runs parallel to `actions`, and actions that did not take effect are skipped.
void FeatureModel::ShowChangeNotices(const std::vector<const rules::Action*>& actions, const std::vector<bool>& applied) {
  // Restoring defaults can change many features at once, so no notices are shown while it runs.
  if (impl_->restoring_defaults) return;
  std::u16string list;
  // The last applied action with a notice decides the kind of box. If a listed change is followed
  // by one with its own message, just that message appears; in the other order the list is shown.
  DWORD pending = 0;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (!applied[i]) continue;
    const rules::Action& action = *actions[i];
    if (action.notice == rules::kNoticeListed) {
      std::u16string feature, option;
      (void)GetDisplayNames(action.keyword.c_str(), action.option.c_str(), &feature, &option);
      const std::u16string line = u"\t" + feature + u" : " + option + u"\n";
      // A line that would not fit is left out whole.
      if (list.size() + line.size() < kChangeListChars) list += line;
      pending = rules::kNoticeListed;
    } else if (action.notice >= 23100) {
      pending = action.notice;
    }
  }
  if (pending == rules::kNoticeListed && !list.empty()) {
    WCHAR heading[256] = {};
    if (!LoadResourceString(res::kChangeListHeading, heading, 256)) return;
    ShowResourceMessage(impl_->owner, (std::u16string(heading) + list).c_str(), MB_ICONINFORMATION);
  } else if (pending >= 23100) {
    ShowResourceMessage(impl_->owner, ResourceText(pending), MB_ICONWARNING);
  }
}

// The path for a choice in a list: refuse and explain a constrained option, otherwise run the
// rules, apply the option and refresh the states. When it returns false, the caller must not take
// the option as selected.
bool FeatureModel::SelectOption(const char* keyword, const char* option) {
  if (!IsFeatureAvailable(keyword) || !option) return false;
  // During a restore the constraint check is skipped, since values set one after another may
  // conflict until the last is in place.
  if (impl_->restoring || !IsOptionConstrained(keyword, option)) {
    // The rules run before the option is stored, so their conditions see the old value of this
    // keyword. Swapping the two calls would change which rules match.
    if (!ApplyDependencyRules(keyword, option, nullptr) || !ApplyOption(keyword, option)) return false;
    RefreshAllStates();
    return true;
  }
  (void)ShowConflict(keyword, option);
  return false;
}

// Unlike SelectOption, this stores the value first, so rule conditions already see the new number.
// There is no constraint check, as the warning flags belong to list options.
bool FeatureModel::SetNumber(const char* keyword, LONG number) {
  if (!IsFeatureAvailable(keyword) || !SetNumericSelection(keyword, number)) return false;
  const bool applied = ApplyDependencyRules(keyword, nullptr, &number);
  if (applied) RefreshAllStates();
  return applied;
}

// Text takes no part in the dependency rules, which is why RestoreDefaults leaves edit boxes out
// of its second pass too.
bool FeatureModel::SetText(const char* keyword, const WCHAR* text) {
  if (!IsFeatureAvailable(keyword) || !text || !SetTextSelection(keyword, text)) return false;
  RefreshAllStates();
  return true;
}

// The window that the conflict and change notices are shown over; it is stored for later calls.
void FeatureModel::SetOwner(HWND owner) { impl_->owner = owner; }

}  // namespace tamsui

namespace tamsui {

// Puts the keywords back to their defaults with the values that depend on
// them, then, a level deeper, every feature those changes left constrained.
namespace {

// A keyword's value before its default is restored.
struct CurrentValue {
  std::string keyword;
  BYTE type;
  // The item's Sel. RestoreDefaults uses it only for up-down items; list values go back through
  // `option`, and edit box text is not put back.
  LONG number;
  // Stays empty for edit boxes and up-down items, whose value is not an option keyword.
  std::string option;
};

// The current values of the keywords that have one (a push button has
// none); false when a list item's option cannot be read.
bool CollectCurrentValues(FeatureModel& model, const std::vector<std::string>& keywords,
                          std::vector<CurrentValue>& values) {
  for (const std::string& keyword : keywords) {
    const OPTITEM* item = model.FindItemByKeyword(keyword.c_str());
    // Keywords without an item, and group headings, which have no option type, are left out
    // silently; they do not make the restore fail.
    if (!item || !item->pOptType || item->pOptType->Type == TVOT_PUSHBUTTON) continue;
    char option[128] = {};
    if (item->pOptType->Type != TVOT_EDITBOX && item->pOptType->Type != TVOT_UDARROW &&
        !model.GetSelectedOption(keyword.c_str(), option, sizeof option))
      return false;
    values.push_back({keyword, item->pOptType->Type, item->Sel, option});
  }
  return true;
}

}  // namespace

// Depth 0 is the outside call; deeper levels come from the recursion at the end. Each level
// records the old values, sets the defaults, replays the dependency rules per keyword and then
// looks for features that are now constrained.
bool FeatureModel::RestoreDefaults(const std::vector<std::string>& keywords, int depth) {
  Impl& m = *impl_;
  // Every failure leaves through here so that the flag is cleared from whatever depth; left set,
  // it would silence later change notices.
  auto fail = [&m] {
    PS_LOG(Warn, "FeatureModel", "restoreDefaults() failed!");
    m.restoring_defaults = false;
    return false;
  };
  // Tested before the depth, so the recursion ends with success when nothing more is constrained,
  // even one level past the limit.
  if (keywords.empty()) return true;
  if (depth > kMostRestoreDepth) return fail();
  if (depth == 0) m.restoring_defaults = true;

  using Old = CurrentValue;
  std::vector<Old> olds;
  // Has to run before the first default is set, or the old values needed for the second pass would
  // be lost.
  if (!CollectCurrentValues(*this, keywords, olds)) return fail();
  // Every default first, then the rules of each change from the old value.
  auto set_default = [this](const Old& old, char* option, std::size_t size, LONG* number) {
    if (old.type == TVOT_EDITBOX) {
      WCHAR text[256] = {};
      return GetDefaultText(old.keyword.c_str(), text, 256) && SetTextSelection(old.keyword.c_str(), text);
    }
    if (old.type == TVOT_UDARROW) {
      return GetDefaultNumber(old.keyword.c_str(), number) && SetNumericSelection(old.keyword.c_str(), *number);
    }
    return GetDefaultOption(old.keyword.c_str(), option, &size) && ApplyOption(old.keyword.c_str(), option);
  };
  for (const Old& old : olds) {
    char option[128] = {};
    LONG number = 0;
    if (!set_default(old, option, sizeof option, &number)) return fail();
  }
  // Example: a feature at B has the default A. The first pass set it to A; here it goes back to B,
  // the rules for a change to A run, and A is set again. The rules thus see the old value of this
  // feature and the new values of the others.
  for (const Old& old : olds) {
    if (old.type == TVOT_EDITBOX) continue;
    char option[128] = {};
    LONG number = 0;
    const bool number_item = old.type == TVOT_UDARROW;
    std::size_t size = sizeof option;
    if (number_item ? !GetDefaultNumber(old.keyword.c_str(), &number) : !GetDefaultOption(old.keyword.c_str(), option, &size))
      return fail();
    const bool back = number_item ? SetNumericSelection(old.keyword.c_str(), old.number)
                                  : ApplyOption(old.keyword.c_str(), old.option.c_str());
    if (!back || !ApplyDependencyRules(old.keyword.c_str(), number_item ? nullptr : option, number_item ? &number : nullptr))
      return fail();
    // Needed again because the old value was put back for the rules, and their actions may have
    // touched the feature as well.
    if (!(number_item ? SetNumericSelection(old.keyword.c_str(), number) : ApplyOption(old.keyword.c_str(), option)))
      return fail();
  }
  // What the defaults left constrained goes back to its default too.
  std::vector<std::string> changed;
  // Looks through all features and not just those given, since a new default can constrain
  // something the caller did not name.
  for (int i = 0; i < features_.Count(); ++i) {
    const char* keyword = features_.At(i);
    const OPTITEM* item = FindItemByKeyword(keyword);
    if (!item || !item->pOptType || item->pOptType->Type == TVOT_EDITBOX || item->pOptType->Type == TVOT_UDARROW)
      continue;
    char current[128] = {};
    char fallback[128] = {};
    std::size_t size = sizeof fallback;
    // A feature already at its default is left out even if constrained: restoring it would change
    // nothing and would only use up the depth.
    if (!GetSelectedOption(keyword, current, sizeof current) || !GetDefaultOption(keyword, fallback, &size) ||
        std::strcmp(current, fallback) == 0)
      continue;
    WORD message = 1;
    std::vector<std::string> reasons;
    if (SUCCEEDED(WhyConstrainedAll(keyword, current, &message, &reasons)) && !reasons.empty()) changed.push_back(keyword);
  }
  // Runs while the flag is still set, so deeper levels stay silent too. A failure there fails each
  // level above it.
  if (!RestoreDefaults(changed, depth + 1)) return fail();
  // Only the outermost call refreshes the states, once all levels have settled.
  if (depth == 0) {
    RefreshAllStates();
    m.restoring_defaults = false;
  }
  return true;
}

}  // namespace tamsui
