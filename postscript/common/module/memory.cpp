// The tagged allocator over the module's private heap. Every live block is
// also recorded here, so that a free is checked against the record before
// its header is read: a second free, or an address that never came from
// here, is refused without touching memory that is not ours.
#include "pscommon/module/memory.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "module/module_state.h"
#include "pscommon/log/log.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "Memory";

// The lock guards the map. Keys are addresses held as numbers, so a lookup does not read the
// memory they point to.
struct LiveBlocks {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, HANDLE> heap_of;  // header address -> heap
};

// Built on first use, so an allocation made during static start-up finds it ready.
LiveBlocks& Live() {
  static LiveBlocks live;
  return live;
}

unsigned long long AsNumber(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// Drops the records of a heap without freeing its blocks. A later FreeMemory on one of them is
// refused before its header is read, which matters once the heap is gone.
void ForgetBlocksOf(HANDLE heap) {
  LiveBlocks& live = Live();
  std::lock_guard hold(live.lock);
  std::erase_if(live.heap_of, [heap](const auto& entry) { return entry.second == heap; });
}

// A null heap means the module's own. The returned header stands directly before the caller's
// bytes, and its size field counts those bytes without the header.
MemBlockHeader* AllocTaggedBlock(HANDLE heap, DWORD size, bool zero) {
  if (!heap) heap = State().heap.get();
  if (!heap) return nullptr;
  // The size is widened before the header is added, so that in a 64-bit build a size near the
  // DWORD limit does not wrap to a tiny block.
  void* block = HeapAlloc(heap, zero ? HEAP_ZERO_MEMORY : 0, static_cast<SIZE_T>(size) + sizeof(MemBlockHeader));
  if (!block) return nullptr;
  auto* header = static_cast<MemBlockHeader*>(block);
  header->tag = kMemBlockTag;
  header->heap = heap;
  header->size = size;
  header->user = header + 1;
  LiveBlocks& live = Live();
  std::lock_guard hold(live.lock);
  live.heap_of[reinterpret_cast<std::uintptr_t>(header)] = heap;
  return header;
}

// On failure the caller's pointer is left untouched, so it must not be read after a false return.
// The bytes of a new block are not cleared.
bool AllocMemoryFromHeap(HANDLE heap, void** out, DWORD size) {
  if (!out || size == 0) return false;
  MemBlockHeader* header = AllocTaggedBlock(heap, size, false);
  if (!header) {
    PS_LOG(Notice, kContext, "hHeap(%08llx), dwSize(%u).\n", AsNumber(heap), size);
    return false;
  }
  *out = header->user;
  return true;
}

bool AllocZeroedMemory(void** out, DWORD size) {
  if (!out || size == 0) return false;
  MemBlockHeader* header = AllocTaggedBlock(nullptr, size, true);
  if (!header) {
    PS_LOG(Notice, kContext, "dwSize(%u).\n", size);
    return false;
  }
  *out = header->user;
  return true;
}

// Unlike the two functions above, a size of 0 is taken here and yields a block with no usable
// bytes. The result must go back through FreeMemory, as the heap knows the block by its header's
// address.
void* AllocMemory(DWORD size) {
  MemBlockHeader* header = AllocTaggedBlock(nullptr, size, false);
  return header ? header->user : nullptr;
}

// Takes the lock itself, so it must not be called with the lock held.
bool IsValidMemBlock(const MemBlockHeader* header) {
  if (!header) return false;
  LiveBlocks& live = Live();
  std::lock_guard hold(live.lock);
  const auto found = live.heap_of.find(reinterpret_cast<std::uintptr_t>(header));
  // The record is tested first, so the header is read only at an address known to be live.
  return found != live.heap_of.end() && header->tag == kMemBlockTag && header->user == header + 1 &&
         header->heap == found->second;
}

void FreeMemory(void* address) {
  if (!address) return;
  // Only an address; it is read as a header once it is known to be one.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address) - sizeof(MemBlockHeader);
  HANDLE heap = nullptr;
  {
    // Checking and erasing happen under one lock, so of two threads freeing the same address one
    // finds the record and the other is refused. The lock is released before logging and HeapFree.
    LiveBlocks& live = Live();
    std::lock_guard hold(live.lock);
    const auto found = live.heap_of.find(at);
    if (found != live.heap_of.end()) {
      auto* header = reinterpret_cast<MemBlockHeader*>(at);
      // A header that disagrees with its record leaves the block recorded and unfreed.
      if (header->tag == kMemBlockTag && header->user == address && header->heap == found->second) {
        heap = found->second;
        header->tag = 0;
        live.heap_of.erase(found);
      }
    }
  }
  if (!heap) {
    PS_LOG(Info, kContext, "Invalid MemBlock, addr = %08llx.\n", static_cast<unsigned long long>(at));
    return;
  }
  HeapFree(heap, 0, reinterpret_cast<void*>(at));
}

// The caller's pointer changes only on success; after a failure the old block stays valid and
// recorded. Without may_move the block is resized in place or not at all. Bytes gained by growing
// are not cleared.
bool ReAllocMemory(void** user, DWORD size, bool may_move) {
  if (!user || !*user || size == 0) return false;
  auto* old_header = reinterpret_cast<MemBlockHeader*>(static_cast<std::uint8_t*>(*user) - sizeof(MemBlockHeader));
  // This check must stand before the lock below, because it takes the same one.
  if (!IsValidMemBlock(old_header)) return false;
  const HANDLE heap = old_header->heap;
  const DWORD old_size = old_header->size;
  LiveBlocks& live = Live();
  std::lock_guard hold(live.lock);
  // A move frees the old address, so its record goes first. The lock is held until a record is
  // back, so no other thread sees the gap.
  live.heap_of.erase(reinterpret_cast<std::uintptr_t>(old_header));
  auto* header = static_cast<MemBlockHeader*>(HeapReAlloc(heap, may_move ? 0 : HEAP_REALLOC_IN_PLACE_ONLY, old_header,
                                                          static_cast<SIZE_T>(size) + sizeof(MemBlockHeader)));
  PS_LOG(Info, kContext, "reallocMemBlock: pOld = 0x%08llx pNew = 0x%08llx dwSize = 0x%08x", AsNumber(old_header),
         AsNumber(header), size);
  if (!header && may_move) {
    // Some heaps refuse to grow a block: a new one takes the bytes.
    header = static_cast<MemBlockHeader*>(HeapAlloc(heap, 0, static_cast<SIZE_T>(size) + sizeof(MemBlockHeader)));
    if (header) {
      // Only the bytes both blocks have are copied: growing from 100 to 300 copies 100, shrinking
      // from 300 to 100 also copies 100.
      std::memcpy(header + 1, old_header + 1, std::min(old_size, size));
      old_header->tag = 0;
      HeapFree(heap, 0, old_header);
    }
  }
  if (!header) {
    // The old block was not freed, so its record is put back and the caller can still use and free
    // it.
    live.heap_of[reinterpret_cast<std::uintptr_t>(old_header)] = heap;
    PS_LOG(Notice, kContext, "dwSize(%u).\n", size);
    return false;
  }
  // After a move the copied header still points at the old user address, and after the fallback
  // the new header is unset, so every field is written again.
  header->tag = kMemBlockTag;
  header->heap = heap;
  header->size = size;
  header->user = header + 1;
  live.heap_of[reinterpret_cast<std::uintptr_t>(header)] = heap;
  *user = header->user;
  return true;
}

}  // namespace pscommon
