// Translation of setting ids of the earlier numbering (favourites files of
// earlier versions) and back.
#include <gtest/gtest.h>

#include <cstdint>

#include "pclcommon/settings/old_setting_ids.h"

namespace {

// One row serves both directions. Going back from a current id, old_id is the expected result and
// new_id the input, and the layout is not used.
struct IdCase {
  std::uint16_t old_id;
  std::uint16_t layout;
  int found;
  std::uint16_t new_id;
};

TEST(OldSettingIds, TranslatesByTheRowThatHoldsTheId) {
  // Neighbouring old ids need not have neighbouring new ones: 4104 gives 455 but 4105 gives 458,
  // because 456 and 457 belong to the old ids 1037 and 1055. The layout can decide the result as
  // well: 1281 becomes 8201 in layout 0x5001 and stays 1281 in 0x5002.
  const IdCase cases[] = {
      {1, 0x5001, 1, 1},         {25, 0x5001, 1, 25},       {26, 0x5001, 0, 0},
      {288, 0x5001, 1, 288},     {289, 0x5001, 1, 1832},    {290, 0x5001, 1, 1833},
      {337, 0x5001, 1, 1829},    {347, 0x5001, 1, 1831},    {378, 0x5001, 1, 1830},
      {415, 0x5001, 1, 1834},    {434, 0x5001, 1, 1853},    {435, 0x5001, 1, 435},
      {448, 0x5001, 0, 0},       {4097, 0x5001, 1, 448},    {4104, 0x5001, 1, 455},
      {4105, 0x5001, 1, 458},    {4110, 0x5001, 1, 463},    {449, 0x5001, 1, 1281},
      {499, 0x5001, 1, 1331},    {500, 0x5001, 1, 1335},    {548, 0x5001, 1, 1828},
      {549, 0x5001, 1, 1855},    {553, 0x5001, 1, 1861},    {581, 0x5001, 1, 1889},
      {799, 0x5001, 1, 4127},    {800, 0x5001, 0, 0},       {801, 0x5001, 1, 4353},
      {808, 0x5001, 1, 4360},    {928, 0x5001, 1, 4640},    {1025, 0x5001, 1, 5121},
      {1026, 0x5001, 1, 1333},   {1028, 0x5001, 1, 1332},   {1037, 0x5001, 1, 456},
      {1055, 0x5001, 1, 457},    {1091, 0x5001, 1, 5187},   {1281, 0x5001, 1, 8201},
      {1290, 0x5001, 0, 0},      {1298, 0x5001, 1, 8203},   {1310, 0x5001, 1, 8207},
      {1415, 0x5001, 1, 6219},   {1440, 0x5001, 0, 0},      {1546, 0x5001, 1, 5939},
      {1556, 0x5001, 0, 0},      {0, 0x5001, 0, 0},
      // Files of layout 0x5002 already numbered these as today.
      {1290, 0x5002, 1, 1290},   {1281, 0x5002, 1, 1281},   {448, 0x5002, 1, 448},
      {451, 0x5002, 1, 1283},    {1331, 0x5002, 1, 5929},   {289, 0x5002, 1, 1832},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "old " << c.old_id << " layout 0x" << std::hex << c.layout);
    vorl::DDMID new_id = vorl::DDMID::None;  // no translation leaves it
    EXPECT_EQ(MapOldSettingId(c.old_id, &new_id, c.layout), c.found);
    EXPECT_EQ(vorl::to_u16(new_id), c.found ? c.new_id : 0);
  }
  // Id 289 has a translation, so the 0 comes from the missing output pointer alone.
  EXPECT_EQ(MapOldSettingId(289, nullptr, 0x5001), 0);
}

TEST(OldSettingIds, CurrentIdsGoBackToTheFirstOldIdThatGivesThem) {
  // The ids 289 and 9999 are not found: 289 exists as an old id, but no old id translates to it.
  const IdCase cases[] = {
      {289, 0, 1, 1832}, {1298, 0, 1, 8203}, {4097, 0, 1, 448},  {1037, 0, 1, 456},
      {300, 0, 1, 300},  {1555, 0, 1, 5948}, {808, 0, 1, 4360},  {0, 0, 0, 289},
      {0, 0, 0, 9999},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "new " << c.new_id);
    // A start value that no case expects as a result shows that a failed lookup leaves the output
    // untouched.
    std::uint16_t old_id = 0xBEEF;
    EXPECT_EQ(MapCurrentSettingIdToOld(vorl::to_ddmid(c.new_id), &old_id), c.found);
    EXPECT_EQ(old_id, c.found ? c.old_id : 0xBEEF);
  }
}

TEST(OldSettingIds, EveryPairLiesInItsRowAndAscends) {
  ASSERT_EQ(OldSettingIdMap().size(), 12u);
  for (const OldSettingIdRow& row : OldSettingIdMap()) {
    SCOPED_TRACE(testing::Message() << "row " << row.first << "-" << row.last);
    // Starting at 0 and asking for a greater id each time rules out old id 0 as well as duplicates
    // within a row. Each row starts afresh, so the order between rows is not checked here.
    std::uint16_t previous = 0;
    for (const OldSettingIdPair& p : row.pairs) {
      EXPECT_GE(p.old_id, row.first);
      EXPECT_LE(p.old_id, row.last);
      EXPECT_GT(p.old_id, previous);
      EXPECT_NE(p.new_id, vorl::DDMID::None);
      previous = p.old_id;
    }
  }
}

}  // namespace
