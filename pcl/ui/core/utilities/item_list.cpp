/*
 * A singly linked list of payload pointers found by a key and sub-key. New nodes go in at the
 * head, while indexes count from the tail, so index 0 is the oldest entry and the walk with
 * ListFirst and ListNext runs from the highest index down. The list owns its nodes but not the
 * payloads, which are never freed here. Index lookups rely on count matching the chain, so each
 * insertion and removal must update both.
 */
#include "core/utilities/item_list.h"

#include <new>

namespace vorlui {
namespace {

// The wildcard applies to the sub-key only; the key must always be equal.
bool Matches(const ItemNode* n, std::uint64_t key, std::uint64_t sub_key) {
  return n->key == key && (sub_key == kAnySubKey || n->sub_key == sub_key);
}

// The node at an insertion index, and the node before it in list order (the
// one nearer the head); null for an index out of range.
ItemNode* NodeAt(const ItemList* list, std::int32_t index, ItemNode** previous) {
  if (previous) *previous = nullptr;
  if (!list || index < 0 || index >= list->count) return nullptr;
  ItemNode* before = nullptr;
  ItemNode* n = list->head;
  // Turns the index into steps from the head: with 3 entries, index 2 takes none and index 0 takes
  // two.
  for (std::int32_t steps = list->count - 1 - index; n && steps > 0; --steps) {
    before = n;
    n = n->next;
  }
  if (previous) *previous = before;
  return n;
}

// The previous node must be the direct neighbour on the head side, or null when the node is the
// head; otherwise the chain breaks.
void Unlink(ItemList* list, ItemNode* node, ItemNode* previous) {
  (previous ? previous->next : list->head) = node->next;
  delete node;
  --list->count;
}

}  // namespace

ItemList* ListCreate() { return new (std::nothrow) ItemList; }

// Duplicate keys are accepted. Searches start at the head, so the newest entry hides older ones
// until it is removed. Null payloads are refused, which lets a null from the lookups mean "no
// entry".
int ListAdd(ItemList* list, std::uint64_t key, std::uint64_t sub_key, void* payload) {
  if (!list || !payload) return 0;
  auto* node = new (std::nothrow) ItemNode{key, sub_key, list->head, payload};
  if (!node) return 0;
  list->head = node;
  ++list->count;
  return 1;
}

ItemNode* ListFind(ItemList* list, std::uint64_t key, std::uint64_t sub_key, ItemNode** previous) {
  ItemNode* before = nullptr;
  for (ItemNode* n = list ? list->head : nullptr; n; before = n, n = n->next)
    if (Matches(n, key, sub_key)) {
      if (previous) *previous = before;
      return n;
    }
  if (previous) *previous = nullptr;
  return nullptr;
}

void* ListFindPayload(ItemList* list, std::uint64_t key, std::uint64_t sub_key) {
  const ItemNode* n = ListFind(list, key, sub_key, nullptr);
  return n ? n->payload : nullptr;
}

int ListRemove(ItemList* list, std::uint64_t key, std::uint64_t sub_key) {
  ItemNode* previous = nullptr;
  ItemNode* n = ListFind(list, key, sub_key, &previous);
  if (!n) return 0;
  Unlink(list, n, previous);
  return 1;
}

int ListDestroy(ItemList** list) {
  if (!list || !*list) return 1;
  for (ItemNode* n = (*list)->head; n;) {
    // The link must be read before its node is deleted.
    ItemNode* next = n->next;
    delete n;
    n = next;
  }
  delete *list;
  *list = nullptr;
  return 1;
}

// A null list gives -1, which tells it apart from an empty one.
std::int32_t ListCount(const ItemList* list) { return list ? list->count : -1; }

// The following node is handed out along with the payload, so the entry just returned may be
// removed before the walk goes on.
void* ListFirst(const ItemList* list, ItemNode** next) {
  const ItemNode* head = list ? list->head : nullptr;
  if (next) *next = head ? head->next : nullptr;
  return head ? head->payload : nullptr;
}

void* ListNext(const ItemNode* node, ItemNode** next) {
  if (next) *next = node ? node->next : nullptr;
  return node ? node->payload : nullptr;
}

void* ListGetAt(const ItemList* list, std::int32_t index) {
  const ItemNode* n = NodeAt(list, index, nullptr);
  return n ? n->payload : nullptr;
}

int ListRemoveAt(ItemList* list, std::int32_t index) {
  ItemNode* previous = nullptr;
  ItemNode* n = NodeAt(list, index, &previous);
  if (!n) return 0;
  Unlink(list, n, previous);
  return 1;
}

// The index must already hold an entry, so this can neither append at the end nor fill an empty
// list. With A, B, C at 0 to 2, inserting X at 1 gives A, X, B, C.
int ListInsertAt(ItemList* list, std::int32_t index, std::uint64_t key, std::uint64_t sub_key, void* payload) {
  ItemNode* at = NodeAt(list, index, nullptr);
  if (!at || !payload) return 0;
  // The node now at the index moves up by one: the new node follows it.
  auto* node = new (std::nothrow) ItemNode{key, sub_key, at->next, payload};
  if (!node) return 0;
  at->next = node;
  ++list->count;
  return 1;
}

}  // namespace vorlui
