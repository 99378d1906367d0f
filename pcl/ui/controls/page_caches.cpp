// The engine's caches: selections, shared value lists and display states.
#include "controls/page_caches.h"

#include <new>

#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Holds what a page's controls need between messages, in lists keyed by item or setting.
// BuildPageCaches makes a selection for an item, takes a counted reference to the value list of
// its options' settings and adds state records; ReleasePageCaches undoes this. In between,
// ReadCurrentValues copies the settings into the selections, EvaluateStates runs the constraints
// on those values and stores the outcome in the state records, and UpdateSelections uses both to
// choose the selected option and its place in the value list. EvaluateStates after a change starts
// from the place that UpdateSelections stored, so the passes depend on each other's latest
// results.
std::uint64_t ItemKey(const ControlItem* item) { return reinterpret_cast<std::uint64_t>(item); }
// The window is the second half of a selection's key, so one ControlItem used by two page windows
// has two independent selections.
std::uint64_t WindowKey(HWND page) { return reinterpret_cast<std::uint64_t>(page); }

ItemList* Selections(HWND page) {
  PageData* data = GetPageData(page);
  return data ? data->selections : nullptr;
}

ItemList* States(HWND page) {
  PageData* data = GetPageData(page);
  return data ? data->states : nullptr;
}

// Value lists are keyed by the setting alone, so items that show the same setting meet in one
// entry and share its reference count.
ValueListCacheEntry* FindCacheEntry(ItemList* cache, DDMID id) {
  return static_cast<ValueListCacheEntry*>(ListFindPayload(cache, vorl::to_u16(id), kAnySubKey));
}

// A setting with neither a policy state nor a state record counts as unavailable, because
// GetItemState then fails.
bool StateAvailable(HWND page, DDMID id) {
  std::int16_t state = 0;
  return GetItemState(page, id, &state) &&
         (state == conflict_kind::kNone || state == conflict_kind::kDisabledButAvailable);
}

}  // namespace

// ---------------------------------------------------------------- selections

int CreateOptionSelection(HWND page, const ControlItem* item) {
  ItemList* list = Selections(page);
  if (!list || !item) return -1;
  // The answer 2 means the selection was there before and is left untouched. BuildPageCaches
  // relies on telling it from 0, since taking the lists again would count their references twice.
  if (ListFind(list, ItemKey(item), WindowKey(page), nullptr)) return 2;
  auto* selection = new (std::nothrow) OptionSelection;
  if (!selection) return -1;
  selection->control_id = item->control_id;
  // A negative option count gives an empty selection instead of a huge size after the cast.
  selection->entries.resize(static_cast<std::size_t>(item->option_count > 0 ? item->option_count : 0));
  // Entry j stands for option j of the item from here on; the other functions index both with the
  // same number.
  for (std::size_t j = 0; j < selection->entries.size(); ++j) selection->entries[j].value.id = item->options[j].id;
  // The key is the item's address, not its control id, so the item must stay where it is until its
  // selection is freed.
  if (!ListAdd(list, ItemKey(item), WindowKey(page), selection)) {
    // The list takes over the selection only when the add succeeds; until then it still belongs to
    // this function.
    delete selection;
    return -1;
  }
  return 0;
}

OptionSelection* FindOptionSelection(HWND page, const ControlItem* item) {
  return item ? static_cast<OptionSelection*>(ListFindPayload(Selections(page), ItemKey(item), WindowKey(page)))
              : nullptr;
}

int FreeOptionSelection(HWND page, const ControlItem* item) {
  // The list is read once: the node found in it is the one removed.
  ItemList* list = Selections(page);
  // The payload is fetched before the node goes, because afterwards nothing would lead to the
  // selection that has to be deleted.
  auto* selection =
      item ? static_cast<OptionSelection*>(ListFindPayload(list, ItemKey(item), WindowKey(page))) : nullptr;
  if (!selection) return 0;
  (void)ListRemove(list, ItemKey(item), WindowKey(page));
  delete selection;
  return 1;
}

std::int32_t GetOptionSelectionIndex(HWND page, const ControlItem* item) {
  // A single option counts as selected even before UpdateSelections has run or when no selection
  // exists, so an index of 0 doesn't prove there is a selection behind it. GetCurrentOptionEntry
  // checks both for that reason.
  if (item && item->option_count == 1) return 0;
  const OptionSelection* selection = FindOptionSelection(page, item);
  return selection ? selection->selected : -1;
}

int SetOptionSelection(HWND page, const ControlItem* item, std::int32_t index) {
  OptionSelection* selection = FindOptionSelection(page, item);
  // Only the range is checked, not whether the option is available; the next UpdateSelections
  // drops a choice whose setting is unavailable or has no list.
  if (!selection || index < 0 || index >= item->option_count) return 0;
  selection->selected = index;
  return 1;
}

// The pointer leads into the selection's own entries, so it must not be used after
// FreeOptionSelection.
SettingValueRecord* GetOptionEntryAt(const ControlEvent* event, const ControlItem* item, std::int32_t j) {
  OptionSelection* selection = event ? FindOptionSelection(event->page, item) : nullptr;
  if (!selection || j < 0 || j >= static_cast<std::int32_t>(selection->entries.size())) return nullptr;
  return &selection->entries[static_cast<std::size_t>(j)].value;
}

// Unlike GetOptionEntryAt, this takes the index from the selection itself, then checks it against
// the entries actually stored.
SettingValueRecord* GetCurrentOptionEntry(HWND page, const ControlItem* item) {
  OptionSelection* selection = FindOptionSelection(page, item);
  const std::int32_t j = GetOptionSelectionIndex(page, item);
  if (!selection || j < 0 || j >= static_cast<std::int32_t>(selection->entries.size())) return nullptr;
  return &selection->entries[static_cast<std::size_t>(j)].value;
}

// Each output may be null when the caller doesn't want it. The slot handed out is the record's own
// pointer, not a copy of the value.
int GetOptionEntryInfo(const SettingValueRecord* value, DDMID* id, std::uint16_t* type, std::int32_t* size,
                       const void** slot) {
  if (!value) return 0;
  if (id) *id = value->id;
  if (type) *type = value->value.type;
  if (size) *size = value->value.size;
  if (slot) *slot = value->value.slot;
  return 1;
}

std::uint16_t GetOptionEntryType(const SettingValueRecord* value) { return value ? value->value.type : 0; }
const void* GetOptionEntryValue(const SettingValueRecord* value) { return value ? value->value.slot : nullptr; }
DDMID GetOptionEntryValueId(const SettingValueRecord* value) { return value ? value->id : DDMID::None; }

// The index is the place of the current value in its value list, not an option number.
// UpdateSelections sets it only for switch and enum lists, so it says nothing useful about a
// range.
std::int32_t GetOptionValueIndex(HWND page, const ControlItem* item, std::int32_t j) {
  const OptionSelection* selection = FindOptionSelection(page, item);
  if (!selection || j < 0 || j >= static_cast<std::int32_t>(selection->entries.size())) return -1;
  return selection->entries[static_cast<std::size_t>(j)].list_index;
}

std::int32_t GetSelectedValueIndex(HWND page, const ControlItem* item) {
  const std::int32_t j = GetOptionSelectionIndex(page, item);
  return j < 0 ? -1 : GetOptionValueIndex(page, item, j);
}

// Despite the name, the answer is the id of the selected setting, not its value; DDMID::None
// stands for no selection.
DDMID GetSelectedOptionValue(HWND page, const ControlItem* item) {
  const SettingValueRecord* value = GetCurrentOptionEntry(page, item);
  return value ? value->id : DDMID::None;
}

// ---------------------------------------------------------------- value lists

int AcquireValueList(HWND page, HMODULE resources, ModelContext* model, DDMID id, OptionList** out) {
  // A count of zero and null names ask for the list without any names from the caller.
  return AcquireValueList(page, resources, model, id, 0, nullptr, out);
}

int AcquireValueList(HWND page, HMODULE resources, ModelContext* model, DDMID id, std::int16_t count,
                     const WCHAR* const* names, OptionList** out) {
  PageData* data = GetPageData(page);
  SheetState* sheet = data ? data->sheet : nullptr;
  ItemList* cache = GetValueListCache(page);
  if (!data || !sheet || !cache || !out) return -1;
  // A cached list is handed out as it was built: count, names, resources and model of this call
  // have no effect on a hit.
  if (ValueListCacheEntry* entry = FindCacheEntry(cache, id)) {
    // Every successful call adds one reference, which has to be given back with one
    // ReleaseValueList for the same setting.
    ++entry->refs;
    *out = entry->list;
    return 0;
  }
  // The sheet's unit flags go into the list when it is built, so a list already cached keeps the
  // units of that moment.
  std::int32_t flags[2] = {};
  GetSheetUnitDisplayFlags(sheet, flags);
  const PaperUnits units{flags[0], flags[1]};
  OptionList* list = BuildOptionListForUi(sheet->printer, model, id, resources, count, names, data->current.settings,
                                          data->current.priv, &units);
  // This failure has its own code, since BuildPageCaches passes over an option without a list but
  // gives up on -1.
  if (!list) return -2;
  // The count starts at 1 for the caller that caused the build. With two items showing the setting
  // it reaches 2, and the list outlives the first release.
  auto* entry = new (std::nothrow) ValueListCacheEntry{id, list, 1};
  if (!entry || !ListAdd(cache, vorl::to_u16(id), kAnySubKey, entry)) {
    delete entry;
    // The list was never published in the cache, so no other holder can exist and it is freed at
    // once.
    FreeOptionList(list);
    return -1;
  }
  *out = list;
  return 0;
}

int ReleaseValueList(HWND page, DDMID id) {
  ItemList* cache = GetValueListCache(page);
  ValueListCacheEntry* entry = FindCacheEntry(cache, id);
  if (!entry) return -1;
  // 1 means others still hold the list, 0 that it is gone and -1 that it was not cached.
  // ReleasePageCaches drops the state record only on 0.
  if (--entry->refs > 0) return 1;
  (void)ListRemove(cache, vorl::to_u16(id), kAnySubKey);  // its node was found above
  FreeOptionList(entry->list);
  delete entry;
  return 0;
}

// Both values are compared as the given type, so it must fit the list's entries as well as the
// value. The first match wins; -1 means the value is not listed.
std::int32_t FindListEntryIndex(const OptionList* list, const void* value, std::uint16_t type) {
  const std::int32_t count = GetOptionListCount(list);
  for (std::int32_t i = 0; i < count; ++i) {
    const OptionEntry* entry = GetOptionEntry(list, i);
    if (entry && CompareTypedValues(type, entry->value, value) == 0) return i;
  }
  return -1;
}

OptionList* FindValueList(const ControlEvent* event, DDMID id) {
  return event ? FindValueList(event->page, id) : nullptr;
}

// A lookup takes no reference; the list stays valid only while somebody who acquired it still
// holds it.
OptionList* FindValueList(HWND page, DDMID id) {
  ValueListCacheEntry* entry = FindCacheEntry(GetValueListCache(page), id);
  return entry ? entry->list : nullptr;
}

OptionList* GetOptionValueList(HWND page, const ControlItem* item, std::int32_t j) {
  const ControlOption* option = GetOptionAt(item, j);
  ValueListCacheEntry* entry = option ? FindCacheEntry(GetValueListCache(page), option->id) : nullptr;
  return entry ? entry->list : nullptr;
}

// Two steps: the selection gives the option number, and that option's setting id finds the shared
// list.
OptionList* GetCurrentOptionList(HWND page, const ControlItem* item) {
  const std::int32_t j = GetOptionSelectionIndex(page, item);
  return j < 0 ? nullptr : GetOptionValueList(page, item, j);
}

const WCHAR* GetListData(const OptionList* list) { return list ? list->display_name : nullptr; }

const WCHAR* GetOptionListData(HWND page, const ControlItem* item, std::int32_t j) {
  return GetListData(GetOptionValueList(page, item, j));
}

int FindCurrentValueEntry(const ControlEvent* event, DDMID id, OptionEntry** out) {
  if (!event || !out) return 0;
  // The value comes from the event's settings, not from a selection's copy, so this also works for
  // a setting that no item of the page shows.
  const auto value = EventSettingsView(event).Read(id);
  if (!value) return 0;
  OptionList* list = FindValueList(event, id);
  // A list that is not cached yet is built and stays in the cache, because the entry handed back
  // belongs to it.
  if (!list && AcquireValueList(event->page, GetResourceInstance(), event->model, id, &list) != 0) return 0;
  const std::int32_t index = FindListEntryIndex(list, value->slot, value->type);
  if (index < 0) return 0;
  *out = GetOptionEntry(list, index);
  return *out ? 1 : 0;
}

int GetItemValueText(const ControlEvent* event, DDMID id, const WCHAR** out) {
  OptionEntry* entry = nullptr;
  // The text belongs to the value list, so it lasts only as long as that list.
  if (!out || !FindCurrentValueEntry(event, id, &entry)) return 0;
  *out = entry->text;
  return 1;
}

int GetItemValueRange(const ControlEvent* event, const ControlItem* item, std::int32_t* low, std::int32_t* high) {
  if (!event || !item || !low || !high) return 0;
  const DDMID id = GetSelectedOptionValue(event->page, item);
  // For a combo box, low and high are inputs too: the caller must fill them with default bounds
  // before the call.
  if (item->control_type == kTypeCombo) {
    // Only the font sizes have a range of their own; other settings keep the bounds given.
    FontSizeRange(id, *low, *high);
    return 1;
  }
  const OptionList* list = GetCurrentOptionList(event->page, item);
  switch (GetOptionListKind(list)) {
    // An enum is addressed by position counted from 1, so a list of five entries gives the range 1
    // to 5, whatever codes the entries hold.
    case kOptionListEnum:
      *low = 1;
      *high = GetOptionListCount(list);
      return 1;
    case kOptionListRange:
    case kOptionListTyped: {
      // The first two entries of these kinds are the lower and upper limit, in that order; with
      // either one absent there is no range.
      const OptionEntry* first = GetOptionEntry(list, 0);
      const OptionEntry* second = GetOptionEntry(list, 1);
      if (!first || !second) return 0;
      // Limits of a typed list are read as shorts, while a plain range names the type of its
      // limits in value_type.
      const std::uint16_t type =
          list->kind == kOptionListTyped ? kValueShort : static_cast<std::uint16_t>(list->value_type);
      *low = TypedValueToInt(type, first->value);
      *high = TypedValueToInt(type, second->value);
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- display states

StateRecord* FindStateRecord(HWND page, DDMID id) {
  return static_cast<StateRecord*>(ListFindPayload(States(page), vorl::to_u16(id), kAnySubKey));
}

// The record has one result for the setting as a whole and one for each entry of its value list,
// in the same order, so a list index also finds the state of that value.
int CreateStateRecord(HWND page, DDMID id, std::int32_t count) {
  ItemList* states = States(page);
  if (!states || count < 0) return -1;
  // A record made for another item with the same setting is kept with its states, and 2 tells the
  // caller so.
  if (FindStateRecord(page, id)) return 2;
  auto* record = new (std::nothrow) StateRecord;
  if (!record) return -1;
  record->id = id;
  record->value_count = count;
  bool ok = (record->whole = AllocChangeResult()) != nullptr;
  for (std::int32_t i = 0; ok && i < count; ++i) {
    record->per_value.push_back(AllocChangeResult());
    // The first failed allocation ends the loop through ok, and the record is then discarded
    // instead of being listed half filled.
    ok = record->per_value.back() != nullptr;
  }
  if (!ok || !ListAdd(states, vorl::to_u16(id), kAnySubKey, record)) {
    DeleteStateRecord(record);
    return -1;
  }
  return 0;
}

// The record owns its change results, so they go first, while it still leads to them.
void DeleteStateRecord(StateRecord* record) {
  if (!record) return;
  FreeChangeResult(record->whole);
  for (ChangeResult* r : record->per_value) FreeChangeResult(r);
  delete record;
}

// The answers run the other way from FreeOptionSelection: 0 means a record was freed, 1 that there
// was none.
int FreeStateRecordById(HWND page, DDMID id) {
  // The list is read once: the node found in it is the one removed.
  ItemList* list = States(page);
  auto* record = static_cast<StateRecord*>(ListFindPayload(list, vorl::to_u16(id), kAnySubKey));
  if (!record) return 1;
  (void)ListRemove(list, vorl::to_u16(id), kAnySubKey);
  DeleteStateRecord(record);
  return 0;
}

namespace {

// The administrator's policy for the setting, which wins over what the
// rules say: true with the state it sets.
bool PolicyState(const SheetState* sheet, DDMID id, std::int16_t* state) {
  // Hiding beats dimming and dimming beats showing: with both the hide and show flags set the
  // state is kHidden. Show alone gives kNone, which overrides a refusal by the constraints. With
  // none of the three flags the constraints decide.
  std::uint16_t flags = 0;
  if (!sheet || !sheet->model || !GetPolicyFlags(id, sheet->model->policy, &flags) ||
      !(flags & (kPolicyHide | kPolicyDimOut | kPolicyShow)))
    return false;
  *state = (flags & kPolicyHide)     ? conflict_kind::kHidden
           : (flags & kPolicyDimOut) ? conflict_kind::kRefused
                                     : conflict_kind::kNone;
  return true;
}

}  // namespace

int GetItemState(HWND page, DDMID id, std::int16_t* state) {
  if (!state) return 0;
  // The policy is asked first, so a setting under policy has a state even without a record, and
  // whatever the record says is not seen.
  if (PolicyState(GetSheetState(page), id, state)) return 1;
  const StateRecord* record = FindStateRecord(page, id);
  if (!record || !record->whole) return 0;
  *state = static_cast<std::int16_t>(record->whole->conflict_kind);
  return 1;
}

// This writes only the stored record; while a policy sets the state, GetItemState keeps answering
// with the policy's.
int SetItemState(HWND page, DDMID id, std::int16_t state) {
  StateRecord* record = FindStateRecord(page, id);
  if (!record || !record->whole) return 0;
  record->whole->conflict_kind = static_cast<std::uint16_t>(state);
  return 1;
}

// The index is that of the value in its list. The policy is not consulted here, as it applies to
// the setting and not to single values.
int GetOptionStateAt(HWND page, DDMID id, std::int32_t index, std::int16_t* state) {
  const StateRecord* record = FindStateRecord(page, id);
  if (!record || !state || index < 0 || index >= static_cast<std::int32_t>(record->per_value.size())) return 0;
  *state = static_cast<std::int16_t>(record->per_value[static_cast<std::size_t>(index)]->conflict_kind);
  return 1;
}

int SetOptionStateAt(HWND page, DDMID id, std::int32_t index, std::int16_t state) {
  StateRecord* record = FindStateRecord(page, id);
  if (!record || index < 0 || index >= static_cast<std::int32_t>(record->per_value.size())) return 0;
  record->per_value[static_cast<std::size_t>(index)]->conflict_kind = static_cast<std::uint16_t>(state);
  return 1;
}

int GetSelectedItemState(HWND page, const ControlItem* item, std::int16_t* state) {
  const DDMID id = GetSelectedOptionValue(page, item);
  return id == DDMID::None ? 0 : GetItemState(page, id, state);
}

// Evaluates the setting against the event's present settings instead of reading the record. The
// result goes into a temporary one, so the states that GetItemState reports don't change.
int EvaluateSelectedItemState(const ControlEvent* event, const ControlItem* item, std::int16_t* state) {
  SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  const DDMID id = sheet ? GetSelectedOptionValue(event->page, item) : DDMID::None;
  if (!state || id == DDMID::None) return 0;
  if (PolicyState(sheet, id, state)) return 1;
  ChangeResult* result = AllocChangeResult();
  if (!result) return 0;
  // Type 0 with a null value asks about the setting as a whole, not about one of its values.
  const bool evaluated = ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv,
                                            nullptr, id, 0, nullptr, result, nullptr, 0) == kResolveOk;
  // The output is written only after a successful evaluation; on failure the caller's value stays
  // as it was.
  if (evaluated) *state = static_cast<std::int16_t>(result->conflict_kind);
  FreeChangeResult(result);
  return evaluated ? 1 : 0;
}

// The ids are not copied: they belong to the state record, and the next evaluation of the setting
// may replace them.
int GetSelectedDependents(HWND page, const ControlItem* item, const std::uint16_t** ids, std::int32_t* count) {
  const StateRecord* record = FindStateRecord(page, GetSelectedOptionValue(page, item));
  if (!record || !record->whole || !ids || !count) return 0;
  *ids = record->whole->related;
  *count = record->whole->related_count;
  return 1;
}

// ---------------------------------------------------------------- building and releasing

int BuildPageCaches(HWND page, ControlEvent* event, PageData* data, const ControlItem* items, std::int32_t count) {
  // On failure the work is undone through event->page, so the event must belong to the same window
  // as page.
  if (!data || !data->sheet || !items) return 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    const int made = CreateOptionSelection(page, &item);
    OptionSelection* selection = FindOptionSelection(page, &item);
    // The selection just made may still be out of reach: the page's data
    // could not be read back from its window.
    bool ok = made >= 0 && selection != nullptr;
    // A record kept from before holds its lists already.
    for (std::int32_t j = 0; ok && made == 0 && j < item.option_count; ++j) {
      OptionList* list = nullptr;
      const int got = AcquireValueList(page, GetResourceInstance(), data->sheet->model, item.options[j].id, &list);
      // An option without a value list is no failure. It gets no state record and holds_list stays
      // false, so the release passes over it too.
      if (got == -2) continue;
      ok = got == 0;
      // Marked before the state record is tried, so that if this fails the clean-up below still
      // gives back the reference just taken.
      if (ok) selection->entries[static_cast<std::size_t>(j)].holds_list = true;
      // Any answer from 0 up will do: 2 only means another item made the record for this setting
      // earlier.
      ok = ok && GetOptionListCount(list) >= 0 &&
           CreateStateRecord(page, item.options[j].id, GetOptionListCount(list)) >= 0;
    }
    if (!ok) {
      // The release may run over the full table, since items that have no selection yet are
      // skipped there.
      ReleasePageCaches(event, items, count);
      return 0;
    }
  }
  return 1;
}

void ReleasePageCaches(ControlEvent* event, const ControlItem* items, std::int32_t count) {
  if (!event || !items) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    OptionSelection* selection = FindOptionSelection(event->page, &item);
    if (!selection) continue;
    // Only the references this page window holds are given back; a state
    // record goes with the last reference of its setting's list, since every
    // page that reads it holds one.
    for (std::size_t j = 0; j < selection->entries.size(); ++j) {
      if (!selection->entries[j].holds_list) continue;
      // If two items show the same setting, the first release answers 1 and leaves the state
      // record for the other item; the second answers 0 and the record goes with the list.
      if (ReleaseValueList(event->page, item.options[j].id) == 0) FreeStateRecordById(event->page, item.options[j].id);
    }
    FreeOptionSelection(event->page, &item);
  }
}

// Refreshes only the stored values. Selected options and list positions still reflect the old
// values until UpdateSelections runs.
int ReadCurrentValues(ControlEvent* event, const ControlItem* items, std::int32_t count) {
  if (!event || !items) return 0;
  const SettingsView settings = EventSettingsView(event);
  for (std::int32_t i = 0; i < count; ++i) {
    OptionSelection* selection = FindOptionSelection(event->page, &items[i]);
    if (!selection) continue;
    for (OptionSelectionEntry& entry : selection->entries) {
      // Page pseudo settings are not read, so they can't make the pass fail and their entries keep
      // what they had.
      if (vorl::is_page_pseudo_setting(entry.value.id)) continue;
      const auto value = settings.Read(entry.value.id);
      // One unreadable setting ends the pass; entries handled before it already have their new
      // values.
      if (!value) return 0;
      entry.value.value = *value;
    }
  }
  return 1;
}

int UpdateSelections(ControlEvent* event, const ControlItem* items, std::int32_t count) {
  if (!event || !items) return 0;
  const HWND page = event->page;
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    OptionSelection* selection = FindOptionSelection(page, &item);
    if (!selection) continue;
    // An earlier choice is kept as long as its setting still has a list and is available;
    // otherwise it is cleared here, before the loop below looks for a replacement.
    if (selection->selected >= 0) {
      const DDMID id = selection->entries[static_cast<std::size_t>(selection->selected)].value.id;
      if (!GetOptionValueList(page, &item, selection->selected) || !StateAvailable(page, id))
        selection->selected = kNoSelection;
    }
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(selection->entries.size()); ++j) {
      OptionSelectionEntry& entry = selection->entries[static_cast<std::size_t>(j)];
      const OptionList* list = GetOptionValueList(page, &item, j);
      if (!list) continue;
      // The first available option in table order wins. If option 0 is refused and options 1 and 2
      // are available, 1 is selected, and 2 no longer finds kNoSelection.
      if (selection->selected == kNoSelection && StateAvailable(page, entry.value.id)) selection->selected = j;
      // Only these kinds list the values themselves, so only there can the current value be looked
      // up. The position becomes -1 when the value is not in the list.
      if (list->kind == kOptionListSwitch || list->kind == kOptionListEnum)
        entry.list_index = FindListEntryIndex(list, entry.value.value.slot, entry.value.value.type);
    }
  }
  // An item with a single option is selected even if that option is unavailable, so the stored
  // field agrees with the 0 that GetOptionSelectionIndex gives for it.
  for (std::int32_t i = 0; i < count; ++i) {
    OptionSelection* selection = FindOptionSelection(page, &items[i]);
    if (selection && items[i].option_count == 1 && selection->selected == kNoSelection) selection->selected = 0;
  }
  return 1;
}

int EvaluateStates(ControlEvent* event, const ControlItem* items, std::int32_t count, int mode,
                   const std::uint16_t* changed) {
  SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  if (!sheet || !items) return 0;
  // The mode picks the flag an option must carry to be evaluated in this pass; options without it
  // keep the states they had.
  const std::uint16_t bit = mode == kEvaluateOnActivation ? kEvalOnActivation : kEvalAfterChange;
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    for (std::int32_t j = 0; j < item.option_count; ++j) {
      if (!(item.options[j].eval_flags & bit)) continue;
      const OptionList* list = GetOptionValueList(event->page, &item, j);
      const SettingValueRecord* value = GetOptionEntryAt(event, &item, j);
      StateRecord* record = FindStateRecord(event->page, item.options[j].id);
      // Options without a list, selection or state record are passed over, which covers those for
      // which BuildPageCaches got no list.
      if (!list || !value || !record) continue;
      // A range's entries are its limits, not values: its rules hang on the
      // setting itself, where a change of it finds them too.
      const bool range = list->kind == kOptionListRange || list->kind == kOptionListTyped;
      // The setting as a whole comes first, with no value given, and its outcome goes into
      // record->whole, where GetItemState finds it.
      if (ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv, changed,
                             value->id, value->value.type, nullptr, record->whole, nullptr, range ? 1 : 0) !=
          kResolveOk)
        return 0;
      if (range) continue;
      if (list->kind == kOptionListNone) return 0;
      std::int32_t first = 0, last = GetOptionListCount(list);
      // On activation all values are evaluated; after a change only the current one. A position of
      // 4 gives first 4 and last 5, so one round; a position of -1 gives -1 for both, so none. The
      // other values keep their earlier states.
      if (mode != kEvaluateOnActivation) {
        first = GetOptionValueIndex(event->page, &item, j);
        last = first < 0 ? first : first + 1;
      }
      // The second bound matters because the record's results were counted when it was made, and k
      // indexes both them and the list.
      for (std::int32_t k = first; k < last && k < static_cast<std::int32_t>(record->per_value.size()); ++k) {
        const OptionEntry* entry = GetOptionEntry(list, k);
        // Tests value k as if it were chosen, storing its outcome at the same index so that
        // GetOptionStateAt can report it. A failure ends the whole pass, with the states stored so
        // far left in place.
        if (!entry || ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv,
                                         changed, value->id, value->value.type, entry->value,
                                         record->per_value[static_cast<std::size_t>(k)], nullptr, 0) != kResolveOk)
          return 0;
      }
    }
  }
  return 1;
}

// Only the item's stored values are brought up to date; neither its selected option nor its list
// positions move.
int SyncItemSelection(ControlEvent* event, const ControlItem* item) { return ReadCurrentValues(event, item, 1); }

// Makes the item follow another control: the setting selected there is looked up among this item's
// options, and the option with the same id is selected.
int SelectOptionMatchingItem(HWND page, ControlEvent* event, const ControlItem* item, PageIndex index,
                             std::int32_t control_id) {
  const ControlItem* other = FindControlItemById(page, index, control_id);
  if (!event || !item || !other) return 0;
  std::int32_t j = 0;
  // If the item has no option for that setting, its own selection stays unchanged.
  if (!FindOptionIndex(item, GetSelectedOptionValue(page, other), &j)) return 0;
  return SetOptionSelection(page, item, j);
}

}  // namespace vorlui
