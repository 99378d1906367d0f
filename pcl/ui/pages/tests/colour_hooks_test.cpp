// The adjustment controls' choice of setting: the object kind's own while
// the adjustments are separate, the common one otherwise.
#include <gtest/gtest.h>

#include "pages/colour/colour_hooks.h"

namespace vorlui {
namespace {

TEST(ColourAdjustment, TheSeparateSwitchAndTheKindChooseTheSetting) {
  // Options: text, graphics, images, then all objects alike.
  struct Case {
    std::int32_t separate, kind, option;
  } cases[] = {
      {0, 0, 3}, {0, 2, 3},  // the common setting whatever the list shows
      {1, 0, 0}, {1, 1, 1}, {1, 2, 2},
      {1, 3, 3},             // the common kind itself
      {1, 4, -1}, {0, 4, -1}, {1, -1, -1},  // a kind past the options changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.separate << " " << c.kind);
    EXPECT_EQ(AdjustmentOptionIndex(c.separate, c.kind, 4), c.option);
  }
}

}  // namespace
}  // namespace vorlui
