// Poster cut marks and N-up borders on an A4 sheet at 600 dpi, read back
// with the test decoder: the pen, and every line at the device pixels worked
// out by hand (printable area 4762 x 6817 pixels from (99, 99); 10 mm is 236
// pixels; a quarter-point pen is 2 pixels, inset by 2).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/page_marks.h"
#include "page_records.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "xl_decoder.h"
#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev_->tracker = CreateTransformTracker(pdev_.get(), 0);
    XLAttachSink(pdev_->job.writer, &sink_);
    ResetXLStateCache(pdev_->job.writer.cache);
    PageState& p = pdev_->page;
    p.logical.page = p.output = PaperRecord(2100, 2970);
    p.layout.pages_per_side = 1;
    p.layout.nup_columns = p.layout.nup_rows = 1;
    p.layout.scale_percent = 100;
    p.layout.resolution_x = p.layout.resolution_y = 600;
  }

  std::vector<vtest::xl::Operation> Ops() {
    const auto r = vtest::xl::DecodeFragment(sink_.bytes);
    EXPECT_TRUE(r.ok) << r.error;
    return r.ops;
  }

  // "x,y-x,y" for each NewPath ... PaintPath line.
  static std::vector<std::string> Lines(const std::vector<vtest::xl::Operation>& ops) {
    std::vector<std::string> out;
    std::string line;
    for (const auto& op : ops) {
      using vtest::xl::XLAttribute;
      if (op.name() == "SetCursor") {
        const auto* p = op.get(XLAttribute::Point);
        line = std::to_string(p->i(0)) + "," + std::to_string(p->i(1));
      } else if (op.name() == "LinePath") {
        const auto* p = op.get(XLAttribute::EndPoint);
        out.push_back(line + "-" + std::to_string(p->i(0)) + "," + std::to_string(p->i(1)));
      }
    }
    return out;
  }

  // The page transform operators in order, as their listing.
  static std::vector<std::string> Transforms(const std::vector<vtest::xl::Operation>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops)
      if (op.name().rfind("SetPage", 0) == 0) out.push_back(op.str());
    return out;
  }

  static std::string Setter(const std::vector<vtest::xl::Operation>& ops, const std::string& name) {
    for (const auto& op : ops)
      if (op.name() == name) return op.str();
    return "";
  }

  std::unique_ptr<PrinterPdev> pdev_ = std::make_unique<PrinterPdev>();
  CaptureSink sink_;
};

TEST(MarkPen, AQuarterPointAtEachResolution) {
  struct Case {
    std::uint16_t dpi;
    std::uint16_t width;
    std::int32_t inset;
  };
  // 0 counts as 600; at 1200 the quarter point is 4.17 pixels.
  for (const Case& c : {Case{600, 2, 2}, Case{0, 2, 2}, Case{1200, 4, 3}, Case{300, 1, 1}}) {
    SCOPED_TRACE(c.dpi);
    const MarkPen p = MarkPenFor(c.dpi, c.dpi);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.inset_x, c.inset);
    EXPECT_EQ(p.inset_y, c.inset);
  }
}

TEST_F(MarksTest, CutMarksAtTheCornersAndEdgeCentresOfThePrintableArea) {
  pdev_->page.layout.poster_columns = pdev_->page.layout.poster_rows = 2;
  ASSERT_EQ(WritePosterCutMarks(*pdev_), 0);
  const auto ops = Ops();
  EXPECT_EQ(Lines(ops), (std::vector<std::string>{
                            "2,6815-238,6815", "2,6815-2,6579",        // lower left
                            "2,2-238,2", "2,2-2,238",                  // upper left
                            "4760,6815-4524,6815", "4760,6815-4760,6579",  // lower right
                            "4760,2-4524,2", "4760,2-4760,238",        // upper right
                            "2263,6815-2499,6815", "2263,2-2499,2",    // centres of the lower and upper edges
                            "2,3526-2,3290", "4760,3526-4760,3290",    // of the left and right edges
                        }));
  EXPECT_EQ(Setter(ops, "SetLineDash"), "SetLineDash LineDashStyle=uint16_array[2](40,10)");
  EXPECT_EQ(Setter(ops, "SetPenWidth"), "SetPenWidth PenWidth=uint16(2)");
  EXPECT_EQ(Setter(ops, "SetLineJoin"), "SetLineJoin LineJoinStyle=ubyte(1)");
  EXPECT_EQ(Setter(ops, "SetLineCap"), "SetLineCap LineCapStyle=ubyte(1)");
  EXPECT_EQ(Setter(ops, "SetROP"), "SetROP ROP3=ubyte(240)");
  EXPECT_EQ(Setter(ops, "SetPenSource"), "SetPenSource RGBColor=ubyte_array[3](0,0,0)");
  EXPECT_EQ(Setter(ops, "SetBrushSource"), "SetBrushSource NullBrush=ubyte(0)");
  // Drawn from the printable area's corner, then back to the identity.
  EXPECT_EQ(Transforms(ops), (std::vector<std::string>{
                                 "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(99,99)",
                                 "SetPageRotation PageAngle=sint16(0)", "SetPageScale PageScale=real32_xy(1,1)",
                                 "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0,0)",
                                 "SetPageRotation PageAngle=sint16(0)", "SetPageScale PageScale=real32_xy(1,1)"}));
  EXPECT_EQ(pdev_->tracker->cached.valid, 1);  // the cache's state is back
}

TEST_F(MarksTest, BordersInsideEachCellUsedOnTheSide) {
  PageLayout& l = pdev_->page.layout;
  l.pages_per_side = 4;
  l.nup_columns = l.nup_rows = 2;
  l.nup_order = 3;
  ASSERT_EQ(WriteNupBorders(*pdev_, 3), 0);  // a side holding three pages
  const auto ops = Ops();
  EXPECT_EQ(Lines(ops), (std::vector<std::string>{
                            // the top left cell: 99..2480 x 99..3507
                            "101,101-101,3505", "101,3505-2478,3505", "2478,3505-2478,101", "2478,101-101,101",
                            // the top right: 2480..4861
                            "2482,101-2482,3505", "2482,3505-4859,3505", "4859,3505-4859,101", "4859,101-2482,101",
                            // the bottom left: 3507..6916
                            "101,3509-101,6914", "101,6914-2478,6914", "2478,6914-2478,3509", "2478,3509-101,3509",
                        }));
  EXPECT_EQ(Setter(ops, "SetLineDash"), "SetLineDash SolidLine=ubyte(0)");
  // The sheet's own transform is the identity.
  EXPECT_EQ(Transforms(ops).at(1), "SetPageOrigin PageOrigin=sint16_xy(0,0)");
}

TEST_F(MarksTest, AFailedWriteFailsTheMarksAndLeavesTheCacheAsItWas) {
  sink_.fail_write = 5;
  sink_.fail_after = true;
  pdev_->page.layout.poster_columns = 2;
  EXPECT_EQ(WritePosterCutMarks(*pdev_), -1);
  EXPECT_EQ(pdev_->tracker->cached.valid, 1);
}

}  // namespace
}  // namespace vorlgfx::testing
