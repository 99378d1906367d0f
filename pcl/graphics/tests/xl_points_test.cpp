// Range reduction, point-type choice and point runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "xl/xl_points.h"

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

// The run rules written out plainly, for comparing with the builder: each
// form keeps the least and greatest of its coordinates in 64 bits, and a
// type can carry the form when both lie in its range.
struct ModelRun {
  int length = 0;
  std::uint8_t point_type = kXLNoPointType;
  bool relative = false;
  vtest::Bytes data;
  POINTL current{};
};

struct Span64 {
  std::int64_t low = INT64_MAX, high = INT64_MIN;
  void Add(std::int64_t v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool Within(std::int64_t from, std::int64_t to) const { return low >= from && high <= to; }
  // The type chosen for the form: sbyte, ubyte, sint16, uint16 or none.
  int Type() const {
    if (Within(-128, 127)) return 1;
    if (Within(0, 255)) return 0;
    if (Within(-32768, 32767)) return 3;
    if (Within(0, 65535)) return 2;
    return -1;
  }
};

int TypeBytes(int type) { return type < 0 ? 0 : type < 2 ? 2 : 4; }

ModelRun ModelBuildRun(const std::vector<POINTL>& pts, POINTL origin, const POINTL* current, bool allow_relative,
                       bool bezier) {
  const std::size_t n = std::min<std::size_t>(pts.size(), 65535);
  const bool use_relative = allow_relative && current != nullptr;
  auto rel_base = [&](std::size_t i) -> POINTL {
    if (!bezier) return i == 0 ? *current : pts[i - 1];
    return i < 3 ? *current : pts[i / 3 * 3 - 1];
  };
  Span64 abs_span, rel_span;
  std::size_t length = 0;
  for (; length < n; ++length) {
    Span64 a = abs_span, r = rel_span;
    a.Add(std::int64_t{pts[length].x} - origin.x);
    a.Add(std::int64_t{pts[length].y} - origin.y);
    bool rel_ok = false;
    if (use_relative) {
      const POINTL b = rel_base(length);
      r.Add(std::int64_t{pts[length].x} - b.x);
      r.Add(std::int64_t{pts[length].y} - b.y);
      rel_ok = r.Type() >= 0;
    }
    if (a.Type() < 0 && !rel_ok) break;
    abs_span = a;
    rel_span = r;
  }
  ModelRun run;
  run.current = current != nullptr ? *current : POINTL{};
  run.length = static_cast<int>(length);
  if (length == 0) return run;
  const int abs_type = abs_span.Type();
  const int rel_type = use_relative ? rel_span.Type() : -1;
  run.relative = rel_type >= 0 && (abs_type < 0 || TypeBytes(abs_type) >= TypeBytes(rel_type));
  const int type = run.relative ? rel_type : abs_type;
  run.point_type = static_cast<std::uint8_t>(type);
  for (std::size_t i = 0; i < length; ++i) {
    const POINTL b = run.relative ? rel_base(i) : origin;
    const std::int64_t x = std::int64_t{pts[i].x} - b.x, y = std::int64_t{pts[i].y} - b.y;
    if (TypeBytes(type) == 2) {
      run.data.push_back(static_cast<std::uint8_t>(x));
      run.data.push_back(static_cast<std::uint8_t>(y));
    } else {
      for (std::int64_t v : {x, y}) {
        run.data.push_back(static_cast<std::uint8_t>(v));
        run.data.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  const std::size_t ended = bezier ? length / 3 * 3 : length;
  if (ended > 0) run.current = pts[ended - 1];
  return run;
}

// Paths of many kinds against the plain rules: short steps, steps to the
// edges of each type's range, far jumps, and coordinates near the ends of
// 32 bits, where differences no longer fit 32 bits. Lengths run past the
// blocks the builder takes at once, and runs end anywhere in them.
TEST(XLPointRun, AgreesWithThePlainRulesOnManyPaths) {
  std::mt19937 random(19);
  auto pick = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  const std::int64_t edges[] = {127, 128, 255, 256, 32767, 32768, 65535, 65536};
  auto step = [&]() -> std::int64_t {
    switch (pick(0, 9)) {
      case 0: return edges[pick(0, 7)] * (pick(0, 1) ? 1 : -1);
      case 1: return pick(-100000, 100000);
      case 2: return pick(-3000, 3000);
      default: return pick(-100, 100);
    }
  };
  auto clamp32 = [](std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (int trial = 0; trial < 20000; ++trial) {
    const bool bezier = pick(0, 1) == 1;
    const bool allow_relative = pick(0, 7) != 0;
    const bool with_current = pick(0, 7) != 0;
    // Most paths lie on a page; some start near the ends of 32 bits.
    const std::int64_t centre = pick(0, 4) == 0 ? (pick(0, 1) ? 1 : -1) * (INT32_MAX - pick(0, 200000)) : 0;
    std::size_t count = static_cast<std::size_t>(pick(0, 40));
    if (pick(0, 9) == 0) count = static_cast<std::size_t>(pick(41, 200));
    if (bezier) count -= count % 3;
    std::vector<POINTL> pts;
    std::int64_t x = centre + pick(0, 9600), y = centre + pick(0, 13200);
    for (std::size_t i = 0; i < count; ++i) {
      if (centre != 0 && pick(0, 15) == 0) {
        // To the other end of 32 bits: a step of nearly 2^32, which 32-bit
        // arithmetic would take for a small one.
        x = -x - 1;
        y = -y - 1;
      } else {
        x += step();
        y += step();
      }
      pts.push_back({clamp32(x), clamp32(y)});
    }
    XLPointScale scale;
    if (pick(0, 2) == 0) {
      scale.offset_x = clamp32(centre + pick(-70000, 70000));
      scale.offset_y = clamp32(centre + pick(-70000, 70000));
    }
    const POINTL start{clamp32(centre + pick(0, 9600)), clamp32(centre + pick(0, 13200))};
    POINTL current = start;
    POINTL* current_ptr = with_current ? &current : nullptr;

    const ModelRun want =
        ModelBuildRun(pts, {scale.offset_x, scale.offset_y}, with_current ? &start : nullptr, allow_relative, bezier);
    const XLPointRun got = BuildXLPointRun(pts, scale, current_ptr, allow_relative, bezier);
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(want.length, got.length);
    if (want.length == 0) continue;
    EXPECT_EQ(want.point_type, got.point_type);
    EXPECT_EQ(want.relative, got.relative);
    ASSERT_BYTES_EQ(want.data, RunBytes(got));
    if (with_current) {
      EXPECT_EQ(want.current.x, current.x);
      EXPECT_EQ(want.current.y, current.y);
    }
  }
}

// Runs longer than the builder takes at once, with their bytes written out:
// lines and curves that the blocks carry and points after them, and a
// point list with nothing in it.
TEST(XLPointRun, LongRunsPackTheSameBytesAsShortOnes) {
  const struct {
    const char* name;
    std::vector<POINTL> pts;
    POINTL current;
    bool bezier;
    int length;
    std::uint8_t type;
    bool relative;
    const char* bytes;
    POINTL current_after;
  } cases[] = {
      {"nothing to send", {}, {7, 8}, false, 0, kXLNoPointType, false, "", {7, 8}},
      {"ten steps of a byte",
       {{101, 99}, {102, 98}, {103, 97}, {104, 96}, {105, 95}, {106, 94}, {107, 93}, {108, 92}, {109, 91}, {110, 90}},
       {100, 100}, false, 10, 1, true,
       "01 FF 01 FF 01 FF 01 FF 01 FF 01 FF 01 FF 01 FF 01 FF 01 FF", {110, 90}},
      {"absolute bytes beat sixteen-bit steps",
       {{0, 0}, {200, 250}, {0, 0}, {200, 250}, {0, 0}, {200, 250}, {0, 0}, {200, 250}, {0, 0}, {200, 250}},
       {0, 0}, false, 10, 0, false,
       "00 00 C8 FA 00 00 C8 FA 00 00 C8 FA 00 00 C8 FA 00 00 C8 FA", {200, 250}},
      {"the last step needs sixteen bits",
       {{1001, 1000}, {1002, 1000}, {1003, 1000}, {1004, 1000}, {1005, 1000}, {1006, 1000}, {1007, 1000},
        {1008, 1000}, {1009, 1000}, {1309, 999}},
       {1000, 1000}, false, 10, 3, true,
       "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
       "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 2C 01 FF FF",
       {1309, 999}},
      {"three curve segments",
       {{1010, 990}, {1020, 980}, {1300, 1000}, {1290, 1000}, {1300, 1500}, {1400, 1000}, {1400, 1001},
        {1401, 1000}, {1402, 999}},
       {1000, 1000}, true, 9, 3, true,
       "0A 00 F6 FF 14 00 EC FF 2C 01 00 00"   // from (1000, 1000)
       "F6 FF 00 00 00 00 F4 01 64 00 00 00"   // from (1300, 1000)
       "00 00 01 00 01 00 00 00 02 00 FF FF",  // from (1400, 1000)
       {1402, 999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    POINTL current = c.current;
    const XLPointRun run = BuildXLPointRun(c.pts, XLPointScale{}, &current, true, c.bezier);
    ASSERT_EQ(c.length, run.length);
    EXPECT_EQ(c.type, run.point_type);
    EXPECT_EQ(c.relative, run.relative);
    EXPECT_BYTES_EQ(hex(c.bytes), RunBytes(run));
    EXPECT_EQ(c.current_after.x, current.x);
    EXPECT_EQ(c.current_after.y, current.y);
  }
}

// Runs of 1 to 17 points, around the blocks the builder takes at once: unit
// steps, then a last step at the edge of a type's range or one past it, every
// step with the same vertical part. The origin is far, so only the relative
// form can carry the points; the last step decides the type, or ends the run
// before it when nothing carries it.
TEST(XLPointRun, TheLastStepDecidesTheTypeWhereverTheRunEnds) {
  const struct {
    std::int32_t step, dy;
    int type;  // -1: the last point starts the next run
    const char* unit;
    const char* last;
  } rows[] = {
      {127, -1, 1, "01 FF", "7F FF"},
      {-128, -1, 1, "01 FF", "80 FF"},
      {128, -1, 3, "01 00 FF FF", "80 00 FF FF"},
      {-129, -1, 3, "01 00 FF FF", "7F FF FF FF"},
      {128, 1, 0, "01 01", "80 01"},  // nothing negative: ubyte
      {255, 1, 0, "01 01", "FF 01"},
      {256, 1, 3, "01 00 01 00", "00 01 01 00"},  // sint16 before uint16
      {32767, -1, 3, "01 00 FF FF", "FF 7F FF FF"},
      {-32768, -1, 3, "01 00 FF FF", "00 80 FF FF"},
      {32768, 1, 2, "01 00 01 00", "00 80 01 00"},
      {65535, 1, 2, "01 00 01 00", "FF FF 01 00"},
      {32768, -1, -1, "01 FF", ""},  // beside a negative step nothing carries it
      {65536, 1, -1, "01 01", ""},
      {-32769, -1, -1, "01 FF", ""},
  };
  XLPointScale far;
  far.offset_x = -70000;
  far.offset_y = -70000;
  for (const auto& row : rows) {
    for (int length = 1; length <= 17; ++length) {
      SCOPED_TRACE(std::to_string(row.step) + ", " + std::to_string(row.dy) + " after " +
                   std::to_string(length - 1) + " unit steps");
      std::vector<POINTL> pts;
      for (int i = 1; i < length; ++i) pts.push_back({1000 + i, 1000 + i * row.dy});
      pts.push_back({1000 + (length - 1) + row.step, 1000 + length * row.dy});
      std::string want;
      for (int i = 1; i < length; ++i) want += std::string(row.unit) + " ";
      want += row.last;
      const int want_length = row.type < 0 ? length - 1 : length;

      POINTL current{1000, 1000};
      const XLPointRun run = BuildXLPointRun(pts, far, &current, true, false);
      ASSERT_EQ(want_length, run.length);
      if (want_length == 0) continue;
      EXPECT_TRUE(run.relative);
      EXPECT_EQ(row.type < 0 ? 1 : row.type, run.point_type);
      EXPECT_BYTES_EQ(hex(want), RunBytes(run));
      EXPECT_EQ(pts[want_length - 1].x, current.x);

      // The same run packed into a kept buffer.
      XLPointBuffer buffer;
      current = {1000, 1000};
      const XLPointRun kept = BuildXLPointRun(pts, far, &current, true, false, buffer);
      ASSERT_EQ(want_length, kept.length);
      EXPECT_EQ(nullptr, kept.data);
      EXPECT_BYTES_EQ(hex(want), vtest::Bytes(kept.packed().begin(), kept.packed().end()));
    }
  }
}

// Which form a run goes in when both carry it: relative unless absolute
// takes fewer bytes a point.
TEST(XLPointRun, AbsoluteOnlyWhenItTakesFewerBytes) {
  const struct {
    const char* name;
    std::vector<POINTL> pts;
    POINTL current;
    bool relative;
    std::uint8_t type;
    const char* bytes;
  } cases[] = {
      {"both sbyte", {{10, -10}, {-20, 20}}, {0, 0}, true, 1, "0A F6 E2 1E"},
      {"both sixteen bits", {{300, 0}, {-300, 0}}, {0, 0}, true, 3, "2C 01 00 00 A8 FD 00 00"},
      {"uint16 absolute, sbyte steps", {{40001, 40000}, {40000, 40001}}, {40000, 40000}, true, 1, "01 00 FF 01"},
      {"ubyte absolute, sint16 steps", {{200, 0}, {0, 200}}, {-200, 0}, false, 0, "C8 00 00 C8"},
      {"a step past sint16 and uint16: sint16 absolute",
       {{30000, 0}, {-2769, 0}, {-2768, 0}}, {30000, 0}, false, 3,
       "30 75 00 00 2F F5 00 00 30 F5 00 00"},
      {"no current point", {{1, 2}, {3, 4}}, {0, 0}, false, 1, "01 02 03 04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    POINTL current = c.current;
    const bool with_current = std::string(c.name) != "no current point";
    const XLPointRun run = BuildXLPointRun(c.pts, XLPointScale{}, with_current ? &current : nullptr, true, false);
    ASSERT_EQ(static_cast<int>(c.pts.size()), run.length);
    EXPECT_EQ(c.relative, run.relative);
    EXPECT_EQ(c.type, run.point_type);
    EXPECT_BYTES_EQ(hex(c.bytes), RunBytes(run));
  }
}

// One buffer kept across runs: short runs inside it, long ones in its
// allocation, which a longer run replaces and a shorter one reuses.
TEST(XLPointRun, AKeptBufferCarriesRunsOfEveryLength) {
  auto steps = [](int count, LONG dx) {
    std::vector<POINTL> pts;
    for (int i = 1; i <= count; ++i) pts.push_back({1000 + i * dx, 1000});
    return pts;
  };
  auto repeated = [](const char* unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::string(unit) + " ";
    return s;
  };
  const struct {
    int count;
    LONG dx;
    const char* unit;
  } runs[] = {
      {3, 1, "01 00"},  {128, 1, "01 00"},  {129, 1, "01 00"},           {1000, 300, "2C 01 00 00"},
      {5, 1, "01 00"},  {2000, 2, "02 00"}, {1500, 300, "2C 01 00 00"}, {2, -300, "D4 FE 00 00"},
  };
  XLPointBuffer buffer;
  for (const auto& r : runs) {
    SCOPED_TRACE(std::to_string(r.count) + " points");
    const std::vector<POINTL> pts = steps(r.count, r.dx);
    POINTL current{1000, 1000};
    const XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, false, buffer);
    ASSERT_EQ(r.count, run.length);
    EXPECT_BYTES_EQ(hex(repeated(r.unit, r.count)), vtest::Bytes(run.packed().begin(), run.packed().end()));
  }
}

TEST(XLPointRun, AWalkToTheEndOfThirtyTwoBitsStopsBeforeJumpingToTheOtherEnd) {
  // Steps of +65535 (uint16 offsets) up to 100 short of the largest
  // coordinate, then a point 100 above the smallest: a step of 200 - 2^32,
  // which 32-bit arithmetic would take for +200.
  std::vector<POINTL> pts;
  for (std::int64_t i = 0; i < 32768; ++i) pts.push_back({static_cast<LONG>(INT32_MAX - 100 - (32767 - i) * 65535), 0});
  pts.push_back({INT32_MIN + 100, 0});
  POINTL current{pts[0].x, 0};
  XLPointRun run = BuildXLPointRun(pts, XLPointScale{}, &current, true, false);
  ASSERT_EQ(32768, run.length);
  EXPECT_TRUE(run.relative);
  EXPECT_EQ(2, run.point_type);  // uint16
  EXPECT_EQ(INT32_MAX - 100, current.x);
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
