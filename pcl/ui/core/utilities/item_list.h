// ItemList: vorlui's keyed singly linked list. Nodes are pushed at the head;
// an insertion index counts from the oldest node (0) to the newest (count -
// 1). A search matches a key and a sub-key, where the sub-key 0xFFFF matches
// any. The list never frees the payloads it holds.
#pragma once

#include <cstdint>

namespace vorlui {

inline constexpr std::uint64_t kAnySubKey = 0xFFFF;

struct ItemNode {
  std::uint64_t key = 0;
  std::uint64_t sub_key = 0;
  ItemNode* next = nullptr;
  void* payload = nullptr;
};

struct ItemList {
  std::int32_t count = 0;
  ItemNode* head = nullptr;
};

// A new empty list, or null.
[[nodiscard]] ItemList* ListCreate();
// Pushes a node at the head: 1; 0 for a null list or payload, or no memory.
[[nodiscard]] int ListAdd(ItemList* list, std::uint64_t key, std::uint64_t sub_key, void* payload);
// The first node from the head with the key and a matching sub-key, and the
// node before it (null for the head); null when none.
[[nodiscard]] ItemNode* ListFind(ItemList* list, std::uint64_t key, std::uint64_t sub_key, ItemNode** previous);
// The payload of that node, or null.
[[nodiscard]] void* ListFindPayload(ItemList* list, std::uint64_t key, std::uint64_t sub_key);
// Unlinks and frees that node: 1; 0 when absent.
[[nodiscard]] int ListRemove(ItemList* list, std::uint64_t key, std::uint64_t sub_key);
// Frees every node and the list, and clears the pointer: 1 (also for none).
int ListDestroy(ItemList** list);
// The count, or -1 for a null list.
[[nodiscard]] std::int32_t ListCount(const ItemList* list);
// The payload of the head (ListFirst) or of `node` (ListNext), and the node
// after it in *next; null at the end.
[[nodiscard]] void* ListFirst(const ItemList* list, ItemNode** next);
void* ListNext(const ItemNode* node, ItemNode** next);
// The payload at an insertion index; null for an index of count or more.
[[nodiscard]] void* ListGetAt(const ItemList* list, std::int32_t index);
// Unlinks and frees the node at an insertion index: 1; 0 when there is none.
[[nodiscard]] int ListRemoveAt(ItemList* list, std::int32_t index);
// A new node that takes the insertion index `index` (older nodes keep theirs,
// newer ones move up by one): 1; 0 for an index not below the count, a null
// payload or no memory.
[[nodiscard]] int ListInsertAt(ItemList* list, std::int32_t index, std::uint64_t key, std::uint64_t sub_key,
                               void* payload);

}  // namespace vorlui
