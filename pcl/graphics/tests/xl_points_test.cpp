// Range reduction, point-type choice and point runs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "byte_compare.h"
#include "xl_points.h"

namespace vorlgfx {
namespace {

using vtest::hex;

vtest::Bytes RunBytes(const XLPointRun& run) {
  return vtest::Bytes(run.data.get(), run.data.get() + run.byte_size());
}

TEST(XLPointScale, CentresAndDividesPointsOutOfRange) {
  POINTL pts[] = {{0, 0}, {100000, 50}};
  XLPointScale s;
  ComputeXLPointScale(2, pts, s);
  EXPECT_EQ(50000, s.offset_x);
  EXPECT_EQ(25, s.offset_y);
  EXPECT_EQ(0, s.rotation);
  EXPECT_EQ(2.0f, s.scale_x);
  EXPECT_EQ(2.0f, s.scale_y);
  EXPECT_EQ(-25000, pts[0].x);
  EXPECT_EQ(-12, pts[0].y);  // -25 / 2 truncates toward zero
  EXPECT_EQ(25000, pts[1].x);
  EXPECT_EQ(12, pts[1].y);
}

TEST(XLPointScale, PointsInRangeKeepTheIdentityEvenWhenWide) {
  POINTL pts[] = {{-32768, 0}, {32767, -32768}, {0, 32767}};
  XLPointScale s;
  s.offset_x = 99;  // overwritten
  ComputeXLPointScale(3, pts, s);
  EXPECT_EQ(0, s.offset_x);
  EXPECT_EQ(0, s.offset_y);
  EXPECT_EQ(1.0f, s.scale_x);
  EXPECT_EQ(1.0f, s.scale_y);
  EXPECT_EQ(-32768, pts[0].x);
  EXPECT_EQ(32767, pts[1].x);
}

TEST(XLPointScale, SinglePointMovesToTheOriginWithoutDivisor) {
  POINTL p{70000, 5};
  XLPointScale s;
  ComputeXLPointScale(1, &p, s);
  EXPECT_EQ(70000, s.offset_x);
  EXPECT_EQ(5, s.offset_y);
  EXPECT_EQ(1.0f, s.scale_x);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
}

// Extents at the edges of each divisor: every centred coordinate must fit a
// signed 16-bit value, which the single-point and box operators send.
TEST(XLPointScale, EveryCentredCoordinateFitsSixteenBitsAtTheDivisorEdges) {
  const struct {
    std::int64_t min, extent;
    float divisor;
  } cases[] = {
      {40000, 0xFFFE, 1.0f},  {40000, 0xFFFF, 2.0f},  {40000, 0x10000, 2.0f}, {40000, 0x1FFFE, 2.0f},
      {40000, 0x1FFFF, 3.0f}, {-50000, 0x2FFFF, 4.0f}, {INT_MIN, 0xFFFFFFFFLL, 65537.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extent);
    POINTL pts[] = {{static_cast<LONG>(c.min), 0}, {static_cast<LONG>(c.min + c.extent), 7}};
    XLPointScale s;
    ComputeXLPointScale(2, pts, s);
    EXPECT_EQ(c.divisor, s.scale_x);
    for (const POINTL& p : pts) {
      EXPECT_GE(p.x, -32768);
      EXPECT_LE(p.x, 32767);
    }
  }
}

TEST(XLPointClass, ClassesAtEveryBoundary) {
  const struct {
    std::int64_t v;
    std::uint8_t cls;
  } cases[] = {
      {-32769, 0x0}, {-32768, 0x8}, {-129, 0x8}, {-128, 0xA}, {-1, 0xA},   {0, 0xF},     {127, 0xF},
      {128, 0xD},    {255, 0xD},    {256, 0xC},  {32767, 0xC}, {32768, 0x4}, {65535, 0x4}, {65536, 0x0},
      {INT64_MIN, 0x0}, {INT64_MAX, 0x0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(c.cls, ClassifyXLCoordinate(c.v));
  }
}

TEST(XLPointClass, SignedTypeIsPreferredAtEachSize) {
  const struct {
    std::uint8_t set, type, bytes;
  } cases[] = {
      {0xF, 1, 2}, {0xA, 1, 2}, {0xD, 0, 2}, {0x1, 0, 2}, {0xC, 3, 4}, {0x8, 3, 4}, {0x4, 2, 4}, {0x0, 0xFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    const XLPointTypeChoice t = ChooseXLPointType(c.set);
    EXPECT_EQ(c.type, t.point_type);
    EXPECT_EQ(c.bytes, t.bytes_per_point);
  }
}

TEST(XLPointScale, NonUnitScaleDividesEachAxisTruncatingTowardZero) {
  XLPointScale s;
  s.offset_x = 10;
  s.scale_x = 2.0f;
  s.scale_y = 4.0f;
  const XLScaledPoint a = ScaleXLPoint(s, {5, -7});
  EXPECT_EQ(-2, a.x);  // (5 - 10) / 2 = -2.5
  EXPECT_EQ(-1, a.y);  // -7 / 4 = -1.75
  const XLScaledPoint r = ScaleXLOffset(s, {100, 100}, {93, 90});
  EXPECT_EQ(3, r.x);  // 7 / 2
  EXPECT_EQ(2, r.y);  // 10 / 4
}

TEST(XLPointRun, RelativeWinsWhenItIsNotLarger) {
  // Absolute 0..255 would be ubyte (2 bytes a point); the relative offsets
  // fit sbyte, also 2 bytes, and relative is preferred.
  const POINTL pts[] = {{200, 100}, {150, 120}, {250, 130}};
  POINTL current{180, 110};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, false);
  ASSERT_EQ(3, run.length);
  EXPECT_TRUE(run.relative);
  EXPECT_EQ(1, run.point_type);  // sbyte
  EXPECT_BYTES_EQ(hex("14 F6"    // +20, -10
                      "CE 14"    // -50, +20
                      "64 0A"),  // +100, +10
                  RunBytes(run));
  EXPECT_EQ(250, current.x);
  EXPECT_EQ(130, current.y);

  // Without relative coding the same points go out as ubyte.
  XLPointRun abs = BuildXLPointRun(pts, XLPointScale{}, nullptr, true, false);
  ASSERT_EQ(3, abs.length);
  EXPECT_FALSE(abs.relative);
  EXPECT_EQ(0, abs.point_type);
  EXPECT_BYTES_EQ(hex("C8 64 96 78 FA 82"), RunBytes(abs));
}

TEST(XLPointRun, AbsoluteWinsWhenSmaller) {
  // Relative steps need 16 bits; the absolute coordinates fit a byte.
  const POINTL pts[] = {{1, 1}, {250, 2}};
  POINTL current{30000, 0};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, false);
  ASSERT_EQ(2, run.length);
  EXPECT_FALSE(run.relative);
  EXPECT_EQ(0, run.point_type);
  EXPECT_BYTES_EQ(hex("01 01 FA 02"), RunBytes(run));
  EXPECT_EQ(250, current.x);  // the current point follows either form
}

TEST(XLPointRun, StopsAtThePointNoTypeCanCarry) {
  const POINTL pts[] = {{0, 0}, {10, 10}, {100000, 10}};
  POINTL current{0, 0};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, false);
  ASSERT_EQ(2, run.length);
  EXPECT_TRUE(run.relative);
  EXPECT_EQ(1, run.point_type);
  EXPECT_BYTES_EQ(hex("00 00 0A 0A"), RunBytes(run));
  EXPECT_EQ(10, current.x);
  EXPECT_EQ(10, current.y);
}

TEST(XLPointRun, PlusThirtyTwoThousandSevenHundredSixtyEightGoesAsUInt16OrStartsANewRun) {
  // 32767 and 32768 share only uint16; -1 then fits nothing with them.
  const POINTL pts[] = {{32767, 0}, {32768, 0}, {-1, 0}};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, nullptr, false, false);
  ASSERT_EQ(2, run.length);
  EXPECT_EQ(2, run.point_type);  // uint16
  EXPECT_BYTES_EQ(hex("FF 7F 00 00"
                      "00 80 00 00"),
                  RunBytes(run));

  const POINTL far[] = {{-32768, 0}, {32768, 0}};
  run = BuildXLPointRun(far, XLPointScale{}, nullptr, false, false);
  ASSERT_EQ(1, run.length);
  EXPECT_EQ(3, run.point_type);  // sint16
}

TEST(XLPointRun, ScaledRunAtTheEdgeOfTheRange) {
  // With offset 100000 and divisor 2, 165534 maps to 32767 and 165536 to 32768.
  XLPointScale s;
  s.offset_x = 100000;
  s.scale_x = 2.0f;
  s.scale_y = 2.0f;
  const POINTL pts[] = {{165534, 0}, {34466, 0}, {165536, 0}};
  XLPointRun run = BuildXLPointRun(pts, s, nullptr, false, false);
  ASSERT_EQ(2, run.length);
  EXPECT_EQ(3, run.point_type);
  EXPECT_BYTES_EQ(hex("FF 7F 00 00"    // 32767
                      "01 80 00 00"),  // -32767
                  RunBytes(run));
}

TEST(XLPointRun, FirstPointOutOfRangeGivesAnEmptyRun) {
  const POINTL pts[] = {{100000, 0}};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, nullptr, false, false);
  EXPECT_EQ(0, run.length);
  EXPECT_EQ(kXLNoPointType, run.point_type);
  EXPECT_EQ(nullptr, run.data);
}

TEST(XLPointRun, BezierPointsAreRelativeToTheirSegmentStart) {
  const POINTL pts[] = {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}};
  POINTL current{0, 0};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, true);
  ASSERT_EQ(7, run.length);
  EXPECT_TRUE(run.relative);
  EXPECT_BYTES_EQ(hex("0A 00 14 00 1E 00"    // from (0, 0)
                      "0A 00 14 00 1E 00"    // from (30, 0)
                      "0A 00"),              // from (60, 0)
                  RunBytes(run));
  // Only the end of the last whole segment becomes the current point.
  EXPECT_EQ(60, current.x);
}

TEST(XLPointRun, AtMost65535PointsInOneRun) {
  std::vector<POINTL> pts(70000, POINTL{1, 1});
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, nullptr, false, false);
  EXPECT_EQ(65535, run.length);
  EXPECT_EQ(65535u * 2, run.byte_size());
}

TEST(XLPoints, FixedPointsRoundTowardMinusInfinity) {
  const POINTL fixed[] = {{15, 16}, {-1, -16}, {-17, 0x7FFFFFFF}};
  POINTL out[3];
  FixPointsToDevice(fixed, out);
  EXPECT_EQ(0, out[0].x);
  EXPECT_EQ(1, out[0].y);
  EXPECT_EQ(-1, out[1].x);
  EXPECT_EQ(-1, out[1].y);
  EXPECT_EQ(-2, out[2].x);
  EXPECT_EQ(0x7FFFFFF, out[2].y);
}

}  // namespace
}  // namespace vorlgfx
