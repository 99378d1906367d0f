// The layout dialog's parts that stand on their own: the booklet pictures
// chosen by the creep and the binding, and which controls each layout
// shows.
#include <gtest/gtest.h>

#include "pages/layout/layout_dialog.h"
#include "pages/pictures/illustration.h"

namespace vorlui {
namespace {

TEST(LayoutDialog, TheBookletPicturesFollowTheCreepAndTheBinding) {
  struct Case {
    bool creep, right;
    std::int32_t open, folded;  // icon ids of 1531 and 1508
  } cases[] = {
      {true, true, 802, 803},
      {true, false, 808, 804},
      {false, true, 801, 805},
      {false, false, 807, 806},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "creep " << c.creep << " right " << c.right);
    EXPECT_EQ(BookletPictureFor(1531, c.creep, c.right), c.open);
    EXPECT_EQ(BookletPictureFor(1508, c.creep, c.right), c.folded);
  }
  EXPECT_EQ(BookletPictureFor(1199, true, true), 0);
}

TEST(LayoutDialog, APosterShowsOnlyItsNoteAndABookletAllItsControls) {
  // Values 1 and 2 of the layout; 0 and anything else show neither.
  struct Case {
    std::int32_t layout;
    int mode;
  } modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {257, 0}};
  for (const Case& c : modes) EXPECT_EQ(LayoutModeOf(c.layout), c.mode) << c.layout;

  struct Control {
    std::int32_t id;
    bool poster, booklet;
  } controls[] = {
      {1519, true, true},   {1498, false, true}, {1504, false, true}, {1531, false, true},
      {1508, false, true},  {1503, false, true}, {1777, false, true}, {1476, false, false},
      {1496, false, false}, {1513, false, false},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ((LayoutModeMask(c.id) & LayoutModeOf(1)) != 0, c.poster);
    EXPECT_EQ((LayoutModeMask(c.id) & LayoutModeOf(2)) != 0, c.booklet);
  }
}

}  // namespace
}  // namespace vorlui
