// Settings records as units, and the walk of the setting type table's
// directory that the favourites export uses.
#include <gtest/gtest.h>

#include <cstring>

#include "pclcommon/settings/settings_records.h"
#include "temp_machine.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

// Only the exact value 1 selects the DEVMODE size; 0, 2 and -1 give the whole block, which is the
// 1532-byte DEVMODE plus its extension: 1532 + 3836 = 5368.
TEST(SettingsRecords, KindOneIsTheDevmodeAnyOtherTheWholeBlock) {
  EXPECT_EQ(GetSettingsBlockSize(1), 1532u);
  EXPECT_EQ(GetSettingsBlockSize(0), 5368u);
  EXPECT_EQ(GetSettingsBlockSize(2), 5368u);
  EXPECT_EQ(GetSettingsBlockSize(-1), 5368u);
}

TEST(SettingsRecords, BlocksAreZeroedGlobalMemoryOfTheirSize) {
  vplat::testing::TempMachine machine;
  // Counted before either allocation, so the final comparison shows that both ways of freeing give
  // their block back.
  const std::size_t before = vplat::live_global_blocks();
  void* block = AllocSettingsBlock(0);
  void* devmode = AllocSettingsBlock(1);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(devmode, nullptr);
  EXPECT_EQ(GlobalSize(block), 5368u);
  EXPECT_EQ(GlobalSize(devmode), 1532u);
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < 5368; ++i) ASSERT_EQ(bytes[i], 0) << i;

  // Kind 1 must limit the copy and the clearing to bytes 0 to 1531. The copy's target is only 1532
  // bytes long, so copying the whole block would run past its end.
  std::memset(block, 0x5A, 5368);
  CopySettingsBlock(devmode, block, 1);
  EXPECT_EQ(static_cast<std::uint8_t*>(devmode)[1531], 0x5A);
  ZeroSettingsBlock(block, 1);
  EXPECT_EQ(bytes[1531], 0);
  EXPECT_EQ(bytes[1532], 0x5A);  // the extension stays

  FreeSettingsBlock(block);
  FreeMemoryIfSet(devmode);
  FreeMemoryIfSet(nullptr);
  EXPECT_EQ(vplat::live_global_blocks(), before);
}

TEST(SettingsRecords, DirectoryEntriesNameTheirStoreAndFirstIds) {
  const struct {
    std::uint16_t entry;
    std::int16_t store;
    std::uint16_t first;
  } cases[] = {
      {0, 0, 0x0101}, {5, 0, 0x0501}, {6, 1, 0x0701}, {7, 2, 0x1001},
      {9, 2, 0x1401}, {10, 2, 0x1601}, {11, 0, 0x0001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    std::int16_t store = -1;
    EXPECT_EQ(GetSettingGroupKind(c.entry, &store), 1);
    EXPECT_EQ(store, c.store);
    EXPECT_EQ(vorl::to_u16(GetSettingGroupMember(c.entry, 0)), c.first);
  }
  // Entry 12 follows the last one. The lookup returns 0 and leaves the output as it was, so a
  // caller may use the store only after a result of 1.
  std::int16_t store = 77;
  EXPECT_EQ(GetSettingGroupKind(12, &store), 0);
  EXPECT_EQ(store, 77);
  EXPECT_EQ(GetSettingGroupMember(12, 0), DDMID::None);
}

TEST(SettingsRecords, DirectoryRunsEndWithZero) {
  // The public DEVMODE fields 0x0001-0x0019 in order, then the end.
  for (std::uint16_t j = 0; j < 25; ++j) EXPECT_EQ(vorl::to_u16(GetSettingGroupMember(11, j)), j + 1);
  // Index 25 follows the last id, and an index far beyond it also gives None, so a walk can stop
  // at the first None.
  EXPECT_EQ(GetSettingGroupMember(11, 25), DDMID::None);
  EXPECT_EQ(GetSettingGroupMember(11, 1000), DDMID::None);
}

}  // namespace
