// Global and local memory blocks and private heaps.
//
// Every live block is registered, so a handle that is not a live block (a
// double free, a stray pointer) is answered with an error instead of
// corrupting memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

// The stand-in refuses single blocks above this size instead of asking the
// host for them; the drivers never need more.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 32;
// Granularity and per-block overhead charged against a heap's maximum size.
constexpr SIZE_T kGranule = 16;
// Charged on paper only: it is added to a heap's used bytes, never to the size asked of the host.
constexpr SIZE_T kBlockOverhead = 16;
constexpr SIZE_T kPage = 4096;
// The largest single block of a fixed-size heap: slightly less than 1 MiB on
// the 64-bit platform.
constexpr SIZE_T kFixedHeapBlockLimit = 0xFF000;

// Rounds up to a multiple, so 17 by 16 gives 32. The sum wraps for n near the top of SIZE_T, so
// block sizes are tested against kMaxBlock before the result is relied on.
SIZE_T round_up(SIZE_T n, SIZE_T to) { return (n + to - 1) / to * to; }
// A request for zero bytes still gets 16, so it has a real address of its own to be registered
// under.
SIZE_T capacity_for(SIZE_T bytes) { return round_up(bytes == 0 ? 1 : bytes, kGranule); }

// ---------------------------------------------------------------- global blocks

struct GlobalBlock {
  void* data = nullptr;  // null: a discarded moveable block
  SIZE_T size = 0;
  // At least `size` and a multiple of kGranule; a block can grow up to it without changing
  // address.
  SIZE_T capacity = 0;
  bool moveable = false;
  // Counted for moveable blocks only; a nonzero count keeps the block from being discarded.
  unsigned locks = 0;
};

// One mutex guards both maps and the fields of every registered block. Each live block has exactly
// one entry in by_handle; by_data holds only moveable blocks that have memory, so the two must be
// changed together.
struct GlobalTable {
  std::mutex m;
  // Handle -> block. A fixed block's handle is its address; a moveable
  // block's handle is the address of its record.
  std::unordered_map<void*, GlobalBlock*> by_handle;
  // Address -> block, for moveable blocks (GlobalHandle).
  std::unordered_map<void*, GlobalBlock*> by_data;
};

GlobalTable& globals() {
  static GlobalTable t;
  return t;
}

void* allocate(SIZE_T capacity, bool zero) {
  return zero ? std::calloc(1, capacity) : std::malloc(capacity);
}

// The caller must hold t.m, and keep it for as long as it uses the record returned.
GlobalBlock* find_block(GlobalTable& t, void* handle) {
  auto it = t.by_handle.find(handle);
  return it == t.by_handle.end() ? nullptr : it->second;
}

// Serves GlobalAlloc and LocalAlloc. The host allocation is made before the table lock is taken,
// and the block becomes visible to other calls only once it is registered.
HGLOBAL global_alloc(UINT flags, SIZE_T bytes) {
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* b = new GlobalBlock;
  b->moveable = (flags & GMEM_MOVEABLE) != 0;
  b->size = bytes;
  // A moveable block of zero bytes starts out discarded: it has a handle but no memory until a
  // reallocation gives it some. A fixed one needs memory even then, because its address is its
  // handle.
  if (!(b->moveable && bytes == 0)) {
    b->capacity = capacity_for(bytes);
    b->data = allocate(b->capacity, (flags & GMEM_ZEROINIT) != 0);
    if (!b->data) {
      delete b;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  if (b->moveable) {
    t.by_handle[b] = b;
    if (b->data) t.by_data[b->data] = b;
    return b;
  }
  t.by_handle[b->data] = b;
  return b->data;
}

// Returns null on success and the handle itself on failure. The lock count is not looked at.
HGLOBAL global_free(HGLOBAL mem) {
  if (!mem) return nullptr;
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  GlobalBlock* b = find_block(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  // The entries go before the memory does, all under the lock: once freed, the host may give the
  // same address to another thread, whose registration then has to find the key vacant.
  t.by_handle.erase(mem);
  if (b->moveable && b->data) t.by_data.erase(b->data);
  std::free(b->data);
  delete b;
  return nullptr;
}

LPVOID global_lock(HGLOBAL mem) {
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  GlobalBlock* b = find_block(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A fixed block is its own address, so locking it counts nothing and needs no matching unlock.
  if (!b->moveable) return b->data;
  if (!b->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  ++b->locks;
  return b->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE, the second FALSE with NO_ERROR because the count reached zero, and a third FALSE with
// ERROR_NOT_LOCKED.
BOOL global_unlock(HGLOBAL mem) {
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  GlobalBlock* b = find_block(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;  // fixed blocks are never locked
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T global_size(HGLOBAL mem) {
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  GlobalBlock* b = find_block(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The size last asked for, not the rounded capacity; zero without an error set here means a
  // discarded block or one of zero bytes.
  return b->size;
}

HGLOBAL global_handle(LPCVOID address) {
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  void* p = const_cast<void*>(address);
  // A moveable block's handle is also a key of by_handle, but it is the record's address and not
  // the data's, so it does not count as a match here.
  if (GlobalBlock* b = find_block(t, p); b && !b->moveable) return p;
  if (auto it = t.by_data.find(p); it != t.by_data.end()) return it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Tries in turn to discard, to resize in place and to move. Every failure leaves the old block,
// its contents and its handle as they were.
HGLOBAL global_realloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  GlobalBlock* b = find_block(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) return mem;  // attributes only; nothing to change here
  const bool zero = (flags & GMEM_ZEROINIT) != 0;

  // Shrinking a moveable block to nothing discards it: the memory goes but the handle stays live.
  // A locked block is refused, since a caller may still be using its address.
  if (b->moveable && bytes == 0) {
    if (b->locks > 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (b->data) t.by_data.erase(b->data);
    std::free(b->data);
    b->data = nullptr;
    b->size = 0;
    b->capacity = 0;
    return mem;
  }
  if (b->data && bytes <= b->capacity) {  // fits where it is
    // Only the newly exposed bytes are cleared: growing from 10 to 14 bytes within a capacity of
    // 16 clears bytes 10 to 13.
    if (zero && bytes > b->size) std::memset(static_cast<BYTE*>(b->data) + b->size, 0, bytes - b->size);
    b->size = bytes;
    return mem;
  }
  // The block has to move: a fixed block only when the caller allows it, a
  // moveable one only while nobody holds its address.
  const bool may_move = b->moveable ? (b->locks == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE) != 0;
  if (!may_move) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T capacity = capacity_for(bytes);
  // Asked for without zeroing, since the part past the copied bytes is cleared below when that is
  // needed.
  void* fresh = allocate(capacity, false);
  if (!fresh) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T keep = b->data ? (b->size < bytes ? b->size : bytes) : 0;
  if (keep) std::memcpy(fresh, b->data, keep);
  // A discarded block that gets memory again is cleared even without GMEM_ZEROINIT, as it has no
  // old contents. Growing 20 bytes to 50 with the flag copies 20 and clears the other 44 of the
  // new capacity of 64.
  if (zero || !b->data) std::memset(static_cast<BYTE*>(fresh) + keep, 0, capacity - keep);
  if (b->moveable) {
    if (b->data) t.by_data.erase(b->data);
    t.by_data[fresh] = b;
  } else {
    // A fixed block's handle is its address, so moving it changes the handle: the old one is no
    // longer live and the caller must use the one returned.
    t.by_handle.erase(b->data);
    t.by_handle[fresh] = b;
  }
  std::free(b->data);
  b->data = fresh;
  b->size = bytes;
  b->capacity = capacity;
  return b->moveable ? mem : fresh;
}

// ---------------------------------------------------------------- heaps

struct HeapBlock {
  SIZE_T size;
  SIZE_T capacity;
};

// `used` is the sum of cost() over `blocks`, and both change together under `m`. Destroying a heap
// frees the blocks still in it.
struct Heap {
  std::mutex m;
  std::unordered_map<void*, HeapBlock> blocks;
  SIZE_T maximum = 0;  // 0: growable
  SIZE_T used = 0;     // charged bytes, overhead included
  bool process = false;

  ~Heap() {
    for (auto& [p, blk] : blocks) std::free(p);
  }
  SIZE_T cost(SIZE_T capacity) const { return capacity + kBlockOverhead; }
  // Whether a block of `capacity` bytes may be added to the heap now.
  bool fits(SIZE_T bytes, SIZE_T capacity) const {
    // Tested on the raw size first, because `capacity` may have wrapped to a small number for a
    // huge request.
    if (bytes > kMaxBlock) return false;
    if (maximum == 0) return true;
    // For a maximum of 4096, a block of 100 bytes has capacity 112 and costs 128, so 32 of them
    // fill the heap.
    return bytes <= kFixedHeapBlockLimit && used + cost(capacity) <= maximum;
  }
};

// The set of valid heap handles. No function here holds this mutex together with a heap's own.
struct HeapTable {
  std::mutex m;
  std::unordered_set<Heap*> live;
};

HeapTable& heaps() {
  static HeapTable t;
  return t;
}

Heap& process_heap() {
  static Heap* h = [] {
    auto* p = new Heap;  // lives as long as the process
    p->process = true;
    std::lock_guard g(heaps().m);
    heaps().live.insert(p);
    return p;
  }();
  return *h;
}

// The heap behind a handle, or null (ERROR_INVALID_HANDLE).
Heap* lookup_heap(HANDLE handle) {
  // Has to come before the lock below: the first call registers the process heap under that same
  // mutex, which is not recursive.
  process_heap();
  HeapTable& t = heaps();
  std::lock_guard g(t.m);
  auto* h = static_cast<Heap*>(handle);
  // The handle is compared by value and not dereferenced until it is found here, so a stray
  // pointer gives an error.
  if (!t.live.count(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  VPLAT_FAIL_POINT("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return global_alloc(flags, bytes);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
  VPLAT_FAIL_POINT("GlobalFree", ERROR_INVALID_HANDLE, mem);
  return global_free(mem);
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
  VPLAT_FAIL_POINT("GlobalLock", ERROR_INVALID_HANDLE, nullptr);
  return global_lock(mem);
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
  VPLAT_FAIL_POINT("GlobalUnlock", ERROR_NOT_LOCKED, FALSE);
  return global_unlock(mem);
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
  VPLAT_FAIL_POINT("GlobalSize", ERROR_INVALID_HANDLE, 0);
  return global_size(mem);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address) {
  VPLAT_FAIL_POINT("GlobalHandle", ERROR_INVALID_HANDLE, nullptr);
  return global_handle(address);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  VPLAT_FAIL_POINT("GlobalReAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return global_realloc(mem, bytes, flags);
}

// The Local functions share the Global ones' table and code, so a block made by either family can
// be used and freed through the other.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  VPLAT_FAIL_POINT("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return global_alloc(flags, bytes);
}

HLOCAL WINAPI LocalFree(HLOCAL mem) {
  VPLAT_FAIL_POINT("LocalFree", ERROR_INVALID_HANDLE, mem);
  return global_free(mem);
}

LPVOID WINAPI LocalLock(HLOCAL mem) {
  VPLAT_FAIL_POINT("LocalLock", ERROR_INVALID_HANDLE, nullptr);
  return global_lock(mem);
}

BOOL WINAPI LocalUnlock(HLOCAL mem) {
  VPLAT_FAIL_POINT("LocalUnlock", ERROR_NOT_LOCKED, FALSE);
  return global_unlock(mem);
}

SIZE_T WINAPI LocalSize(HLOCAL mem) {
  VPLAT_FAIL_POINT("LocalSize", ERROR_INVALID_HANDLE, 0);
  return global_size(mem);
}

HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
  VPLAT_FAIL_POINT("LocalReAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return global_realloc(mem, bytes, flags);
}

HANDLE WINAPI HeapCreate(DWORD, SIZE_T initial_size, SIZE_T maximum_size) {
  VPLAT_FAIL_POINT("HeapCreate", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // Compared before rounding: an initial size of 6000 with a maximum of 5000 is refused, though
  // the maximum would become 8192. The initial size has no other use; nothing is reserved for it.
  if (maximum_size != 0 && initial_size > maximum_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new Heap;
  h->maximum = maximum_size == 0 ? 0 : round_up(maximum_size, kPage);
  HeapTable& t = heaps();
  std::lock_guard g(t.m);
  t.live.insert(h);
  return h;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
  VPLAT_FAIL_POINT("HeapDestroy", ERROR_INVALID_HANDLE, FALSE);
  Heap* h = lookup_heap(heap);
  if (!h) return FALSE;
  if (h->process) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    // Unregistered first, so that later lookups of the handle fail; the inner scope releases the
    // table lock before the heap frees its blocks.
    std::lock_guard g(heaps().m);
    heaps().live.erase(h);
  }
  delete h;
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  VPLAT_FAIL_POINT("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Heap* h = lookup_heap(heap);
  if (!h) return nullptr;
  std::lock_guard g(h->m);
  const SIZE_T capacity = capacity_for(bytes);
  if (!h->fits(bytes, capacity)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = allocate(capacity, (flags & HEAP_ZERO_MEMORY) != 0);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The requested size is kept for HeapSize, and the capacity so that freeing takes off exactly
  // what is charged here.
  h->blocks[p] = HeapBlock{bytes, capacity};
  h->used += h->cost(capacity);
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  VPLAT_FAIL_POINT("HeapReAlloc", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Heap* h = lookup_heap(heap);
  if (!h) return nullptr;
  std::lock_guard g(h->m);
  auto it = h->blocks.find(mem);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HeapBlock& blk = it->second;
  const bool zero = (flags & HEAP_ZERO_MEMORY) != 0;
  // Resizing within the capacity leaves `used` alone, since the charge follows the capacity; a
  // block that shrinks keeps its full charge.
  if (bytes <= blk.capacity && (h->maximum == 0 || bytes <= kFixedHeapBlockLimit)) {
    if (zero && bytes > blk.size) std::memset(static_cast<BYTE*>(mem) + blk.size, 0, bytes - blk.size);
    blk.size = bytes;
    return mem;
  }
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T capacity = capacity_for(bytes);
  // The old block is still charged while the new one is made, as when the
  // platform has to copy.
  if (!h->fits(bytes, capacity)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* fresh = allocate(capacity, false);
  if (!fresh) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The whole old block fits, because a block is moved only when the new size exceeds its old
  // capacity.
  std::memcpy(fresh, mem, blk.size);
  if (zero) std::memset(static_cast<BYTE*>(fresh) + blk.size, 0, capacity - blk.size);
  // `blk` refers into the map, so its capacity is read before the entry is erased.
  h->used -= h->cost(blk.capacity);
  h->used += h->cost(capacity);
  std::free(mem);
  // Erased before the new entry is added, since an insertion may rehash the map and invalidate
  // `it`.
  h->blocks.erase(it);
  h->blocks[fresh] = HeapBlock{bytes, capacity};
  return fresh;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID mem) {
  VPLAT_FAIL_POINT("HeapFree", ERROR_INVALID_HANDLE, FALSE);
  Heap* h = lookup_heap(heap);
  if (!h) return FALSE;
  // Freeing null succeeds, but only on a valid heap.
  if (!mem) return TRUE;
  std::lock_guard g(h->m);
  auto it = h->blocks.find(mem);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h->used -= h->cost(it->second.capacity);
  std::free(mem);
  h->blocks.erase(it);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
  // Failure is the all-ones value, because zero is a valid block size.
  VPLAT_FAIL_POINT("HeapSize", ERROR_INVALID_HANDLE, static_cast<SIZE_T>(-1));
  Heap* h = lookup_heap(heap);
  if (!h) return static_cast<SIZE_T>(-1);
  std::lock_guard g(h->m);
  auto it = h->blocks.find(const_cast<void*>(mem));
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second.size;
}

HANDLE WINAPI GetProcessHeap() {
  VPLAT_FAIL_POINT("GetProcessHeap", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return &process_heap();
}

// Only a null address with a nonzero length counts as bad; the memory itself is not probed.
BOOL WINAPI IsBadWritePtr(LPVOID address, UINT_PTR bytes) { return (!address && bytes != 0) ? TRUE : FALSE; }

}  // extern "C"

namespace vplat {

std::size_t live_global_blocks() {
  GlobalTable& t = globals();
  std::lock_guard g(t.m);
  // Counts by handle, which takes in fixed, discarded and Local blocks; blocks of heaps are not
  // included.
  return t.by_handle.size();
}

}  // namespace vplat
