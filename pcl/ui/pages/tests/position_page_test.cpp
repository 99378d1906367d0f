// The position page's pictures: which sheet each position and half turn
// shows in the portrait and the landscape picture.
#include <gtest/gtest.h>

#include "pages/position/position_page.h"

namespace vorlui {
namespace {

TEST(PositionPage, ThePicturesFollowThePositionAndTheHalfTurnOfTheirOrientation) {
  struct Case {
    std::int32_t position, half_turn;
    std::int32_t portrait, landscape;  // icon ids of 1645 and 1646
  } cases[] = {
      {2, 3, 1004, 895},  // both orientations turned
      {2, 0, 896, 894},   // none
      {2, 2, 1004, 894},  // portrait pages turned only
      {2, 1, 896, 895},   // landscape pages turned only
      {0, 0, 893, 891},   {1, 3, 1001, 898}, {3, 0, 890, 888}, {4, 3, 1005, 886},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " half turn " << c.half_turn);
    std::int32_t portrait = 0, landscape = 0;
    EXPECT_EQ(PositionPictureFor(1645, c.position, c.half_turn, &portrait), 0);
    EXPECT_EQ(PositionPictureFor(1646, c.position, c.half_turn, &landscape), 0);
    EXPECT_EQ(portrait, c.portrait);
    EXPECT_EQ(landscape, c.landscape);
  }
  // No picture beyond the five positions, nor for another control.
  std::int32_t icon = 7;
  EXPECT_EQ(PositionPictureFor(1645, 5, 0, &icon), 1);
  EXPECT_EQ(PositionPictureFor(1647, 0, 0, &icon), 1);
  EXPECT_EQ(icon, 7);
}

}  // namespace
}  // namespace vorlui
