// The tagged allocator: the header in front of every block, zero-filled and
// plain blocks, blocks of another heap, and misuse refused without a crash
// (a second free, addresses that never came from it, a damaged header).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ps_fixture.h"
#include "pscommon/module/memory.h"
#include "vplat/fault.h"

namespace {

using pscommon::MemBlockHeader;

class MemoryTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { StartLogging(1); }

  // How many lines of the log hold `text`.
  static int LogLinesWith(const std::string& text) {
    const std::string log = ReadLog();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(MemoryTest, EveryBlockCarriesItsHeader) {
  void* block = pscommon::AllocMemory(40);
  ASSERT_NE(block, nullptr);
  const auto* header = reinterpret_cast<const MemBlockHeader*>(static_cast<std::uint8_t*>(block) - 32);
  std::uint8_t tag[4];
  std::memcpy(tag, header, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tag), 4), "DpVK");
  EXPECT_EQ(header->size, 40u);
  EXPECT_EQ(header->user, block);
  EXPECT_NE(header->heap, nullptr);
  EXPECT_TRUE(pscommon::IsValidMemBlock(header));
  pscommon::FreeMemory(block);
  EXPECT_FALSE(pscommon::IsValidMemBlock(header));
}

TEST_F(MemoryTest, ZeroedBlocksAreZeroAndEmptyRequestsAreRefusedUnlogged) {
  // A block handed back and asked again may come back with its old bytes;
  // the zeroed one never does.
  void* first = pscommon::AllocMemory(256);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xAB, 256);
  pscommon::FreeMemory(first);
  void* zeroed = nullptr;
  ASSERT_TRUE(pscommon::AllocZeroedMemory(&zeroed, 256));
  const auto* bytes = static_cast<const std::uint8_t*>(zeroed);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
  pscommon::FreeMemory(zeroed);

  void* out = reinterpret_cast<void*>(1);
  EXPECT_FALSE(pscommon::AllocZeroedMemory(&out, 0));
  EXPECT_FALSE(pscommon::AllocZeroedMemory(nullptr, 16));
  EXPECT_FALSE(pscommon::AllocMemoryFromHeap(nullptr, &out, 0));
  EXPECT_EQ(out, reinterpret_cast<void*>(1));
  EXPECT_EQ(ReadLog(), "");
}

TEST_F(MemoryTest, FailedAllocationsAreLoggedAsNotices) {
  vplat::ScopedFailure no_memory("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY);
  void* out = nullptr;
  EXPECT_FALSE(pscommon::AllocZeroedMemory(&out, 300));
  EXPECT_FALSE(pscommon::AllocMemoryFromHeap(nullptr, &out, 500));
  EXPECT_EQ(pscommon::AllocMemory(16), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LogLinesWith("KVPS[NOTICE]: "), 2);
  EXPECT_EQ(LogLinesWith("Memory: dwSize(300).\r\n"), 1);
  EXPECT_EQ(LogLinesWith("Memory: hHeap(00000000), dwSize(500).\r\n"), 1);
}

TEST_F(MemoryTest, BlocksOfAnotherHeapGoBackToIt) {
  const HANDLE other = HeapCreate(0, 0x1000, 0);
  ASSERT_NE(other, nullptr);
  void* block = nullptr;
  ASSERT_TRUE(pscommon::AllocMemoryFromHeap(other, &block, 24));
  const auto* header = reinterpret_cast<const MemBlockHeader*>(block) - 1;
  EXPECT_EQ(header->heap, other);
  EXPECT_NE(HeapSize(other, 0, header), static_cast<SIZE_T>(-1));
  pscommon::FreeMemory(block);
  EXPECT_EQ(HeapSize(other, 0, header), static_cast<SIZE_T>(-1));
  HeapDestroy(other);
}

// Each misuse is logged once, frees nothing and reads no memory that is not
// a live block: the sanitizer build would report any read.
TEST_F(MemoryTest, MisuseIsRefusedNotACrash) {
  void* kept = pscommon::AllocMemory(32);
  ASSERT_NE(kept, nullptr);

  void* twice = pscommon::AllocMemory(32);
  ASSERT_NE(twice, nullptr);
  pscommon::FreeMemory(twice);
  pscommon::FreeMemory(twice);  // a second free

  std::uint8_t on_stack[64] = {};
  pscommon::FreeMemory(on_stack + 32);  // never allocated, with readable bytes before it
  pscommon::FreeMemory(on_stack);       // nothing readable before it

  void* from_c = std::malloc(64);
  pscommon::FreeMemory(from_c);  // a block of the C run time
  std::free(from_c);

  const HANDLE other = HeapCreate(0, 0x1000, 0);
  void* raw = HeapAlloc(other, 0, 64);
  pscommon::FreeMemory(static_cast<std::uint8_t*>(raw) + 32);  // inside a block of another heap
  EXPECT_TRUE(HeapFree(other, 0, raw));
  HeapDestroy(other);

  pscommon::FreeMemory(static_cast<std::uint8_t*>(kept) + 8);  // inside one of ours
  pscommon::FreeMemory(reinterpret_cast<void*>(8));            // an address near null

  // A block whose header was overwritten stays where it is.
  auto* damaged = static_cast<std::uint8_t*>(pscommon::AllocMemory(16));
  ASSERT_NE(damaged, nullptr);
  std::memset(damaged - 32, 0x55, 4);
  pscommon::FreeMemory(damaged);
  EXPECT_FALSE(pscommon::IsValidMemBlock(reinterpret_cast<MemBlockHeader*>(damaged - 32)));

  EXPECT_EQ(LogLinesWith("KVPS[INFO]: "), 8);
  EXPECT_EQ(LogLinesWith("Memory: Invalid MemBlock, addr = "), 8);
  // The block that was never misused is intact and frees normally.
  EXPECT_TRUE(pscommon::IsValidMemBlock(reinterpret_cast<MemBlockHeader*>(kept) - 1));
  pscommon::FreeMemory(kept);
  pscommon::FreeMemory(nullptr);
  EXPECT_EQ(LogLinesWith("Invalid MemBlock"), 8);
}

}  // namespace
