// What the engine keeps per sheet and page about the settings behind the
// controls: the shared choice lists (reference-counted in the FeatureTable's
// cache), the current value and selected option of each control (per page
// window), and the display states of each setting and of its values (from
// the model's policy and the constraint resolver).
//
// The caches of a page are built when the page is made or activated after
// an Apply, and released when it is applied or reset.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

struct OptionEntry;

namespace vorlui {

// ---------------------------------------------------------------- selections

// Makes the item's selection record of this page window: 2 when it exists;
// otherwise one with no option selected and an entry per option: 0, or -1
// (nothing kept). Selections are kept by item: several pseudo-items of a
// page share the control id -3.
int CreateOptionSelection(HWND page, const ControlItem* item);
OptionSelection* FindOptionSelection(HWND page, const ControlItem* item);
// Frees the item's selection record of the page window: 1; 0 when none.
int FreeOptionSelection(HWND page, const ControlItem* item);
// 0 for an item with exactly one option, the stored index otherwise; -1 unknown.
std::int32_t GetOptionSelectionIndex(HWND page, const ControlItem* item);
// 1 when 0 <= index < option count and the record exists.
int SetOptionSelection(HWND page, const ControlItem* item, std::int32_t index);
// The value read for option j, or for the selected option (null when none).
SettingValueRecord* GetOptionEntryAt(const ControlEvent* event, const ControlItem* item, std::int32_t j);
SettingValueRecord* GetCurrentOptionEntry(HWND page, const ControlItem* item);
// Fields of a value record; any output may be null. 0 for a null record.
int GetOptionEntryInfo(const SettingValueRecord* value, vorl::DDMID* id, std::uint16_t* type, std::int32_t* size,
                       const void** slot);
std::uint16_t GetOptionEntryType(const SettingValueRecord* value);
const void* GetOptionEntryValue(const SettingValueRecord* value);
vorl::DDMID GetOptionEntryValueId(const SettingValueRecord* value);
// The list index stored for option j (-1 out of range), and that of the
// selected option (-1 when none).
std::int32_t GetOptionValueIndex(HWND page, const ControlItem* item, std::int32_t j);
std::int32_t GetSelectedValueIndex(HWND page, const ControlItem* item);
// The setting of the selected option (None when none).
vorl::DDMID GetSelectedOptionValue(HWND page, const ControlItem* item);

// ---------------------------------------------------------------- value lists

// The setting's cached choice list with one more reference, or a new one
// built from the model (with the page's current settings and the sheet's
// unit flags) and cached with one: 0; -1 error (no page data, sheet, cache
// or output); -2 the setting has no list.
int AcquireValueList(HWND page, HMODULE resources, ModelContext* model, vorl::DDMID id, OptionList** out);
// The same for a setting whose choices the page gives: `count` names (an
// array of texts), as the font faces of the pages.
int AcquireValueList(HWND page, HMODULE resources, ModelContext* model, vorl::DDMID id, std::int16_t count,
                     const WCHAR* const* names, OptionList** out);
// One reference less; at none the list and its node are freed. 1 while
// references remain, 0 after the last, -1 when the setting has no list.
int ReleaseValueList(HWND page, vorl::DDMID id);
// The index of the first entry equal to the value (a value slot of `type`),
// -1 when none.
std::int32_t FindListEntryIndex(const OptionList* list, const void* value, std::uint16_t type);
OptionList* FindValueList(const ControlEvent* event, vorl::DDMID id);
OptionList* FindValueList(HWND page, vorl::DDMID id);
OptionList* GetOptionValueList(HWND page, const ControlItem* item, std::int32_t j);
OptionList* GetCurrentOptionList(HWND page, const ControlItem* item);
// The list's display name.
const WCHAR* GetListData(const OptionList* list);
const WCHAR* GetOptionListData(HWND page, const ControlItem* item, std::int32_t j);
// The entry of the setting's list that holds its current value (the list
// built and cached when it is not); 1 with it.
int FindCurrentValueEntry(const ControlEvent* event, vorl::DDMID id, OptionEntry** out);
// The text of that entry: 1 with it.
int GetItemValueText(const ControlEvent* event, vorl::DDMID id, const WCHAR** out);
// The numeric range of a control: for a combo box on the watermark or
// annotation font height or the device font size their fixed ranges (other
// settings leave the bounds as given, with success); else from the selected
// option's list: an enumeration 1 to its count, a range its first two
// entries. 1 on success.
int GetItemValueRange(const ControlEvent* event, const ControlItem* item, std::int32_t* low, std::int32_t* high);

// ---------------------------------------------------------------- display states

// Makes the setting's state record with `count` per-value results: 2 when
// present, 0 made, -1 failure (nothing kept).
int CreateStateRecord(HWND page, vorl::DDMID id, std::int32_t count);
StateRecord* FindStateRecord(HWND page, vorl::DDMID id);
// 1 when there was none, else frees it and answers 0.
int FreeStateRecordById(HWND page, vorl::DDMID id);
// Frees a state record with its results.
void DeleteStateRecord(StateRecord* record);
// The whole setting's state: the administrator policy's hide (6), dim out
// (1) or show (0) first, else the conflict kind of the state record. 1 with
// it; 0 when the setting has no state record.
int GetItemState(HWND page, vorl::DDMID id, std::int16_t* state);
int SetItemState(HWND page, vorl::DDMID id, std::int16_t state);
// The state of the index-th value of the setting's list.
int GetOptionStateAt(HWND page, vorl::DDMID id, std::int32_t index, std::int16_t* state);
int SetOptionStateAt(HWND page, vorl::DDMID id, std::int32_t index, std::int16_t state);
// GetItemState of the selected option's setting.
int GetSelectedItemState(HWND page, const ControlItem* item, std::int16_t* state);
// The selected option's setting evaluated as a whole now, without a value
// and whatever its evaluation flags (ApplySettingChange mode 0), the
// administrator's policy first, as GetItemState gives it: 1 with the state;
// 0 when nothing is selected or the evaluation fails.
int EvaluateSelectedItemState(const ControlEvent* event, const ControlItem* item, std::int16_t* state);
// The settings the selected setting's whole-setting result names (not owned).
int GetSelectedDependents(HWND page, const ControlItem* item, const std::uint16_t** ids, std::int32_t* count);

// ---------------------------------------------------------------- building and releasing

// For each item and option in table order: the selection record, the
// option's list (a setting without one is skipped) and its state record.
// 1 when done; on a failure the caches of all given items are released, 0.
int BuildPageCaches(HWND page, ControlEvent* event, PageData* data, const ControlItem* items, std::int32_t count);
// Frees each item's selection record of the page window, releases one
// reference of each option's list and frees its state record.
void ReleasePageCaches(ControlEvent* event, const ControlItem* items, std::int32_t count);
// Reads every option's current value from the event's settings (the pages'
// pseudo settings are not read): 1; 0 at the first failed read.
int ReadCurrentValues(ControlEvent* event, const ControlItem* items, std::int32_t count);
// Selects for each item the first option whose setting is available and
// refreshes the list indexes of the current values. 1.
int UpdateSelections(ControlEvent* event, const ControlItem* items, std::int32_t count);
// Evaluation modes.
inline constexpr int kEvaluateOnActivation = 1;
inline constexpr int kEvaluateAfterChange = 2;
// Runs the resolver for each option whose evaluation flags hold the mode:
// the setting as a whole, and on activation every value of its list, after
// a change the current value only. 1; 0 at the first failure.
int EvaluateStates(ControlEvent* event, const ControlItem* items, std::int32_t count, int mode,
                   const std::uint16_t* changed);
// ReadCurrentValues of one item.
int SyncItemSelection(ControlEvent* event, const ControlItem* item);
// Selects in the item the option whose setting is the one selected in the
// control `control_id` of slot `index`: 1; 0 when there is none.
int SelectOptionMatchingItem(HWND page, ControlEvent* event, const ControlItem* item, PageIndex index,
                             std::int32_t control_id);

}  // namespace vorlui
