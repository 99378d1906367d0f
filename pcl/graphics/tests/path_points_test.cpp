// Paths as they go out: the runs of a flattened path, the dash of a line,
// the rectangle test, byte for byte where the bytes matter.
#include <gtest/gtest.h>

#include "flat_paths.h"
#include "paths/path_render.h"
#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::hex;

// One run with all three flags holds a whole figure: it starts, ends and closes within itself.
constexpr FLONG kClosedFigure = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;

// The first point goes out as the cursor, so three points leave two for the line operator. The
// edge back to (100, 100) has no point of its own; CloseSubPath draws it.
TEST_F(XLWriterTest, AClosedFigureStartsAtItsCursorAndClosesItsSubPath) {
  ASSERT_EQ(0, SendPath(w(), Path({{kClosedFigure, {{100, 100}, {110, 100}, {110, 90}}}})));
  EXPECT_BYTES_EQ(hex(R"(
      85                          # NewPath
      D0 64 64 F8 4C 6B           # SetCursor (100, 100)
      C1 02 00 F8 4D C0 01 F8 50  # NumberOfPoints 2, PointType sbyte
      9D FB 04 0A 00 00 F6        # LineRelPath (+10, 0) (0, -10)
      84                          # CloseSubPath
  )"),
                  Take());
}

TEST_F(XLWriterTest, ARunOfBeziersContinuesTheFigureFromItsLastPoint) {
  // The second run lacks PD_BEGINSUBPATH, so it needs no cursor and goes on from (5, 0). Without
  // PD_CLOSEFIGURE no CloseSubPath follows.
  const FlattenedPath p = Path({{PD_BEGINSUBPATH, {{0, 0}, {5, 0}}},
                                {PD_BEZIERS | PD_ENDSUBPATH, {{5, 5}, {10, 5}, {10, 10}}}});
  ASSERT_EQ(0, SendPath(w(), p));
  // All three curve points are offsets from the curve's start, not from each other: (10, 10) less
  // (5, 0) goes out as 05 0A.
  EXPECT_BYTES_EQ(hex(R"(
      85 D0 00 00 F8 4C 6B                          # NewPath, SetCursor (0, 0)
      C1 01 00 F8 4D C0 01 F8 50 9D FB 02 05 00     # LineRelPath (+5, 0)
      C1 03 00 F8 4D C0 01 F8 50 95 FB 06 00 05 05 05 05 0A   # BezierRelPath from (5, 0)
  )"),
                  Take());
}

// The run's first point is the start, which leaves four, and curves take three points each.
TEST_F(XLWriterTest, ABezierRunOfBrokenSegmentsFails) {
  // Cleared so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(-1, SendPath(w(), Path({{PD_BEGINSUBPATH | PD_BEZIERS, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}}})));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(XLWriterTest, DashesAreScaledAndMayStartWithTheirGap) {
  FLOAT_LONG cosmetic[2];
  cosmetic[0].l = 3;
  cosmetic[1].l = 1;
  LINEATTRS line{};
  line.cstyle = 2;
  line.pstyle = cosmetic;
  // A cosmetic dash at 600 dpi: style units of 1/25 inch are 24 dots.
  ASSERT_EQ(0, SetLineDash(w(), line, 24));
  EXPECT_BYTES_EQ(hex("C9 C0 02 48 00 18 00 F8 4A 70"), Take());  // LineDashStyle (72, 24)
  // Now the 3 is a gap and the 1 a dash. The stream's pattern begins with a dash, so the lengths
  // swap, and the offset of 24 skips that dash to begin in the 72-dot gap.
  line.fl = LA_STARTGAP;
  ASSERT_EQ(0, SetLineDash(w(), line, 24));
  EXPECT_BYTES_EQ(hex(R"(
      C9 C0 02 18 00 48 00 F8 4A   # LineDashStyle (24, 72): the gap first
      C1 18 00 F8 43               # DashOffset 24: the style state moved by the gap
      70
  )"),
                  Take());
  // Geometric styles are read from the float member; 2.7 goes out as 2, cut and not rounded.
  FLOAT_LONG geometric[2];
  geometric[0].e = 2.7f;
  geometric[1].e = 1.0f;
  line = LINEATTRS{};
  line.fl = LA_GEOMETRIC;
  line.cstyle = 2;
  line.pstyle = geometric;
  ASSERT_EQ(0, SetLineDash(w(), line, 1));
  EXPECT_BYTES_EQ(hex("C9 C0 02 02 00 01 00 F8 4A 70"), Take());
  // The count alone decides on a solid line: pstyle still points at the two lengths.
  line.cstyle = 0;
  ASSERT_EQ(0, SetLineDash(w(), line, 1));
  EXPECT_BYTES_EQ(hex("C0 00 F8 4E 70"), Take());  // SolidLine
}

// The shape alone is not enough: the same rectangle is refused when its first edge is vertical, or
// when a fifth point repeats the start.
TEST(PathShapes, OnlyClosedAxisAlignedQuadranglesAreRectangles) {
  struct Case {
    const char* name;
    FlattenedPath path;
    bool rectangle;
  };
  const Case cases[] = {
      {"clockwise", Path({{kClosedFigure, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}}}), true},
      {"open", Path({{PD_BEGINSUBPATH | PD_ENDSUBPATH, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}}}), false},
      {"vertical edge first", Path({{kClosedFigure, {{0, 0}, {0, 5}, {10, 5}, {10, 0}}}}), false},
      {"slanted", Path({{kClosedFigure, {{0, 0}, {10, 1}, {10, 5}, {0, 5}}}}), false},
      {"five points", Path({{kClosedFigure, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}}}), false},
      {"two figures", Path({{kClosedFigure, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}}, {kClosedFigure, {{0, 0}}}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsAxisAlignedRectangle(c.path), c.rectangle);
  }
}

}  // namespace
}  // namespace vorlgfx::testing
