// The colour-balance boxes: which boxes a level lights, by row.
#include <gtest/gtest.h>

#include "pages/colour/colour_balance.h"

namespace vorlui {
namespace {

TEST(ColourBalance, ALevelLightsTheBoxesUpToItsFirstBitOfTheRow) {
  struct Case {
    int row;
    std::uint32_t value;
    int lit;
  } cases[] = {
      {0, 0x0, 0},       {0, 0x1, 1},      {0, 0x40, 7},     {0, 0x8, 4},
      {0, 0x100, 0},  // the middle row's bit does not light the light row
      {1, 0x100, 1},     {1, 0x4000, 7},   {1, 0x40, 0},     {2, 0x10000, 1},
      {2, 0x400000, 7},  {2, 0x800000, 0},  // bit 23 is no level
      {0, 0x6, 2},  // the first bit set counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " value 0x" << std::hex << c.value);
    EXPECT_EQ(LitBoxes(c.row, c.value), c.lit);
  }
}

TEST(ColourBalance, RowsAndColoursNameTheirSettingsBoxesAndColours) {
  using vorl::DDMID;
  EXPECT_EQ(BalanceLevelSetting(0, 0), DDMID::BlackBalanceLight);
  EXPECT_EQ(BalanceLevelSetting(2, 1), DDMID::CyanBalanceDark);
  EXPECT_EQ(BalanceLevelSetting(1, 3), DDMID::YellowBalanceMiddle);
  EXPECT_EQ(BalanceBoxControl(0, 0), 1242);
  EXPECT_EQ(BalanceBoxControl(2, 6), 1250);
  EXPECT_EQ(BalanceBoxColour(2, 1), 0xFF00FFu);
  EXPECT_EQ(BalanceBoxColour(0, 2), 0x000000u);
}

}  // namespace
}  // namespace vorlui
