// The display state of every item and the marks of its options, computed
// after every change, and the administrator's ".cfg" display overrides.
#include <algorithm>
#include <cstring>
#include <string>

#include "features/feature_model.h"
#include "features/model_state.h"
#include "pscommon/log/log.h"
#include "pscommon/rules/rules.h"
#include "pscommon/sheet/sheet_items.h"

namespace tamsui {
namespace {

// The items' selections as the sheet's rules read them.
rules::Values SelectionValues(FeatureModel& model) {
  rules::Values values;
  // The lambda holds the model by reference and asks it when a rule needs a value, so the returned
  // object must not outlive the model. A failed read returns false and leaves the caller's string
  // untouched.
  values.option = [&model](const char* k, std::string* option) {
    char buffer[128] = {};
    if (!model.GetSelectedOption(k, buffer, sizeof buffer)) return false;
    *option = buffer;
    return true;
  };
  return values;
}

}  // namespace

int FeatureModel::ItemDisplayState(const char* keyword) {
  if (Is(keyword, "!MixSizeButton")) {
    return IsMixSizedStapleDocument() || IsMixSizedPunchDocument() ? pscommon::sheet::kItemShown
                                                                   : pscommon::sheet::kItemDisabled;
  }
  // The rules read the selections of the items; a keyword that cannot be
  // read leaves the state as it is.
  return pscommon::sheet::ItemDisplayState(keyword, SelectionValues(*this));
}

void FeatureModel::ApplyItemDisplayState(OPTITEM& item) {
  auto* ref = reinterpret_cast<KeywordRef*>(item.UserData);
  // A record fixed by ApplyConfigDisplayStates is left alone. Without this test the next refresh
  // would undo the administrator's choice.
  if (!ref || (ref->state & keyword_state::kFixedByConfiguration) != 0) return;
  // Only an item with OPTIF_CALLBACK has its hide and disable flags cleared here; another item
  // keeps those it already carries, while the record's two bits are recomputed either way.
  if (item.Flags & OPTIF_CALLBACK) item.Flags &= ~(OPTIF_HIDE | OPTIF_DISABLED);
  ref->state &= ~(keyword_state::kShownDisabled | keyword_state::kHidden);
  const int state = ItemDisplayState(ref->keyword);
  if (state == pscommon::sheet::kItemDisabled) {
    item.Flags |= OPTIF_DISABLED;
    ref->state |= keyword_state::kShownDisabled;
  } else if (state == pscommon::sheet::kItemHidden) {
    item.Flags |= OPTIF_HIDE;
    ref->state |= keyword_state::kHidden;
  }
}

// Appends to the caller's list without clearing it. More than a query: for "%PagePerSheet" it can
// also change the selection, when the chosen option turns out to be hidden.
HRESULT FeatureModel::EnumHideOptionsAll(const char* keyword, std::vector<std::string>* out) {
  if (!keyword || !out) return E_FAIL;
  pscommon::sheet::HiddenOptionFacts facts;
  if (Is(keyword, "%PagePerSheet")) {
    char options[2048] = {};
    DWORD needed = 0;
    // The array starts zeroed and the call is offered one byte less than its size, so the last
    // byte stays a terminator for the checks and the StringList below.
    if (FAILED(core_->EnumOptions(obj_, 0, "%PagePerSheet", options, sizeof options - 1, &needed)) ||
        options[0] == '\0') {
      PS_LOG(Error, "FeatureModel", "EnumOptions Failed.");
      return E_FAIL;
    }
    char option3[32] = {};
    facts.own_booklet = features_.Contains("KVSignature");
    facts.booklet_offered = pscommon::StringList(options).Contains("Booklet");
    // The unit counts as off only when "Option3" can be read and is exactly "False"; a failed read
    // leaves the fact false.
    facts.duplex_unit_off = GetCoreOption("Option3", option3, sizeof option3, nullptr) && Is(option3, "False");
  }
  for (const pscommon::sheet::HiddenOption& hidden :
       pscommon::sheet::HiddenOptions(keyword, SelectionValues(*this), facts)) {
    // A booklet hidden while chosen gives way to one page a sheet.
    char selected[32] = {};
    if (Is(keyword, "%PagePerSheet") && GetSelectedOption(keyword, selected, sizeof selected) &&
        Is(selected, hidden.option.c_str()))
      (void)SelectOption(keyword, "1");
    out->push_back(hidden.option);
  }
  return S_OK;
}

void FeatureModel::MarkOptionStates(OPTITEM& item, const KeywordInfo& info) {
  std::vector<std::string> constrained;
  std::vector<std::string> hidden;
  // Both lists are fetched before a mark is touched, so a failure of either leaves the item's
  // marks as they were.
  if (FAILED(EnumConstrainedOptionsAll(info.keyword, &constrained))) {
    PS_LOG(Error, "FeatureModel", "EnumConstrainedOptionsAll Failed.");
    return;
  }
  if (FAILED(EnumHideOptionsAll(info.keyword, &hidden))) {
    PS_LOG(Error, "FeatureModel", "EnumHideOptionsAll Failed.");
    return;
  }
  auto has = [](const std::vector<std::string>& list, const char* option) {
    return std::find(list.begin(), list.end(), option) != list.end();
  };
  // The keyword's options and the item's OPTPARAM array are matched by index; the smaller count
  // keeps the loop inside both.
  const int count = std::min<int>(info.options.Count(), item.pOptType->Count);
  for (int i = 0; i < count; ++i) {
    OPTPARAM& param = item.pOptType->pOptParam[i];
    const char* option = info.options.At(i);
    // Hidden is tested first, so an option in both lists takes the hide mark and gets no warning
    // icon from this pass.
    if (has(hidden, option)) {
      param.Flags |= OPTPF_HIDE;
    } else if (has(constrained, option)) {
      param.Flags |= OPTPF_OVERLAY_WARNING_ICON;
    } else {
      // An option in neither list also loses OPTPF_DISABLED, so a disabled mark set through
      // SetOptionMark on such an option lasts only until the next refresh.
      param.Flags &= ~(OPTPF_HIDE | OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON);
    }
  }
}

void FeatureModel::RefreshAllStates() {
  Impl& m = *impl_;
  // The two vectors run in parallel: infos[i] must describe items[i], so whatever adds or removes
  // an item has to do the same to both.
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    OPTITEM& item = m.items[i];
    ApplyItemDisplayState(item);
    const KeywordInfo& info = m.infos[i];
    if (info.keyword && info.options.Count() > 0 && item.pOptType) {
      MarkOptionStates(item, info);
      // OPTIF_CHANGED tells the property sheet that the item needs updating, since its option
      // marks may have changed.
      item.Flags |= OPTIF_CHANGED;
    }
  }
  m.states_evaluated = true;
}

bool FeatureModel::StatesEvaluated() const { return impl_->states_evaluated; }

// A keyword with no item reads as hidden and fixed, so callers need no separate test for absence;
// an item without a record reads as 0.
DWORD FeatureModel::GetKeywordStateBits(const char* keyword) {
  const OPTITEM* item = FindItemByKeyword(keyword);
  if (!item) return keyword_state::kFixedByConfiguration | keyword_state::kHidden;
  const auto* ref = reinterpret_cast<const KeywordRef*>(item->UserData);
  return ref ? ref->state : 0;
}

// Changes the record only, not the item's OPTIF flags. Unless the fixed bit is set, the next
// ApplyItemDisplayState recomputes the disabled and hidden bits and overwrites what was set here.
bool FeatureModel::SetKeywordStateBits(const char* keyword, DWORD bits, bool on) {
  OPTITEM* item = FindItemByKeyword(keyword);
  auto* ref = item ? reinterpret_cast<KeywordRef*>(item->UserData) : nullptr;
  if (!ref) return false;
  ref->state = on ? ref->state | bits : ref->state & ~bits;
  return true;
}

namespace {

BYTE OptionMarkFlags(int kind) {
  switch (kind) {
    case option_mark::kHidden:
      return OPTPF_HIDE;
    case option_mark::kDisabled:
      return OPTPF_DISABLED;
    case option_mark::kConstrained:
      return OPTPF_OVERLAY_WARNING_ICON;
    default:
      // Any other kind stands for all three marks together, so one SetOptionMark call with `on`
      // false clears an option completely.
      return OPTPF_HIDE | OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON;
  }
}

}  // namespace

// An option's OPTPARAM by its place in the item's list. An option outside
// the list has none: marking it would mark whatever option sits there.
OPTPARAM* FeatureModel::FindOptionParam(const char* keyword, const char* option) {
  OPTITEM* item = FindItemByKeyword(keyword);
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!item || !info || !item->pOptType || !option) return nullptr;
  const int count = std::min<int>(info->options.Count(), item->pOptType->Count);
  for (int i = 0; i < count; ++i) {
    if (Is(info->options.At(i), option)) return &item->pOptType->pOptParam[i];
  }
  return nullptr;
}

bool FeatureModel::SetOptionMark(const char* keyword, const char* option, int kind, bool on) {
  OPTPARAM* param = FindOptionParam(keyword, option);
  if (!param) return false;
  const BYTE flags = OptionMarkFlags(kind);
  param->Flags = on ? param->Flags | flags : param->Flags & ~flags;
  return true;
}

// Reports one mark even when several are set, in the order hidden, disabled, constrained: an
// option with both OPTPF_HIDE and the warning icon gives kHidden.
int FeatureModel::GetOptionMark(const char* keyword, const char* option) {
  const OPTPARAM* param = FindOptionParam(keyword, option);
  if (!param) return 0;
  if (param->Flags & OPTPF_HIDE) return option_mark::kHidden;
  if (param->Flags & OPTPF_DISABLED) return option_mark::kDisabled;
  if (param->Flags & OPTPF_OVERLAY_WARNING_ICON) return option_mark::kConstrained;
  return 0;
}

bool FeatureModel::SetItemExtState(const char* keyword, int operation) {
  OPTITEM* item = FindItemByKeyword(keyword);
  // In OPTITEM pExtChkBox shares its storage with pExtPush, so this one test covers an extended
  // check box and an extended push button alike.
  if (!item || !item->pExtChkBox) return false;
  // An extended push button has no check mark to set.
  if ((item->Flags & OPTIF_EXT_IS_EXTPUSH) && operation != ext_state::kEnable && operation != ext_state::kDisable &&
      operation != ext_state::kMarkChanged)
    return false;
  switch (operation) {
    case ext_state::kEnable:
      item->Flags &= ~OPTIF_EXT_DISABLED;
      return true;
    case ext_state::kDisable:
      item->Flags |= OPTIF_EXT_DISABLED;
      return true;
    case ext_state::kCheck:
      item->Flags |= OPTIF_ECB_CHECKED;
      return true;
    case ext_state::kUncheck:
      item->Flags &= ~OPTIF_ECB_CHECKED;
      return true;
    case ext_state::kMarkChanged:
      item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE;
      return true;
    default:
      return false;
  }
}

void FeatureModel::ApplyConfigDisplayStates() {
  Impl& m = *impl_;
  // The refresh comes first so that the configuration is laid over the computed states. Later
  // refreshes skip the records that get the fixed bit below.
  RefreshAllStates();
  const pscommon::StringList& keywords = m.config.GetKeywords();
  for (int i = 0; i < keywords.Count(); ++i) {
    const char* name = keywords.At(i);
    const pscommon::ConfigEntry* entry = m.config.Find(name);
    // The file names the job type without its '$'; its display line keeps
    // that name.
    OPTITEM* item = FindItemByKeyword(Is(name, "JobType") ? "$JobType" : name);
    auto* ref = item ? reinterpret_cast<KeywordRef*>(item->UserData) : nullptr;
    if (!entry || !ref) continue;
    // An enforced entry counts only with a value; with an empty one it does not dim the item by
    // itself.
    const bool enforced = entry->enforced != 0 && entry->value[0] != '\0';
    // Show is tested before enforcement, so an enforced entry marked Show is not dimmed. It sets
    // no fixed bit either, so a later refresh may again hide or disable the item by the rules.
    if (entry->display == pscommon::DisplayState::Show) {
      ref->state &= ~(keyword_state::kShownDisabled | keyword_state::kHidden);
      item->Flags &= ~(OPTIF_HIDE | OPTIF_DISABLED);
    } else if (entry->display == pscommon::DisplayState::Hide) {
      ref->state |= keyword_state::kFixedByConfiguration | keyword_state::kHidden;
      item->Flags |= OPTIF_HIDE;
    } else if (entry->display == pscommon::DisplayState::Dim || enforced) {
      ref->state |= keyword_state::kFixedByConfiguration | keyword_state::kShownDisabled;
      item->Flags |= OPTIF_DISABLED;
    }
  }
}

// Returns true only when "Collate" was on, cannot be carried out and the box was marked changed.
// With 3 copies, no hard disk, no metafile spooling and "Collate" at "True", the box is first
// checked and greyed, then unchecked, and "False" is selected.
bool ApplyCopiesCollateRule(FeatureModel& model) {
  LONG copies = 0;
  // A copy count that cannot be read is not taken as a single copy, so the box is then greyed only
  // when collating is impossible.
  const bool single = model.GetSelectedIndex("#Copies", &copies) && copies <= 1;
  const bool can_collate = model.IsHardDiskInstalled() || model.IsMetafileSpooling();
  char collate[16] = {};
  const bool on = model.GetSelectedOption("Collate", collate, sizeof collate) && Is(collate, "True");
  // The box always shows the "Collate" that prints, greyed where it cannot
  // be changed: one copy keeps the document's choice for more copies, as an
  // untouched sheet hands it back, so no earlier change of another item
  // turns it.
  (void)model.SetItemExtState("#Copies", on ? ext_state::kCheck : ext_state::kUncheck);
  (void)model.SetItemExtState("#Copies", single || !can_collate ? ext_state::kDisable : ext_state::kEnable);
  // One copy alone never turns "Collate" off: with collating possible the function ends here, the
  // box greyed but still showing the choice.
  if (can_collate || !on) return false;
  // The box follows "Collate" whether or not the host took the change.
  (void)model.SetItemExtState("#Copies", ext_state::kUncheck);
  (void)model.SelectOption("Collate", "False");
  return model.SetItemExtState("#Copies", ext_state::kMarkChanged);
}

}  // namespace tamsui
