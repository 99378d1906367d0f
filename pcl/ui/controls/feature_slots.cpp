// The FeatureTable of a sheet and the accessors of its slots and items.
#include "controls/feature_slots.h"

#include <algorithm>
#include <new>

#include "controls/page_data.h"
#include "pclcommon/defaults/option_lists.h"

namespace vorlui {

// Builds and frees a sheet's table of control slots and looks up slots, items and options in it. A
// lookup by page window goes from the sheet's state to its table, from there to a slot by page
// index, and then to the slot's item array; a missing link ends it with null, 0 or -1. The table
// copies only the slot pointers, so the slots must outlive it, while the value-list cache is its
// own and is freed with it. Item and option accessors work on plain pointers and need no page.
FeatureTable* NewFeatureTable(FeatureSlot* const (&slots)[kSlotCount]) {
  auto* table = new (std::nothrow) FeatureTable{};
  if (!table) return nullptr;
  std::copy(std::begin(slots), std::end(slots), table->slots);
  table->value_lists = ListCreate();
  if (!table->value_lists) {
    delete table;
    return nullptr;
  }
  return table;
}

void FreeFeatureTable(FeatureTable* table) {
  if (!table) return;
  if (table->value_lists) {
    // The loop frees only the payloads: a node must stay alive until its next pointer has been
    // read, so the nodes go afterwards, in ListDestroy.
    for (ItemNode* n = table->value_lists->head; n; n = n->next) {
      auto* entry = static_cast<ValueListCacheEntry*>(n->payload);
      FreeOptionList(entry->list);
      delete entry;
    }
    ListDestroy(&table->value_lists);
  }
  delete table;
}

FeatureSlot* const* GetFeatureSlots(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet && sheet->feature_table ? sheet->feature_table->slots : nullptr;
}

ItemList* GetValueListCache(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet && sheet->feature_table ? sheet->feature_table->value_lists : nullptr;
}

FeatureSlot* GetFeatureSlot(HWND page, PageIndex index) {
  FeatureSlot* const* slots = GetFeatureSlots(page);
  if (!slots || index < 0 || index >= kSlotCount) return nullptr;
  return slots[index];
}

int GetSlotItemsAndCount(HWND page, PageIndex index, const ControlItem** items, std::int32_t* count) {
  const FeatureSlot* slot = GetFeatureSlot(page, index);
  if (!slot || !items || !count) return 0;
  *items = slot->items;
  *count = slot->item_count;
  return 1;
}

const ControlItem* GetSlotItems(HWND page, PageIndex index) {
  const FeatureSlot* slot = GetFeatureSlot(page, index);
  return slot ? slot->items : nullptr;
}

// The -1 tells a missing slot from a slot that has zero items.
std::int32_t GetSlotItemCount(HWND page, PageIndex index) {
  const FeatureSlot* slot = GetFeatureSlot(page, index);
  return slot ? slot->item_count : -1;
}

int GetControlId(const ControlItem* item, std::int32_t* id) {
  if (!item || !id) return 0;
  *id = item->control_id;
  return 1;
}

std::int32_t GetControlOptionCount(const ControlItem* item) { return item ? item->option_count : -1; }

int GetControlType(const ControlItem* item, std::int16_t* type) {
  if (!item || !type) return 0;
  *type = item->control_type;
  return 1;
}

const void* GetControlItemExtra(const ControlItem* item) { return item ? item->extra : nullptr; }

// Only a negative n is refused: the array carries no length, so the caller must keep n below the
// slot's item count.
const ControlItem* GetControlItemAt(const ControlItem* items, std::int32_t n) {
  return items && n >= 0 ? items + n : nullptr;
}

const ControlOption* GetOptionAt(const ControlItem* item, std::int32_t j) {
  if (!item || !item->options || j < 0 || j >= item->option_count) return nullptr;
  return item->options + j;
}

const ControlItem* FindControlItemById(HWND page, PageIndex index, std::int32_t control_id) {
  const ControlItem* items = nullptr;
  std::int32_t count = 0;
  if (!GetSlotItemsAndCount(page, index, &items, &count)) return nullptr;
  for (std::int32_t i = 0; i < count; ++i)
    if (items[i].control_id == control_id) return items + i;
  return nullptr;
}

const ControlItem* FindCompanionItem(const ControlEvent* event, HWND page, const ControlItem* item, std::int16_t type) {
  if (!event || !item) return nullptr;
  const ControlItem* items = nullptr;
  std::int32_t count = 0;
  if (!GetSlotItemsAndCount(page, event->page_index, &items, &count)) return nullptr;
  // Sharing is judged by the address of the option array, not by its contents, so two items with
  // equal copies of the options do not match. The first match in slot order wins.
  for (std::int32_t i = 0; i < count; ++i)
    if (items[i].options == item->options && items[i].control_type == type) return items + i;
  return nullptr;
}

int FindOptionIndex(const ControlItem* item, vorl::DDMID id, std::int32_t* index) {
  // Cleared before the checks, so the caller reads 0 on failure too; only the return value tells
  // that from a match at option 0.
  if (index) *index = 0;
  if (!item || !item->options) return 0;
  for (std::int32_t j = 0; j < item->option_count; ++j) {
    if (item->options[j].id != id) continue;
    if (index) *index = j;
    return 1;
  }
  return 0;
}

}  // namespace vorlui
