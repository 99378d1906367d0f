// The binding page's sheets: which icon each binding edge and half turn
// shows in the portrait (1199) and the landscape (1205) picture.
#include <gtest/gtest.h>

#include "pages/pictures/illustration.h"

namespace vorlui {
namespace {

TEST(BindingPage, TheSheetsFollowTheBoundEdgeAndTheHalfTurnOfTheirOrientation) {
  struct Case {
    std::int32_t edge, half_turn;
    std::int32_t portrait, landscape;  // icon ids of 1199 and 1205
  } cases[] = {
      // Every edge upright, then turned in both orientations.
      {0, 0, 358, 363}, {1, 0, 359, 364}, {2, 0, 360, 365}, {3, 0, 359, 364}, {4, 0, 361, 366},
      {5, 0, 362, 367}, {6, 0, 362, 367}, {7, 0, 360, 365}, {8, 0, 361, 366},
      {0, 3, 1000, 368}, {1, 3, 999, 369}, {2, 3, 997, 370}, {3, 3, 999, 369}, {4, 3, 996, 372},
      {5, 3, 998, 371}, {6, 3, 998, 371}, {7, 3, 997, 370}, {8, 3, 996, 372},
      // Half turn 2 turns portrait pages only, 1 landscape pages only.
      {4, 2, 996, 366}, {4, 1, 361, 372}, {5, 2, 998, 367}, {5, 1, 362, 371},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " half turn " << c.half_turn);
    std::int32_t portrait = 0, landscape = 0;
    EXPECT_EQ(BindingEdgeIconId(1199, c.edge, c.half_turn, &portrait), 0);
    EXPECT_EQ(BindingEdgeIconId(1205, c.edge, c.half_turn, &landscape), 0);
    EXPECT_EQ(portrait, c.portrait);
    EXPECT_EQ(landscape, c.landscape);
  }
}

TEST(BindingPage, AnEdgeBeyondTheTableOrAnotherControlSetsNoIcon) {
  struct Case {
    std::int32_t control, edge;
  } cases[] = {{1199, 9}, {1205, 9}, {1199, -1}, {1199, 0xFFFF}, {1206, 1}, {1645, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " edge " << c.edge);
    std::int32_t icon = 7;
    EXPECT_EQ(BindingEdgeIconId(c.control, c.edge, 0, &icon), 1);
    EXPECT_EQ(icon, 7);
  }
  EXPECT_EQ(BindingEdgeIconId(1199, 1, 0, nullptr), 1);
}

}  // namespace
}  // namespace vorlui
