// Change results, the growable id lists inside them and the conflict-kind
// priorities.
#include <array>
#include <cstring>

#include "pclcommon/constraints/constraint_resolver.h"

namespace {

// Manages the memory of change results and ranks conflict kinds. Each list in a result starts in
// an array inside the result and moves to a GlobalAlloc block when that is full; the count alone
// tells which one is in use. A result therefore has to be set up by AllocChangeResult, duplicated
// by CopyChangeResult and not byte by byte, and ended by FreeChangeResult. Separately, a table of
// priorities decides which of two kinds survives a merge.
struct KindPriority {
  std::uint16_t kind;
  int priority;
};

// The lookup goes by kind, so the row order has no effect, but a kind may appear only once.
// Priorities stay above the 100 that ConflictKindPriority gives to kind 0.
constexpr std::array<KindPriority, 15> kKindPriorities = {{
    {6, 900}, {1, 800}, {7, 700}, {8, 600}, {15, 590}, {14, 580}, {12, 555}, {10, 550},
    {13, 545}, {11, 540}, {2, 500}, {5, 400}, {3, 300}, {9, 270}, {4, 200},
}};
static_assert(kKindPriorities.size() == 15);

constexpr int kNotInTable = -1;

int TablePriority(std::uint16_t kind) {
  for (const auto& row : kKindPriorities)
    if (row.kind == kind) return row.priority;
  return kNotInTable;
}

bool Contains(const std::uint16_t* list, std::uint16_t count, std::uint16_t id) {
  for (std::uint16_t i = 0; i < count; ++i)
    if (list[i] == id) return true;
  return false;
}

// Copies one list of `source` into the matching list of `target`, which is
// inline and empty.
PclStatus CopyList(const std::uint16_t* from, std::uint16_t from_count, std::uint16_t inline_capacity,
                   std::uint16_t** list, std::uint16_t* count) {
  // Adding id by id gives the target its own block when the list outgrows the inline array, so the
  // two results share no memory.
  for (std::uint16_t i = 0; i < from_count; ++i) {
    const PclStatus s = AddIdToList(from[i], inline_capacity, list, count);
    if (s != kResolveOk) return s;
  }
  return kResolveOk;
}

}  // namespace

// The list pointers point into the block itself, so a result must not be moved to another address.
ChangeResult* AllocChangeResult() {
  auto* result = static_cast<ChangeResult*>(GlobalAlloc(GPTR, sizeof(ChangeResult)));
  if (!result) return nullptr;
  result->first = result->first_inline;
  result->second = result->second_inline;
  result->related = result->related_inline;
  return result;
}

void ClearChangeResult(ChangeResult* result) {
  if (!result) return;
  result->conflict_kind = conflict_kind::kNone;
  result->conflict_bits = 0;
  ReleaseIdList(result->first_inline, kFiredInline, &result->first, &result->first_count);
  ReleaseIdList(result->second_inline, kFiredInline, &result->second, &result->second_count);
  ReleaseIdList(result->related_inline, kRelatedInline, &result->related, &result->related_count);
  std::memset(result->first_inline, 0, sizeof result->first_inline);
  std::memset(result->second_inline, 0, sizeof result->second_inline);
  std::memset(result->related_inline, 0, sizeof result->related_inline);
}

int FreeChangeResult(ChangeResult* result) {
  if (!result) return 0;
  ClearChangeResult(result);
  GlobalFree(result);
  return 1;
}

// The target is cleared first, so it must be a different result from the source. On failure it is
// left empty, not half filled.
PclStatus CopyChangeResult(ChangeResult* target, const ChangeResult* source) {
  if (!target || !source) return kResolveFailed;
  ClearChangeResult(target);
  target->conflict_kind = source->conflict_kind;
  target->conflict_bits = source->conflict_bits;
  PclStatus s = CopyList(source->first, source->first_count, kFiredInline, &target->first, &target->first_count);
  if (s == kResolveOk)
    s = CopyList(source->second, source->second_count, kFiredInline, &target->second, &target->second_count);
  if (s == kResolveOk)
    s = CopyList(source->related, source->related_count, kRelatedInline, &target->related, &target->related_count);
  if (s != kResolveOk) {
    ClearChangeResult(target);
    return kResolveNoMemory;
  }
  return kResolveOk;
}

PclStatus AddIdToList(std::uint16_t id, std::uint16_t inline_capacity, std::uint16_t** list, std::uint16_t* count) {
  if (!list || !count || !*list) return kResolveFailed;
  const std::uint16_t n = *count;
  if (Contains(*list, n, id)) return kResolveOk;
  // Full when the inline array is, and then every five entries beyond it.
  const bool full = n >= inline_capacity && (n - inline_capacity) % 5 == 0;
  // With an inline capacity of 5, the sixth id (n = 5) moves the list to a block of 10 and the
  // eleventh (n = 10) to one of 15. Each list needs the same capacity in every call, or this test
  // misses the end of the block.
  if (full) {
    if (n > 0xFFFF - 5) return kResolveNoMemory;
    auto* grown = static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(n) + 5) * sizeof(std::uint16_t)));
    if (!grown) return kResolveNoMemory;
    if (n > 0) std::memcpy(grown, *list, n * sizeof(std::uint16_t));
    // At exactly the inline capacity the old storage is the array inside the owner, which must not
    // be freed.
    if (n > inline_capacity) GlobalFree(*list);
    *list = grown;
  }
  (*list)[n] = id;
  *count = static_cast<std::uint16_t>(n + 1);
  return kResolveOk;
}

void ReleaseIdList(std::uint16_t* inline_ids, std::uint16_t inline_capacity, std::uint16_t** list,
                   std::uint16_t* count) {
  if (!list || !count) return;
  if (*count > inline_capacity && *list && *list != inline_ids) GlobalFree(*list);
  *list = inline_ids;
  *count = 0;
}

// Works on a fixed array ended by 0, whose capacity includes the terminator: with capacity 4, a
// fourth id is silently dropped.
void AddUniqueToIdList(std::uint16_t id, std::uint16_t* ids, std::uint16_t capacity) {
  if (!ids || capacity < 2) return;
  std::uint16_t n = 0;
  while (n < capacity && ids[n] != 0) {
    if (ids[n] == id) return;
    ++n;
  }
  if (n > capacity - 2) return;
  ids[n] = id;
  ids[n + 1] = 0;
}

PclStatus AddFiredRuleId(int second_pass, ChangeResult* result, std::uint16_t key) {
  if (!result) return kResolveFailed;
  if (second_pass) return AddIdToList(key, kFiredInline, &result->second, &result->second_count);
  return AddIdToList(key, kFiredInline, &result->first, &result->first_count);
}

int ConflictKindPriority(std::uint16_t kind) {
  // No conflict ranks below the listed kinds but above an unlisted one, which gets 0.
  if (kind == 0) return 100;
  const int p = TablePriority(kind);
  return p == kNotInTable ? 0 : p;
}

std::uint16_t MergeConflictKind(std::uint16_t current, std::uint16_t incoming) {
  if (incoming == 0) return current;
  const int p = TablePriority(incoming);
  if (p == kNotInTable) return current;
  // Kind 1 (800) replaces kind 2 (500), while kind 3 (300) does not; on a tie the current kind
  // stays.
  return p > ConflictKindPriority(current) ? incoming : current;
}
