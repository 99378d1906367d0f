// Shapes far past the page cut to it: what lies inside the cut box is kept
// as it was, what lay outside runs along the border of the box grown by the
// curves' reach, and curves that never come near become straight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "flat_paths.h"
#include "paths/path_reduce.h"

namespace vorlgfx::testing {
namespace {

// The path as text in device units: M the start, L a line, C a curve's
// three points, Z a closed figure, E an open one.
std::string Text(const FlattenedPath& p) {
  std::string s;
  const auto point = [&](std::size_t i) {
    char b[40];
    std::snprintf(b, sizeof b, "%g,%g", p.points[i].x / 16.0, p.points[i].y / 16.0);
    return std::string(b);
  };
  for (const FlatRun& run : p.runs) {
    std::size_t i = run.first;
    if (run.flags & PD_BEGINSUBPATH) s += (s.empty() ? "M" : " M") + point(i++);
    for (; i < run.first + run.count; i += (run.flags & PD_BEZIERS) ? 3 : 1)
      s += (run.flags & PD_BEZIERS) ? " C" + point(i) + " " + point(i + 1) + " " + point(i + 2) : " L" + point(i);
    if (run.flags & PD_ENDSUBPATH) s += (run.flags & PD_CLOSEFIGURE) ? " Z" : " E";
  }
  return s;
}

constexpr FLONG kBegin = PD_BEGINSUBPATH;
constexpr FLONG kEnd = PD_ENDSUBPATH;
constexpr FLONG kClosed = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
constexpr LONG kFar = 1000000;

// A page of 100 x 100 device units cut without margin: curves may reach
// 4096 units farther, so the border runs at -4096 and 4196.
const RECTFX kBox = PageCutBox(SIZEL{100, 100}, 0);

TEST(PathCut, FiguresKeepWhatLiesInsideAndRunAlongTheBorderOutside) {
  struct Case {
    const char* name;
    FlattenedPath path;
    bool closed;
    const char* cut;
  } cases[] = {
      {"a square around the box becomes the border",
       Path({{kClosed, {{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}}}}), true,
       "M4196,-4096 L4196,4196 L-4096,4196 L-4096,-4096 Z"},
      {"a line that leaves and comes back follows the border between",
       Path({{kBegin | kEnd, {{50, 50}, {kFar, 50}, {60, 80}}}}), false, "M50,50 L4196,50 L4196,79.875 L60,80 E"},
      {"a stroke that starts outside starts at the border",
       Path({{kBegin | kEnd, {{-kFar, 10}, {10, 10}, {10, 20}}}}), false, "M-4096,10 L10,10 L10,20 E"},
      {"a fill closes an open figure before it is cut",
       Path({{kBegin | kEnd, {{10, 10}, {kFar, 10}, {kFar, 20}}}}), true, "M10,10 L4196,10 L4196,10.0625 Z"},
      {"a figure wholly beside the box is left out, the other kept",
       Path({{kClosed, {{kFar, 0}, {2 * kFar, 0}, {kFar, 100}}}, {kClosed, {{10, 10}, {20, 10}, {20, 20}}}}), true,
       "M10,10 L20,10 L20,20 Z"},
      {"a curve near the box stays a curve",
       Path({{kBegin, {{10, 10}}}, {PD_BEZIERS | kEnd | PD_CLOSEFIGURE, {{20, 0}, {30, 0}, {40, 10}}}}), true,
       "M10,10 C20,0 30,0 40,10 Z"},
      {"a curve that never comes near becomes straight and is cut",
       Path({{kBegin, {{10, 10}, {kFar, 10}}},
             {PD_BEZIERS, {{2 * kFar, 10}, {2 * kFar, 20}, {kFar, 20}}},
             {kEnd, {{10, 20}}}}),
       false, "M10,10 L4196,10 L4196,20 L10,20 E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(CutPathToBox(c.path, kBox, c.closed)), c.cut);
  }
}

// A quarter of an ellipse 2^26 units across whose arc ends in the box:
// halved until the pieces near the box fit the curves' reach, it keeps
// curves there, and every point that goes out lies within the reach.
TEST(PathCut, AHugeCurveEndingInTheBoxKeepsItsPiecesNearTheBox) {
  constexpr LONG r = 1 << 26;
  const FlattenedPath quarter =
      Path({{kBegin, {{50 - r, 50 + r}}}, {PD_BEZIERS | kEnd, {{50 - r, 50 + r / 2}, {50 - r / 2, 50}, {50, 50}}}});
  const FlattenedPath cut = CutPathToBox(quarter, kBox, false);
  bool curve = false;
  for (const FlatRun& run : cut.runs) curve |= (run.flags & PD_BEZIERS) != 0;
  EXPECT_TRUE(curve);
  for (const POINTFIX& p : cut.points) {
    EXPECT_GE(p.x, -4096 * 16);
    EXPECT_LE(p.x, 4196 * 16);
    EXPECT_GE(p.y, -4096 * 16);
    EXPECT_LE(p.y, 4196 * 16);
  }
}

TEST(PathCut, BezierRunsThatAreNotWholeSegmentsComeBackUnchanged) {
  const FlattenedPath broken = Path({{kBegin, {{10, 10}}}, {PD_BEZIERS | kEnd, {{kFar, 0}, {kFar, 10}}}});
  EXPECT_TRUE(SamePath(CutPathToBox(broken, kBox, false), broken));
}

TEST(PathCut, TheMarginOutgrowsThePenAndAPenTooWideIsNotCut) {
  struct Case {
    double width;
    std::int32_t margin;
  } cases[] = {{0, 16}, {1, 18}, {2.5, 22}, {4096, 8208}, {4097, -1}, {-1, -1},
               {std::numeric_limits<double>::quiet_NaN(), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(CutMargin(c.width), c.margin);
  }
  const RECTFX box = PageCutBox(SIZEL{4762, 6817}, 18);
  EXPECT_EQ(box.xLeft, -18 * 16);
  EXPECT_EQ(box.yTop, -18 * 16);
  EXPECT_EQ(box.xRight, 4780 * 16);
  EXPECT_EQ(box.yBottom, 6835 * 16);
}

TEST(PathCut, OnlyDrawingsPastTheSixteenBitRangeAreCut) {
  EXPECT_TRUE(FitsStreamRange(RECTL{-32768, -32768, 32767, 32767}));
  EXPECT_FALSE(FitsStreamRange(RECTL{-32769, 0, 10, 10}));
  EXPECT_FALSE(FitsStreamRange(RECTL{0, 0, 10, 32768}));
}

}  // namespace
}  // namespace vorlgfx::testing
