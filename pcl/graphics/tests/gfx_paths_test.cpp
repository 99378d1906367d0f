// Paths drawn on a printer DC: each shape takes its cheapest operator,
// clips are set once and kept, a geometric pen follows the world transform,
// and the interpreter prints the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "vplat/gdi_services.h"

namespace vorlgfx::testing {
namespace {

using vtest::xl::Operation;

class PathsTest : public GfxDcTest {
 protected:
  // The operators of one printed page drawn by `draw`.
  std::vector<Operation> DrawPage(const std::function<void(HDC)>& draw) {
    EXPECT_GT(Start(), 0);
    EXPECT_TRUE(Page(draw));
    stream_ = Finish();
    const auto decoded = vtest::xl::DecodeJob(stream_);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.job.ops;
  }

  // The operators of the drawing: between the page's "KVSR" comment and its
  // closing one.
  static std::vector<Operation> Drawing(const std::vector<Operation>& ops) {
    auto first = std::find_if(ops.begin(), ops.end(), [](const Operation& op) {
      return op.op() == XLOperator::Comment && op.get(XLAttribute::CommentData)->text().rfind("KVSR", 0) == 0;
    });
    if (first == ops.end()) return {};
    // Up to the page's closing comment.
    auto last = std::find_if(first + 1, ops.end(), [](const Operation& op) { return op.op() == XLOperator::Comment; });
    return std::vector<Operation>(first + 1, last);
  }

  static std::vector<std::string> Names(const std::vector<Operation>& ops) { return vtest::xl::OperatorNames(ops); }
  static long Count(const std::vector<Operation>& ops, XLOperator op) {
    return std::count_if(ops.begin(), ops.end(), [&](const Operation& o) { return o.op() == op; });
  }
  static const Operation* Find(const std::vector<Operation>& ops, XLOperator op) {
    auto it = std::find_if(ops.begin(), ops.end(), [&](const Operation& o) { return o.op() == op; });
    return it == ops.end() ? nullptr : &*it;
  }

  vtest::Bytes stream_;
};

std::vector<std::int64_t> Box(const Operation* op) {
  const auto* v = op ? op->get(XLAttribute::BoundingBox) : nullptr;
  return v ? v->ints : std::vector<std::int64_t>{};
}

TEST_F(PathsTest, RectanglesAndEllipsesTakeTheirOwnOperators) {
  const auto ops = Drawing(DrawPage([](HDC dc) {
    Rectangle(dc, 100, 200, 400, 300);
    Ellipse(dc, 500, 200, 900, 400);
  }));
  // The page's first drawing clears any clip of the page before it.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().op(), XLOperator::SetClipToPage);
  EXPECT_EQ(Box(Find(ops, XLOperator::Rectangle)), (std::vector<std::int64_t>{100, 200, 399, 299}));
  EXPECT_EQ(Box(Find(ops, XLOperator::Ellipse)), (std::vector<std::int64_t>{500, 200, 899, 399}));
  EXPECT_EQ(Count(ops, XLOperator::PaintPath), 0);
  EXPECT_RENDERS(stream_, 1, "shapes");
}

TEST_F(PathsTest, PolygonsFollowTheirFillRule) {
  const POINT star[] = {{300, 100}, {400, 400}, {150, 200}, {450, 200}, {200, 400}};
  struct Case {
    int rule;
    std::int64_t mode;
  };
  for (const Case& c : {Case{ALTERNATE, 1}, Case{WINDING, 0}}) {
    SCOPED_TRACE(c.rule);
    const auto ops = Drawing(DrawPage([&](HDC dc) {
      SetPolyFillMode(dc, c.rule);
      Polygon(dc, star, 5);
    }));
    const Operation* fill = Find(ops, XLOperator::SetFillMode);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->get(XLAttribute::FillMode)->i(), c.mode);
    EXPECT_EQ(Names(std::vector<Operation>(std::find_if(ops.begin(), ops.end(),
                                                        [](const Operation& o) { return o.op() == XLOperator::NewPath; }),
                                           ops.end())),
              (std::vector<std::string>{"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "PaintPath"}));
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(PathsTest, TheSameComplexClipIsSetOnce) {
  const auto ops = Drawing(DrawPage([](HDC dc) {
    HRGN round = CreateEllipticRgn(100, 100, 700, 400);
    SelectClipRgn(dc, round);
    DeleteObject(round);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 100, 700, 400);
    Rectangle(dc, 150, 150, 650, 350);
  }));
  EXPECT_EQ(Count(ops, XLOperator::SetClipReplace), 1);
  EXPECT_EQ(Count(ops, XLOperator::Rectangle), 2);
  EXPECT_RENDERS(stream_, 1, "clipped");
}

TEST_F(PathsTest, ARectangleCutByTheClipRectangleIsDrawnCut) {
  const auto ops = Drawing(DrawPage([](HDC dc) {
    IntersectClipRect(dc, 200, 200, 300, 300);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 100, 400, 400);
  }));
  EXPECT_EQ(Count(ops, XLOperator::SetClipRectangle), 0);
  EXPECT_EQ(Box(Find(ops, XLOperator::Rectangle)), (std::vector<std::int64_t>{200, 200, 300, 300}));
}

TEST_F(PathsTest, AGeometricPenIsPaintedUnderTheWorldTransform) {
  const auto ops = Drawing(DrawPage([](HDC dc) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM twice{2, 0, 0, 2, 0, 0};
    SetWorldTransform(dc, &twice);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 10, &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 100, 100, nullptr);
    LineTo(dc, 300, 150);
    SelectObject(dc, old);
    DeleteObject(pen);
  }));
  // The pen width in world units; the page scale of the world transform
  // around the paint, and the page's own transform again after it.
  const Operation* width = Find(ops, XLOperator::SetPenWidth);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->get(XLAttribute::PenWidth)->i(), 10);
  const auto paint = std::find_if(ops.begin(), ops.end(), [](const Operation& o) { return o.op() == XLOperator::PaintPath; });
  ASSERT_NE(paint, ops.end());
  const auto scale_before = std::find_if(std::make_reverse_iterator(paint), ops.rend(),
                                         [](const Operation& o) { return o.op() == XLOperator::SetPageScale; });
  ASSERT_NE(scale_before, ops.rend());
  EXPECT_EQ(scale_before->get(XLAttribute::PageScale)->reals, (std::vector<float>{2.0f, 2.0f}));
  const auto scale_after = std::find_if(paint, ops.end(), [](const Operation& o) { return o.op() == XLOperator::SetPageScale; });
  ASSERT_NE(scale_after, ops.end());
  EXPECT_EQ(scale_after->get(XLAttribute::PageScale)->reals, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_RENDERS(stream_, 1, "geometric_pen");
}

// Coordinates at the ends of the engine's range, given or made by a huge
// world transform: each page is drawn without arithmetic running past them
// (the sanitizer build stops at any that does), and the interpreter, whose
// own range is far smaller, prints every page.
TEST_F(PathsTest, ShapesAtTheEndsOfTheCoordinateRangeAreDrawnWithoutOverflow) {
  constexpr int kFar = 0x7FFFFFFF / 2;
  const XFORM huge{1e20f, 0, 0, 1e20f, 0, 0};
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
  };
  const Case cases[] = {
      {"a rectangle over the whole range", [](HDC dc) { Rectangle(dc, -kFar, -kFar, kFar, kFar); }},
      {"a rectangle of one point, far out", [](HDC dc) { Rectangle(dc, kFar, kFar, kFar, kFar); }},
      {"a polygon reaching out", [](HDC dc) {
         const POINT far[] = {{-kFar, 10}, {kFar, 20}, {30, kFar}};
         Polygon(dc, far, 3);
       }},
      {"an ellipse over the whole range", [](HDC dc) { Ellipse(dc, -kFar, -kFar, kFar, kFar); }},
      {"a rectangle under a huge transform", [&](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         SetWorldTransform(dc, &huge);
         Rectangle(dc, 10, 10, 20, 20);
       }},
      {"a line under a huge transform", [&](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         SetWorldTransform(dc, &huge);
         const POINT turn[] = {{1, 1}, {2, 3}, {3, 1}};
         Polyline(dc, turn, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawPage([&](HDC dc) {
      SelectObject(dc, GetStockObject(GRAY_BRUSH));
      c.draw(dc);
    });
    EXPECT_RENDERS(stream_, 1, "far_coordinates");
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

// A shape reaching thousands of pages past the page is cut to the page
// before it is written, and what is left on the page is drawn where it was:
// each far shape's page, rendered, has the pixels of a twin that ends just
// past the page (a blank page where nothing is left). The far coordinates
// are those the engine keeps: the largest 28.4 value.
TEST_F(PathsTest, AShapeReachingFarPastThePageLeavesThePixelsOfItsTwinThatEndsThere) {
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  constexpr int kFar = 0x7FFFFFFF / 2;
  constexpr double kKept = 0x7FFFFFFF / 16.0;  // where the engine keeps kFar
  const XFORM huge{1e20f, 0, 0, 1e20f, 0, 0};
  // Just past the page.
  ASSERT_TRUE(MakeDc());
  const int w = GetDeviceCaps(dc_, HORZRES) + 200, h = GetDeviceCaps(dc_, VERTRES) + 200;
  DeleteDC(dc_);
  dc_ = nullptr;
  HPEN wide = CreatePen(PS_SOLID, 60, RGB(0, 0, 0));
  // Where the edge from (x0, y0) to the far corner crosses y = h.
  const auto at_h = [&](double x0, double y0) {
    return static_cast<int>(std::lround(x0 + (h - y0) * (kKept - x0) / (kKept - y0)));
  };
  struct Case {
    const char* name;
    std::function<void(HDC)> far, twin;
    bool left_on_page = true;
  };
  const Case cases[] = {
      {"a rectangle over the whole range", [](HDC dc) { Rectangle(dc, -kFar, -kFar, kFar, kFar); },
       [&](HDC dc) { Rectangle(dc, -200, -200, w, h); }},
      {"a rectangle from inside out past the corner", [](HDC dc) { Rectangle(dc, 1000, 1500, kFar, kFar); },
       [&](HDC dc) { Rectangle(dc, 1000, 1500, w, h); }},
      {"a rectangle with a wide pen from inside out past the corner", [&](HDC dc) {
         SelectObject(dc, wide);
         Rectangle(dc, 1000, 1500, kFar, kFar);
       },
       [&](HDC dc) {
         SelectObject(dc, wide);
         Rectangle(dc, 1000, 1500, w, h);
       }},
      {"an ellipse whose top crosses the page", [](HDC dc) { Ellipse(dc, -kFar, 2000, kFar, kFar); },
       [&](HDC dc) { Rectangle(dc, -200, 2000, w, h); }},
      {"a triangle with a far corner", [](HDC dc) {
         const POINT far[] = {{1000, 1000}, {3000, 1000}, {kFar, kFar}};
         Polygon(dc, far, 3);
       },
       [&](HDC dc) {
         const POINT cut[] = {{1000, 1000}, {3000, 1000}, {at_h(3000, 1000), h}, {at_h(1000, 1000), h}};
         Polygon(dc, cut, 4);
       }},
      {"a rectangle under a huge transform", [&](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         SetWorldTransform(dc, &huge);
         Rectangle(dc, 10, 10, 20, 20);
       },
       [](HDC) {}, false},
  };
  const auto picture = [&](const std::function<void(HDC)>& draw, const std::string& name, vplat::DibPicture& out) {
    DrawPage([&](HDC dc) {
      SelectObject(dc, GetStockObject(GRAY_BRUSH));
      draw(dc);
    });
    DeleteDC(dc_);
    dc_ = nullptr;
    const std::string said = Render(stream_, 1, name);
    ASSERT_EQ(said, "") << "the interpreter refused the job";
    std::string error;
    ASSERT_TRUE(vplat::read_png(machine_.root() / name / "page-1.png", out, &error)) << error;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "far_" + std::to_string(&c - cases);
    vplat::DibPicture far, twin;
    ASSERT_NO_FATAL_FAILURE(picture(c.far, name, far));
    ASSERT_NO_FATAL_FAILURE(picture(c.twin, name + "_twin", twin));
    ASSERT_EQ(far.bits.size(), twin.bits.size());
    long differ = 0, inked = 0;
    for (std::size_t i = 0; i + 3 < far.bits.size(); i += 4) {
      if (far.bits[i] < 200) ++inked;
      for (int k = 0; k < 3; ++k)
        if (std::abs(far.bits[i + k] - twin.bits[i + k]) > 48) {
          ++differ;
          break;
        }
    }
    EXPECT_EQ(differ, 0) << "pixels that differ from the twin's";
    if (c.left_on_page) EXPECT_GT(inked, 0) << "what is left on the page is drawn";
  }
  DeleteObject(wide);
}

}  // namespace
}  // namespace vorlgfx::testing
