// The downscaler: its decision, scale tables worked out by hand, and rows
// against an area average computed independently in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/downscale.h"

namespace {

using vorlgfx::DecideImageDownscale;
using vorlgfx::DownscaleChoice;
using vorlgfx::DownscalerState;
using vorlgfx::DownscaleSettings;
using vorlgfx::ScaleTableEntry;

// The pointer reads straight into the block's own memory and carries no length, so the block has
// to outlive it and the caller has to know the entry count, which is the destination size given to
// BuildScaleTable. Check empty() first.
const ScaleTableEntry* Table(const vorlgfx::LockedBlock& b) { return reinterpret_cast<const ScaleTableEntry*>(b.data()); }

// Weights are in 1/256 of a source pixel. One output spans 1000 x 256 / 300 = 853.33 units, and
// 853 = 3 x 256 + 85, which is why the first edge falls 85/256 into source 3.
TEST(Downscale, ThousandToThreeHundredSharesPixelThree) {
  const auto table = vorlgfx::BuildScaleTable(1000, 300);
  ASSERT_FALSE(table.empty());
  const ScaleTableEntry* t = Table(table);
  // Output 0: source 0-2 whole and 85/256 of source 3; output 1 starts at 3
  // with the other 171/256.
  EXPECT_EQ(t[0].first, 0);
  EXPECT_EQ(t[0].first_weight, 256);
  EXPECT_EQ(t[0].last, 3);
  EXPECT_EQ(t[0].last_weight, 85);
  EXPECT_EQ(t[1].first, 3);
  EXPECT_EQ(t[1].first_weight, 171);
  EXPECT_EQ(t[299].last, 999);
  EXPECT_EQ(t[299].last_weight, 256);
  // Every source pixel is counted whole, once.
  std::uint32_t total = 0;
  // An entry covers its first weight, 256 for each pixel strictly between first and last, and its
  // last weight. Output 0 gives 256 + 2 x 256 + 85 = 853. The test on last > first keeps the
  // unsigned subtraction from wrapping when an output lies within one source pixel.
  for (int i = 0; i < 300; ++i) {
    total += t[i].first_weight + 256u * (t[i].last > t[i].first ? t[i].last - t[i].first - 1u : 0u);
    // With first equal to last, first_weight already holds the whole share, so adding last_weight
    // would count that pixel twice.
    if (t[i].last != t[i].first) total += t[i].last_weight;
  }
  EXPECT_EQ(total, 1000u * 256u);
}

// An empty block is how a refusal is reported. Equal sizes are still accepted, so an axis that
// stays as it is can have a table too.
TEST(Downscale, TablesRefuseToGrow) {
  EXPECT_TRUE(vorlgfx::BuildScaleTable(3, 4).empty());
  EXPECT_TRUE(vorlgfx::BuildScaleTable(0, 0).empty());
  EXPECT_FALSE(vorlgfx::BuildScaleTable(4, 4).empty());
}

TEST(Downscale, DecisionFollowsSettingsSourceAndRop) {
  // In order: the switch, the target resolution, then the device resolution on both axes. Here 600
  // device pixels make one inch, which needs 150 source pixels.
  const DownscaleSettings on{1, 150, 600, 600};
  struct Case {
    const char* what;
    DownscaleSettings settings;
    std::uint32_t bpp, src_w, src_h, dest_w, dest_h;
    int constant;
    std::uint8_t rop;
    bool reduce;
    std::uint32_t new_w, new_h;
  };
  // Worked sizes: 600 device pixels at 150 of 600 dpi want 150 columns, but 2400 / 150 = 16 is
  // above the limit of 14, so the width becomes 2400 / 14 rounded up, 172. The height goes the
  // same way: 25 rows want about 6, and 100 / 14 rounded up gives 8. In the 32-bit case the width
  // wants 200 / 4 = 50, which it already has, so only the height shrinks, from 400 to 100.
  const Case cases[] = {
      {"2400 wide drawn one inch: 150, ratio 16, raised to 172", on, 24, 2400, 100, 600, 25, 2, 0xCC, true, 172, 8},
      {"destination larger than the source at the target", on, 24, 100, 100, 600, 600, 2, 0xCC, false, 0, 0},
      {"switch off", {0, 150, 600, 600}, 24, 2400, 100, 600, 25, 2, 0xCC, false, 0, 0},
      {"no target resolution", {1, 0, 600, 600}, 24, 2400, 100, 600, 25, 2, 0xCC, false, 0, 0},
      {"8-bit source", on, 8, 2400, 100, 600, 25, 2, 0xCC, false, 0, 0},
      {"1-bit source", on, 1, 2400, 100, 600, 25, 2, 0xCC, false, 0, 0},
      {"not SRCCOPY", on, 24, 2400, 100, 600, 25, 2, 0x66, false, 0, 0},
      {"32-bit source, height only", on, 32, 50, 400, 200, 400, 2, 0xCC, true, 50, 100},
      {"16-bit source", on, 16, 800, 800, 400, 400, 2, 0xCC, true, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownscaleChoice choice;
    EXPECT_EQ(DecideImageDownscale(c.settings, choice, c.bpp, c.src_w, c.src_h, c.dest_w, c.dest_h, c.constant,
                                   c.rop),
              c.reduce);
    EXPECT_EQ(choice.on, c.reduce);
    if (c.reduce) {
      EXPECT_EQ(choice.new_width, c.new_w);
      EXPECT_EQ(choice.new_height, c.new_h);
      ASSERT_TRUE(choice.state);
      // The decision and Prepare must agree on the limits: a size chosen here that Prepare refused
      // would leave the caller with a reduction it can't carry out.
      EXPECT_TRUE(choice.state->Prepare(c.src_w, c.src_h, choice.new_width, choice.new_height));
    }
  }
}

// Each axis is checked by itself, so growth in one is refused even when the other shrinks.
TEST(Downscale, PrepareRefusesGrowthAndRatiosAbove14) {
  DownscalerState s;
  ASSERT_TRUE(s.Init(600, 600, 300));
  EXPECT_FALSE(s.Prepare(100, 100, 101, 50));
  EXPECT_FALSE(s.Prepare(100, 100, 50, 101));
  EXPECT_FALSE(s.Prepare(150, 10, 10, 10));  // 15
  EXPECT_TRUE(s.Prepare(140, 10, 10, 10));   // 14
  EXPECT_FALSE(s.Prepare(0, 10, 0, 10));
  // Prepare depends on a successful Init, so a fresh state refuses sizes that would otherwise be
  // fine.
  DownscalerState off;
  EXPECT_FALSE(off.Prepare(10, 10, 5, 5));
  EXPECT_FALSE(off.Init(0, 600, 300));
}

// Runs every source row through the state; the output rows in order.
std::vector<std::uint8_t> FeedRows(DownscalerState& s, const std::vector<std::uint8_t>& pixels, std::uint32_t w,
                              std::uint32_t h) {
  std::vector<std::uint8_t> out;
  // Prepare must have run by now, since new_width() sizes this buffer. Rows are three bytes a
  // pixel with no padding, both in and out.
  std::vector<std::uint8_t> row(std::size_t{s.new_width()} * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    // A negative result is a refusal, 0 means more source rows are needed, and a positive one
    // means an output row is ready to be copied before the next row is fed.
    const int n = s.ScaleRow(pixels.data() + std::size_t{y} * w * 3, std::size_t{w} * 3);
    EXPECT_GE(n, 0) << "row " << y;
    if (n > 0) {
      EXPECT_EQ(s.CopyOutputRow(row.data(), row.size()), row.size());
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}

// The edges fall at 341 and 682 of 1024 units, so the outer outputs differ in weight (341 and
// 342), yet 63.6 and 64.1 both round to 64. The middle one takes 171 + 170 units of white and
// stays 255.
TEST(Downscale, FourToThreeByHand) {
  DownscalerState s;
  ASSERT_TRUE(s.Init(600, 600, 300));
  ASSERT_TRUE(s.Prepare(4, 1, 3, 1));
  // Output 0 = (0 x 256 + 255 x 85) / 341, output 1 = 255, output 2 = (255 x 86) / 342, rounded.
  const std::vector<std::uint8_t> row = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(FeedRows(s, row, 4, 1), (std::vector<std::uint8_t>{64, 64, 64, 255, 255, 255, 64, 64, 64}));
}

// The area average of the pixels a source box [x0, x1) x [y0, y1) covers,
// with fractional coverage at its edges.
double AreaAverage(const std::vector<std::uint8_t>& px, std::uint32_t w, double x0, double x1, double y0, double y1,
                   int c) {
  double sum = 0, area = 0;
  for (std::uint32_t y = static_cast<std::uint32_t>(y0); y < std::ceil(y1); ++y) {
    // The overlap of pixel row y with the box: 1 inside, a fraction at an edge. For a box from 0
    // to 1.33, pixel 0 counts 1 and pixel 1 counts 0.33.
    const double cy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    for (std::uint32_t x = static_cast<std::uint32_t>(x0); x < std::ceil(x1); ++x) {
      const double cx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      sum += cx * cy * px[(std::size_t{y} * w + x) * 3 + static_cast<std::size_t>(c)];
      area += cx * cy;
    }
  }
  return sum / area;
}

TEST(Downscale, RowsMatchAnIndependentAreaAverage) {
  struct Case {
    std::uint32_t w, h, nw, nh;
  };
  std::srand(7);
  // The sizes mix fractional ratios on both axes, one axis left unchanged (64 to 64, 90 to 90),
  // and exactly 14 on both, the largest ratio Prepare takes.
  for (const Case& c : {Case{1000, 30, 300, 9}, Case{37, 41, 5, 3}, Case{64, 64, 64, 20}, Case{90, 90, 7, 90},
                        Case{140, 140, 10, 10}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.nw) + "x" +
                 std::to_string(c.nh));
    std::vector<std::uint8_t> px(std::size_t{c.w} * c.h * 3);
    for (auto& b : px) b = static_cast<std::uint8_t>(std::rand() & 0xFF);
    DownscalerState s;
    ASSERT_TRUE(s.Init(600, 600, 300));
    ASSERT_TRUE(s.Prepare(c.w, c.h, c.nw, c.nh));
    const auto out = FeedRows(s, px, c.w, c.h);
    // This has to stop the test on a mismatch, because the loops below index out by the expected
    // size.
    ASSERT_EQ(out.size(), std::size_t{c.nw} * c.nh * 3);
    const double sx = double(c.w) / c.nw, sy = double(c.h) / c.nh;
    int worst = 0;
    for (std::uint32_t y = 0; y < c.nh; ++y)
      for (std::uint32_t x = 0; x < c.nw; ++x)
        for (int k = 0; k < 3; ++k) {
          const double ref = AreaAverage(px, c.w, x * sx, (x + 1) * sx, y * sy, (y + 1) * sy, k);
          const int got = out[(std::size_t{y} * c.nw + x) * 3 + static_cast<std::size_t>(k)];
          worst = std::max(worst, std::abs(got - static_cast<int>(std::lround(ref))));
        }
    // 8-bit weights round the coverage of the edge pixels, two passes round twice.
    EXPECT_LE(worst, 2);
  }
}

TEST(Downscale, SixteenHeldRowsAreTheLimit) {
  DownscalerState s;
  ASSERT_TRUE(s.Init(600, 600, 300));
  ASSERT_TRUE(s.Prepare(1, 140, 1, 10));  // 14 rows an output row, 15 with a shared one
  std::vector<std::uint8_t> row(3, 9);
  int outputs = 0;
  // The ratio is exactly 14, so an output row completes on every 14th source row, 10 in all. The
  // rows are not copied out here, and ScaleRow carries on regardless.
  for (int y = 0; y < 140; ++y) {
    const int n = s.ScaleRow(row.data(), row.size());
    ASSERT_GE(n, 0);
    outputs += n > 0;
  }
  EXPECT_EQ(outputs, 10);
  EXPECT_EQ(s.ScaleRow(row.data(), row.size()), -1) << "a row past the image";
}

}  // namespace
