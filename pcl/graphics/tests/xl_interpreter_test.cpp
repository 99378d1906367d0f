// Streams of the writer printed by a real PCL XL interpreter: the three
// faults found that way stay mended. A real-valued MiterLength stopped the
// job at SetMiterLimit; a palette with fewer entries than its pixels' index
// depth reaches was refused; a range-reduced rectangle was stroked as wide as
// its divisor times the pen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "render_tool.h"
#include "vplat/gdi_services.h"
#include "xl_test_sink.h"
#include "stream_read.h"

namespace vorlgfx::testing {
namespace {

using vtest::RenderTool;

class XLInterpreterTest : public XLWriterTest {
 protected:
  void SetUp() override {
    XLWriterTest::SetUp();
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlgfx-xl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // One A4 page at 600 dots an inch with `draw` on it, rendered at `dpi`: an
  // empty text when the interpreter printed it without complaint.
  std::string Print(const std::function<void(XLWriter&)>& draw, int dpi = 50) {
    const std::string head = ") HP-PCL XL;2;1;writer test\n";
    if (XLPutRawBytes(w(), head.data(), head.size()) || XLBeginSession(w(), 600, 600, XLMeasure::Inch, 0) ||
        XLOpenDataSource(w(), XLSourceType::Default, XLDataOrg::BinaryLowByteFirst))
      return "the session could not be written";
    XLPageSetup page;
    page.media_size = 2;  // A4
    if (XLBeginPage(w(), page)) return "the page could not be begun";
    ResetXLStateCache(w().cache);
    draw(w());
    if (XLEndPage(w(), 0) || XLCloseDataSource(w()) || XLEndSession(w())) return "the job could not be ended";
    const vtest::Bytes bytes = Take();
    const auto job = dir_ / "job.prn";
    std::ofstream(job, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    const auto log = dir_ / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + job.string() + "' '" + (dir_ / "pages").string() +
                                "' " + std::to_string(dpi) + " 1 > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) == 0) return {};
    std::ifstream in(log);
    return vtest::ReadAllText(in);
  }

  std::filesystem::path dir_;
};

TEST_F(XLInterpreterTest, AMiterLimitBetweenWholeNumbersIsTaken) {
  EXPECT_EQ("", Print([](XLWriter& w) {
    ASSERT_EQ(0, XLSetMiterLimit(w, 2.5f));
    ASSERT_EQ(0, XLSetLineJoin(w, XLLineJoin::Miter));
    ASSERT_EQ(0, XLSetPenWidth(w, 30));
    ASSERT_EQ(0, XLSetPenRGB(w, 0, 0, 0));
    ASSERT_EQ(0, XLSetBrushNull(w));
    ASSERT_EQ(0, XLNewPath(w));
    ASSERT_EQ(0, XLSetCursor(w, {600, 600}));
    POINTL current{600, 600};
    const POINTL points[] = {{1200, 700}, {600, 800}};
    ASSERT_EQ(0, XLLinePathPoints(w, points, current));
    ASSERT_EQ(0, XLPaintPath(w));
  }));
}

TEST_F(XLInterpreterTest, AThreeColourPaletteServesEightBitPixels) {
  static const std::uint8_t kPalette[] = {255, 0, 0, 0, 160, 0, 0, 0, 255};
  std::uint8_t raster[8 * 8];
  for (int i = 0; i < 64; ++i) raster[i] = static_cast<std::uint8_t>(i % 3);
  EXPECT_EQ("", Print([&](XLWriter& w) {
    XLRasterPattern p;
    p.color_space = XLColorSpace::RGB;
    p.palette = kPalette;
    p.mapping = XLColorMapping::Indexed;
    p.depth = XLColorDepth::Bits8;
    p.source_width = p.source_height = 8;
    p.dest_width = p.dest_height = 64;
    p.pattern_id = 1;
    p.raster = raster;
    ASSERT_EQ(0, XLSetBrushPattern(w, p));
    ASSERT_EQ(0, XLSetPenNull(w));
    ASSERT_EQ(0, XLRectangle(w, 600, 600, 1800, 1400));
  }));
}

TEST_F(XLInterpreterTest, AWideRectangleIsStrokedWithItsOwnPen) {
  // Its left edge lies on the page, the rest far beyond it: the box needs a
  // divisor of 2 to be sent. The pen is 40 dots, 10 pixels at 150 dpi.
  ASSERT_EQ("", Print(
                    [](XLWriter& w) {
                      ASSERT_EQ(0, XLSetPenWidth(w, 40));
                      ASSERT_EQ(0, XLSetPenRGB(w, 0, 0, 0));
                      ASSERT_EQ(0, XLSetBrushNull(w));
                      ASSERT_EQ(0, XLRectangle(w, 600, 600, 70600, 2600));
                    },
                    150));
  vplat::DibPicture page;
  std::string error;
  ASSERT_TRUE(vplat::read_png(dir_ / "pages" / "page-1.png", page, &error)) << error;
  // Dark pixels across the row through the middle of the left edge.
  const int y = 400;  // 1600 dots
  int dark = 0;
  for (int x = 100; x < 200; ++x) {
    const std::uint8_t* px = page.bits.data() + (static_cast<std::size_t>(y) * page.width() + x) * 4;
    if (px[0] < 128 && px[1] < 128 && px[2] < 128) ++dark;
  }
  EXPECT_GE(dark, 9);
  EXPECT_LE(dark, 11);
}

}  // namespace
}  // namespace vorlgfx::testing
