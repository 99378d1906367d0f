// The control tables of a sheet: the FeatureTable's slot index by page index,
// its value-list cache, and the accessors of slots, items and options.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// A FeatureTable whose slot index holds `slots` (page index 0-49) and an
// empty value-list cache; null when it cannot be made.
FeatureTable* NewFeatureTable(FeatureSlot* const (&slots)[kSlotCount]);
// Frees the slot index (not the static slots), each cached value list with
// its node, and the cache.
void FreeFeatureTable(FeatureTable* table);

// The slot index and the value-list cache of the sheet of a page window.
FeatureSlot* const* GetFeatureSlots(HWND page);
ItemList* GetValueListCache(HWND page);

// The slot of a page index of the window's sheet; null above 49 or without one.
FeatureSlot* GetFeatureSlot(HWND page, PageIndex index);
// 1 with the items and their count; 0 when none or an output is null.
int GetSlotItemsAndCount(HWND page, PageIndex index, const ControlItem** items, std::int32_t* count);
const ControlItem* GetSlotItems(HWND page, PageIndex index);
// -1 when none or out of 0-49.
std::int32_t GetSlotItemCount(HWND page, PageIndex index);

// Fields of an item: 0 (nothing written) for a null item or output.
int GetControlId(const ControlItem* item, std::int32_t* id);
// -1 for a null item.
std::int32_t GetControlOptionCount(const ControlItem* item);
int GetControlType(const ControlItem* item, std::int16_t* type);
const void* GetControlItemExtra(const ControlItem* item);
const ControlItem* GetControlItemAt(const ControlItem* items, std::int32_t n);
// Null outside 0 to count - 1.
const ControlOption* GetOptionAt(const ControlItem* item, std::int32_t j);

// The item of a slot with that control id, or null.
const ControlItem* FindControlItemById(HWND page, PageIndex index, std::int32_t control_id);
// In the event's slot, the item whose options are the same array as the
// item's and whose type is `type` (an up-down control finds its edit box).
const ControlItem* FindCompanionItem(const ControlEvent* event, HWND page, const ControlItem* item, std::int16_t type);
// 1 and the index of the option of that setting; 0 and index 0 when absent.
int FindOptionIndex(const ControlItem* item, vorl::DDMID id, std::int32_t* index);

}  // namespace vorlui
