// The module's allocator: every block the PostScript modules allocate for
// themselves comes from here, by default from the module's private heap, and
// carries a MemBlockHeader in front of the caller's area. A block goes back
// only through FreeMemory, which refuses (logs, frees nothing) an address
// that is not a live block of this allocator: a second free of the same
// block, an address from elsewhere, a block whose header was overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "vplat/windows.h"

namespace pscommon {

// "DpVK" in memory order.
inline constexpr std::uint32_t kMemBlockTag = 0x4B567044;

// The header in front of every block, laid out for this 64-bit build in the
// order tag, heap, size, caller's area; the block is sizeof(MemBlockHeader)
// bytes longer than asked.
struct MemBlockHeader {
  std::uint32_t tag;
  HANDLE heap;         // the heap the block came from
  std::uint32_t size;  // bytes asked by the caller
  void* user;          // the caller's area: the header's own address plus its size
};
static_assert(offsetof(MemBlockHeader, tag) == 0);
static_assert(offsetof(MemBlockHeader, heap) == 8);
static_assert(offsetof(MemBlockHeader, size) == 16);
static_assert(offsetof(MemBlockHeader, user) == 24);
static_assert(sizeof(MemBlockHeader) == 32);

// A block of `size` bytes (zero-filled when asked) from `heap`, the module's
// heap when null; its header, or null when the heap cannot give it.
MemBlockHeader* AllocTaggedBlock(HANDLE heap, DWORD size, bool zero);
// A block, not zero-filled, from `heap` (null: the module's); its address in
// *out. False without logging for a null `out` or a size of 0; a failed
// allocation is logged (NOTICE).
[[nodiscard]] bool AllocMemoryFromHeap(HANDLE heap, void** out, DWORD size);
// A zero-filled block from the module's heap, likewise.
[[nodiscard]] bool AllocZeroedMemory(void** out, DWORD size);
// A block, not zero-filled, from the module's heap; null when there is none.
void* AllocMemory(DWORD size);
// Resizes a block of this allocator in place of the caller's pointer (to
// its caller's area): in place only unless `may_move`, where a heap that
// cannot grow it gets a new block with the bytes copied. False, the block
// as it was, for anything that is not a live block or when memory is short.
[[nodiscard]] bool ReAllocMemory(void** user, DWORD size, bool may_move);
// Gives a block back to its heap; null is ignored, anything that is not a
// live block is logged (INFO) and left alone.
void FreeMemory(void* address);
// The owner of a block of this allocator.
struct FreeMemoryDeleter {
  void operator()(void* address) const { FreeMemory(address); }
};
template <typename T>
using UniqueBlock = std::unique_ptr<T, FreeMemoryDeleter>;

// An object made on the module's heap: destroyed and given back when its
// owner goes.
struct DestroyOnModuleHeap {
  template <typename T>
  void operator()(T* object) const {
    if (!object) return;
    object->~T();
    FreeMemory(object);
  }
};
template <typename T>
using ModuleObject = std::unique_ptr<T, DestroyOnModuleHeap>;

// Makes a T on the module's heap; empty when the heap cannot give it.
template <typename T, typename... Args>
ModuleObject<T> MakeModuleObject(Args&&... args) {
  void* block = AllocMemory(static_cast<DWORD>(sizeof(T)));
  if (!block) return ModuleObject<T>();
  return ModuleObject<T>(new (block) T(std::forward<Args>(args)...));
}

// True for the header of a live block of this allocator whose tag and
// caller's address are intact.
bool IsValidMemBlock(const MemBlockHeader* header);

}  // namespace pscommon
