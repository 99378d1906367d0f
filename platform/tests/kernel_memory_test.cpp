// Global memory blocks and private heaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vplat/fault.h"
#include "vplat/windows.h"

namespace {

// Stops at the first byte that is not zero. The caller must own at least n readable bytes.
bool all_zero(const void* p, std::size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  // The count is taken first and compared as a difference, so blocks already alive in the process
  // do not disturb the test.
  const std::size_t before = vplat::live_global_blocks();
  HGLOBAL h = GlobalAlloc(GPTR, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(all_zero(h, 100));
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(vplat::live_global_blocks(), before + 1);
  // A null result means success; on failure the handle itself comes back.
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(vplat::live_global_blocks(), before);
}

TEST(GlobalMemory, MoveableBlocksLockAndUnlock) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a handle, not the address
  EXPECT_TRUE(all_zero(p, 64));
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalLock(h), p);  // lock count 2
  // The count drops from 2 to 1, and TRUE says that the block is still locked.
  EXPECT_TRUE(GlobalUnlock(h));
  // Reaching zero also returns FALSE, just as a failure does, and only the last error tells them
  // apart. The odd value proves that the call really resets it to NO_ERROR.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));  // count reaches 0
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentsAndClearsNewBytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memcpy(GlobalLock(h), "abcdefgh", 8);
  GlobalUnlock(h);
  // The block may move while it is unlocked, so the data pointer has to be fetched again with
  // GlobalLock. Only the bytes after the first 8 are cleared.
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);  // same handle
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(0, std::memcmp(p, "abcdefgh", 8));
  EXPECT_TRUE(all_zero(p + 8, 4096 - 8));
  EXPECT_EQ(GlobalSize(h), 4096u);
  GlobalUnlock(h);
  GlobalFree(h);

  // A fixed block grows only when it may move.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
  // A fixed handle is the address, so no lock is needed to write.
  std::memcpy(f, "12345678", 8);
  EXPECT_EQ(GlobalReAlloc(f, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalSize(f), 8u);  // left as it was
  // On success g takes the place of f, and f must not be used or freed any more.
  HGLOBAL g = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(0, std::memcmp(g, "12345678", 8));
  EXPECT_EQ(GlobalFree(g), nullptr);
}

TEST(GlobalMemory, BadHandlesAreAnsweredNotFollowed) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_EQ(GlobalFree(h), nullptr);
  SetLastError(0);
  // Returning the handle signals the failure.
  EXPECT_EQ(GlobalFree(h), h);  // second free
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int local = 0;
  EXPECT_EQ(GlobalSize(&local), 0u);
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

  // The injected failure lasts until the end of the test, so an ordinary allocation cannot follow
  // it here.
  vplat::ScopedFailure f("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
}

TEST(LocalMemory, SharesTheGlobalRules) {
  HLOCAL h = LocalAlloc(LHND, 10);
  auto* p = static_cast<BYTE*>(LocalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_zero(p, 10));
  // There was just one lock, so this first unlock brings the count to zero and FALSE is the good
  // answer.
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_EQ(LocalSize(h), 10u);
  EXPECT_EQ(LocalFree(h), nullptr);
}

TEST(Heap, MaximumSizeLimitsWhatTheHeapHolds) {
  HANDLE heap = HeapCreate(0, 0x1000, 0x10000);
  ASSERT_NE(heap, nullptr);
  std::vector<void*> blocks;
  // The bound of 100 ends the loop even if the heap ignored its maximum.
  for (int i = 0; i < 100; ++i) {
    void* p = HeapAlloc(heap, 0, 1024);
    if (!p) break;
    blocks.push_back(p);
  }
  // 64 KiB holds fewer than 64 blocks of 1 KiB (each block costs a header),
  // and the heap is not cut short either.
  EXPECT_LT(blocks.size(), 64u);
  EXPECT_GE(blocks.size(), 56u);
  EXPECT_EQ(HeapAlloc(heap, 0, 1024), nullptr);
  ASSERT_TRUE(HeapFree(heap, 0, blocks.back()));
  blocks.pop_back();
  EXPECT_NE(HeapAlloc(heap, 0, 1024), nullptr);  // room again
  // 128 KiB is twice the heap's maximum, so it fails however much is free.
  EXPECT_EQ(HeapAlloc(heap, 0, 0x20000), nullptr);
  // Destroying the heap frees every block still in it.
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Heap, FixedHeapRefusesLargeBlocksGrowableHeapDoesNot) {
  HANDLE fixed = HeapCreate(0, 0, 4 << 20);
  HANDLE growable = HeapCreate(0, 0x2000, 0);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(growable, nullptr);
  // 2 MiB would fit into the 4 MiB maximum, yet a heap with a maximum also limits a single block.
  // The 512 KiB request stays below that limit.
  EXPECT_EQ(HeapAlloc(fixed, 0, 2 << 20), nullptr);  // above the single-block limit
  void* half = HeapAlloc(fixed, 0, 512 << 10);
  EXPECT_NE(half, nullptr);
  // A maximum of 0 makes the heap growable, so 8 MiB is accepted despite the small initial size.
  void* big = HeapAlloc(growable, 0, 8 << 20);
  EXPECT_NE(big, nullptr);
  EXPECT_TRUE(HeapDestroy(fixed));
  EXPECT_TRUE(HeapDestroy(growable));
  EXPECT_EQ(HeapCreate(0, 0x20000, 0x10000), nullptr);  // initial above maximum
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Heap, ZeroMemoryReAllocAndSize) {
  HANDLE heap = HeapCreate(0, 0, 0);
  auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 40));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_zero(p, 40));
  EXPECT_EQ(HeapSize(heap, 0, p), 40u);
  // A pattern other than zero lets the later checks tell kept bytes from cleared ones.
  std::memset(p, 0xAB, 40);
  // Growing past the block's room in place only: refused, block unchanged.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 4000), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, p), 40u);
  // Without the in-place flag the block may move, so from here on q is used instead of p. Byte 39
  // is the last old one, and clearing starts at 40.
  auto* q = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[39], 0xAB);
  EXPECT_TRUE(all_zero(q + 40, 4000 - 40));
  EXPECT_EQ(HeapSize(heap, 0, q), 4000u);
  // Shrinking stays in place.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, q, 100), q);

  int local = 0;
  EXPECT_FALSE(HeapFree(heap, 0, &local));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Failure is -1, because 0 is a valid block size.
  EXPECT_EQ(HeapSize(heap, 0, &local), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_FALSE(HeapFree(heap, 0, q));  // twice
  EXPECT_TRUE(HeapDestroy(heap));

  {
    // Only HeapReAlloc is made to fail. The failed call leaves r allocated, so it still has to be
    // freed.
    vplat::ScopedFailure f("HeapReAlloc", ERROR_NOT_ENOUGH_MEMORY);
    void* r = HeapAlloc(GetProcessHeap(), 0, 8);
    EXPECT_EQ(HeapReAlloc(GetProcessHeap(), 0, r, 16), nullptr);
    HeapFree(GetProcessHeap(), 0, r);
  }
  // The heap of the process itself cannot be destroyed.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

}  // namespace
