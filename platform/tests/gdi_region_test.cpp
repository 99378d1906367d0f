// Regions cut to a rectangle, as every clipped drawing call cuts its clip:
// the same region as the general combination gives.
#include <gtest/gtest.h>

#include <vector>

#include "vplat/gdi.h"

namespace {

struct Rgn {
  HRGN h;
  explicit Rgn(HRGN r) : h(r) {}
  ~Rgn() { DeleteObject(h); }
  Rgn(const Rgn&) = delete;
  Rgn& operator=(const Rgn&) = delete;
};

HRGN Union(HRGN a, HRGN b) {
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(r, a, b, RGN_OR);
  return r;
}

TEST(Regions, ARectangleCutsARegionAsTheGeneralCombinationDoes) {
  Rgn ellipse(CreateEllipticRgn(0, 0, 101, 61));
  Rgn bar(CreateRectRgn(0, 0, 40, 10)), post(CreateRectRgn(0, 0, 10, 50));
  Rgn ell(Union(bar.h, post.h));
  Rgn square(CreateRectRgn(10, 10, 50, 50));
  Rgn empty(CreateRectRgn(0, 0, 0, 0));
  const std::vector<HRGN> shapes = {ellipse.h, ell.h, square.h, empty.h};
  const RECT cuts[] = {
      {20, 10, 80, 50},     // inside the ellipse's box
      {-5, -5, 30, 25},     // over the top-left edges
      {5, 0, 6, 61},        // one column
      {0, 30, 101, 31},     // one row
      {200, 200, 300, 300}, // outside everything
      {-100, -100, 500, 500},
  };
  // A pixel far from every shape makes the cut no rectangle, so that the
  // combination takes its general way; the pixel itself never shows.
  Rgn far(CreateRectRgn(1000, 1000, 1001, 1001));
  for (HRGN shape : shapes) {
    for (const RECT& c : cuts) {
      SCOPED_TRACE(testing::Message() << "cut " << c.left << "," << c.top << "," << c.right << "," << c.bottom);
      Rgn cut(CreateRectRgn(c.left, c.top, c.right, c.bottom));
      Rgn general_cut(Union(cut.h, far.h));
      Rgn fast(CreateRectRgn(0, 0, 0, 0)), fast_other_way(CreateRectRgn(0, 0, 0, 0)), general(CreateRectRgn(0, 0, 0, 0));
      const int kind = CombineRgn(general.h, shape, general_cut.h, RGN_AND);
      EXPECT_EQ(CombineRgn(fast.h, shape, cut.h, RGN_AND), kind);
      EXPECT_EQ(CombineRgn(fast_other_way.h, cut.h, shape, RGN_AND), kind);
      EXPECT_TRUE(EqualRgn(fast.h, general.h));
      EXPECT_TRUE(EqualRgn(fast_other_way.h, general.h));
    }
  }
}

}  // namespace
