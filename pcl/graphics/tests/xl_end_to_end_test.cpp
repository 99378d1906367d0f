// Streams from the writer, read back by the independent decoder: a whole job
// passes its structure checks, and path coordinates survive range reduction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "xl_decoder.h"
#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::xl::Operation;

// Writes streams through XLWriter, decodes the captured bytes and checks what a printer would make
// of them. The whole-job test sends the page of WritePage twice and counts operators to see that
// repeated state is dropped. The geometry tests follow the decoded origin and scale changes,
// through PointReplay or a small loop, back to device coordinates and compare these with the
// input. Their replay starts from an untransformed page, so it relies on earlier brackets having
// restored the writer's page. Random points come from fixed seeds, so a failure can be repeated.
std::span<const std::uint8_t> Text(const char* s) {
  return {reinterpret_cast<const std::uint8_t*>(s), std::strlen(s)};
}

std::size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// One page with a little of everything the driver draws, state set twice
// where a driver would repeat itself.
int WritePage(XLWriter& w) {
  XLPageSetup page;
  page.media_source = 1;
  page.media_size = 2;
  const std::uint16_t codes[] = {0x48, 0x69};
  const std::int16_t advance[] = {30, 28};
  const std::uint8_t header[] = {0, 1, 2, 3, 4, 5};
  const std::uint8_t glyph[] = {9, 9, 9, 9};
  // Three RGB pixels take 9 bytes, padded to 12; two rows make 24.
  const std::vector<std::uint8_t> rows(2 * 12, 0x80);  // 3 x 2 RGB, rows padded to 12
  // The step from 400 to 90000 is more than 16 bits can hold, so the polyline cannot go out as one
  // plain run of 16-bit points.
  const POINTL polyline[] = {{300, 300}, {400, 320}, {90000, 330}, {90010, 340}, {500, 500}};
  // Has to match the cursor set before the path, as it tells the writer where the path starts; the
  // writer moves it on to the last point.
  POINTL current{200, 200};

  // Each call returns 0 or -1, so ORing the results leaves `r` non-zero if one of them fails.
  int r = XLVendorCommentPC(w, 3) | XLBeginPage(w, page) | XLSetPageTransform(w, 1, 0, 0, 1, 0, 0) |
          XLVendorCommentSR(w, 1, 0);
  // Empties the cache for the new page, so the first round below is written in full and the second
  // finds its state already set.
  ResetXLStateCache(w.cache);
  for (int k = 0; k < 2; ++k) {
    r |= XLSetClipToPage(w) | XLSetROP(w, 0xFC) | XLSetPaintTxMode(w, XLTxMode::Transparent) |
         XLSetColorSpace(w, XLColorSpace::RGB) | XLSetBrushRGB(w, 255, 0, 0) | XLSetPenNull(w) |
         XLSetFillMode(w, XLFillMode::EvenOdd);
  }
  r |= XLNewPath(w) | XLSetCursor(w, {200, 200}) | XLLinePathPoints(w, polyline, current) | XLCloseSubPath(w) |
       XLPaintPath(w);
  // The box is 140000 wide, too much for 16-bit coordinates, and needs a scaled page.
  r |= XLRectangle(w, -70000, 10, 70000, 20);
  r |= XLSetClipRectangle(w, XLClipRegion::Interior, 0, 0, 1000, 1000);
  r |= XLBeginFontHeader(w, Text("KV0001")) | XLReadFontHeader(w, header) | XLEndFontHeader(w) |
       XLBeginChar(w, Text("KV0001")) | XLReadChar(w, 0x48, glyph) | XLReadChar(w, 0x69, glyph) | XLEndChar(w);
  // Only the cursor differs between the rounds, at y = 1000 and then 1050, so the second one sends
  // its text without selecting the font again.
  for (int k = 0; k < 2; ++k) {
    r |= XLSetCharBoldValue(w, 0) | XLSetCharShear(w, 0, 0) | XLSetCharScale(w, 1, 1) |
         XLSetCharSubMode(w, XLCharSubMode::NoSubstitution) | XLSetCharAttributes(w, XLWritingMode::Horizontal) |
         XLSetFont(w, Text("KV0001"), 40.0f, 629) | XLSetCursor(w, {1000, 1000 + 50 * k}) | XLSetCharAngle(w, 0) |
         XLText(w, codes, advance, nullptr);
  }
  // The 4 is the row padding, which has to agree with the 12-byte rows, and the byte count has to
  // equal what XLWriteData sends.
  r |= XLSetCursor(w, {2000, 2000}) | XLBeginImage(w, XLColorMapping::Direct, XLColorDepth::Bits8, 3, 2, 30, 20) |
       XLReadImage(w, 0, 2, XLCompressMode::None, 4, static_cast<std::uint32_t>(rows.size())) |
       XLWriteData(w, rows) | XLEndImage(w);
  // One bit per pixel selects one of two RGB palette entries. A row of 8 pixels fits one byte and
  // is padded to four, so the rows are AA and 55.
  XLRasterPattern pattern;
  static const std::uint8_t kPalette[] = {0, 0, 0, 255, 255, 255};
  static const std::uint8_t kBits[] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
  pattern.color_space = XLColorSpace::RGB;
  pattern.palette = kPalette;
  pattern.mapping = XLColorMapping::Indexed;
  pattern.depth = XLColorDepth::Bits1;
  pattern.source_width = 8;
  pattern.source_height = 2;
  pattern.dest_width = 8;
  pattern.dest_height = 2;
  pattern.pattern_id = 1;
  pattern.raster = kBits;
  // The second, identical pattern must add nothing to the stream; the test counts one
  // BeginRastPattern per page.
  r |= XLSetBrushPattern(w, pattern) | XLSetBrushPattern(w, pattern) | XLRectangle(w, 0, 0, 100, 100);
  r |= XLRemoveFont(w, Text("KV0001")) | XLEndPage(w, 0);
  return r;
}

TEST_F(XLWriterTest, WholeJobPassesTheDecodersChecks) {
  const char* pjl = "\x1B%-12345X@PJL JOB NAME=\"x\"\n@PJL ENTER LANGUAGE=PCLXL\n";
  // The leading ")" announces low-byte-first binary data and has to agree with the data
  // organisation opened below.
  const char* line = ") HP-PCL XL;2;1;KVVPL2-1.0.0,WINNT-6.2,VPL2DRV-1.0.16.0\n";
  ASSERT_EQ(0, XLPutRawBytes(w(), Text(pjl)));
  ASSERT_EQ(0, XLPutRawBytes(w(), Text(line)));
  ASSERT_EQ(0, XLBeginSession(w(), 600, 600, XLMeasure::Inch, 0));
  ASSERT_EQ(0, XLOpenDataSource(w(), XLSourceType::Default, XLDataOrg::BinaryLowByteFirst));
  ASSERT_EQ(0, XLComment(w(), "[2024,01/02 03:04:05][doc][port]"));
  ASSERT_EQ(0, WritePage(w()));
  ASSERT_EQ(0, WritePage(w()));  // fonts removed at the end of the first page can come again
  // The data source closes before the session, the reverse of the order in which they were opened.
  ASSERT_EQ(0, XLCloseDataSource(w()));
  ASSERT_EQ(0, XLEndSession(w()));
  ASSERT_EQ(0, XLPutRawBytes(w(), Text("\x1B%-12345X@PJL EOJ\n")));

  const vtest::xl::JobResult r = vtest::xl::DecodeJob(Take());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ("KVVPL2-1.0.0,WINNT-6.2,VPL2DRV-1.0.16.0", r.job.stream_comment);
  const std::vector<std::string> names = vtest::xl::OperatorNames(r.job.ops);
  // State set twice per page goes out once per page.
  EXPECT_EQ(2u, Count(names, "SetROP"));
  EXPECT_EQ(2u, Count(names, "SetPaintTxMode"));
  EXPECT_EQ(2u, Count(names, "SetFillMode"));
  // Two brushes on each of two pages make 4; without the cache it would be 8.
  EXPECT_EQ(2u * 2, Count(names, "SetBrushSource"));  // RGB once, the pattern once
  EXPECT_EQ(2u, Count(names, "BeginRastPattern"));
  EXPECT_EQ(2u, Count(names, "SetFont"));              // fresh text state only
  // Text is output and not state, so both rounds on both pages count: 2 * 2 = 4.
  EXPECT_EQ(4u, Count(names, "Text"));
  EXPECT_EQ(2u, Count(names, "SetClipToPage"));        // after each reset; page operators leave no clip behind
  EXPECT_EQ(std::vector<std::string>({"[2024,01/02 03:04:05][doc][port]", "KVPC=03", "KVSR=01", "KVPC=03",
                                      "KVSR=01"}),
            vtest::xl::Comments(r.job.ops));
  EXPECT_EQ("@PJL EOJ", r.job.trailer.at(0).text);
}

// A printer's view of the page coordinates: origin and scale as the stream
// moves them, and every path point in device units.
class PointReplay {
 public:
  // Origin, scale and current point carry over from one operation to the next, so the operations
  // must come in stream order.
  void Run(const std::vector<Operation>& ops) {
    for (const Operation& op : ops) Apply(op);
  }
  std::vector<std::pair<double, double>> points;

 private:
  std::pair<double, double> Device(double x, double y) const { return {ox_ + sx_ * x, oy_ + sy_ * y}; }
  // Records a point and makes it current. Bezier control points are recorded without this, as they
  // do not move the current point.
  void Add(std::pair<double, double> p) {
    points.push_back(p);
    cur_ = p;
  }

  void Apply(const Operation& op) {
    using O = XLOperator;
    using A = XLAttribute;
    switch (op.op()) {
      case O::SetPageOrigin: {
        const auto* v = op.get(A::PageOrigin);
        // The new origin is given in the units in force, so it is scaled first: at scale 2, an
        // origin of 10 moves the page by 20 device units.
        ox_ += sx_ * v->num(0);
        oy_ += sy_ * v->num(1);
        break;
      }
      case O::SetPageScale: {
        const auto* v = op.get(A::PageScale);
        // Scales accumulate by multiplication, and a later one of 0.5 undoes a 2.
        sx_ *= v->num(0);
        sy_ *= v->num(1);
        break;
      }
      case O::SetPageRotation:
        ADD_FAILURE() << "a point bracket never rotates";
        break;
      case O::SetCursor:
        // The cursor counts as a point, so a path's replay starts with it at index 0.
        Add(Device(op.get(A::Point)->num(0), op.get(A::Point)->num(1)));
        break;
      case O::LinePath:
      case O::LineRelPath:
      case O::BezierPath:
      case O::BezierRelPath: {
        // A single segment carries its end in an attribute, with no point list in op.data to read.
        if (const auto* end = op.get(A::EndPoint)) {
          Add(Device(end->num(0), end->num(1)));
          break;
        }
        const bool rel = op.op() == O::LineRelPath || op.op() == O::BezierRelPath;
        const bool bezier = op.op() == O::BezierPath || op.op() == O::BezierRelPath;
        const int type = static_cast<int>(op.get(A::PointType)->i());
        // Types 0 and 1 use one byte per coordinate, the others two; 1 and 3 are signed. The bytes
        // FE FF read as 65534 for type 2 and as -2 for type 3.
        const std::size_t size = type < 2 ? 1 : 2;
        auto coord = [&](std::size_t at) -> double {
          if (size == 1) return type == 1 ? static_cast<std::int8_t>(op.data[at]) : op.data[at];
          const std::uint16_t u = static_cast<std::uint16_t>(op.data[at] | (op.data[at + 1] << 8));
          return type == 3 ? static_cast<std::int16_t>(u) : u;
        };
        std::pair<double, double> start = cur_;
        const std::size_t n = static_cast<std::size_t>(op.get(A::NumberOfPoints)->i());
        for (std::size_t k = 0; k < n; ++k) {
          // Coordinates alternate x, y: with two-byte values, point 1 has x at byte 4 and y at
          // byte 6.
          const double x = coord(2 * k * size), y = coord((2 * k + 1) * size);
          // A relative line point counts from the point before it, but all three points of a
          // relative Bezier segment count from the segment's start.
          const std::pair<double, double> base = bezier ? start : cur_;
          // The base is already in device units, so a relative step is only scaled; adding the
          // origin again would shift it twice.
          const std::pair<double, double> p = rel ? std::pair{base.first + sx_ * x, base.second + sy_ * y} : Device(x, y);
          points.push_back(p);
          // Each line point becomes current, but for Beziers only the third of a segment does, at
          // k = 2, 5, 8 and so on.
          if (!bezier || k % 3 == 2) {
            cur_ = p;
            start = p;
          }
        }
        break;
      }
      default:
        break;
    }
  }

  double ox_ = 0, oy_ = 0, sx_ = 1, sy_ = 1;
  std::pair<double, double> cur_{0, 0};
};

// A fixed pseudo-random sequence (xorshift).
class Random {
 public:
  // A state of 0 would stay 0 forever under shifts and XOR, so a zero seed is replaced.
  explicit Random(std::uint32_t seed) : s_(seed ? seed : 1) {}
  std::uint32_t operator()() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // -limit..limit
  std::int64_t around(std::int64_t limit) {
    // For limit 50 the remainder modulo 101 is 0..100, which gives -50..50. The arithmetic is
    // 64-bit and signed at the end, so the result can be negative.
    return static_cast<std::int64_t>((*this)() % static_cast<std::uint64_t>(2 * limit + 1)) - limit;
  }

 private:
  std::uint32_t s_;
};

// A walk of small steps with, now and then, a jump far out.
std::vector<POINTL> Walk(std::size_t n, std::uint32_t seed, std::int32_t far, std::int32_t max_step) {
  std::vector<POINTL> pts;
  std::int64_t x = 0, y = 0;
  Random next(seed);
  for (std::size_t k = 0; k < n; ++k) {
    // About one step in sixteen is a jump.
    if (next() % 16 == 0) {
      x = next.around(far);
      y = next.around(far);
    } else {
      // Clamping keeps the walk within -far..far, so the cast to LONG below loses nothing.
      x = std::clamp<std::int64_t>(x + next.around(max_step), -far, far);
      y = std::clamp<std::int64_t>(y + next.around(max_step), -far, far);
    }
    pts.push_back({static_cast<LONG>(x), static_cast<LONG>(y)});
  }
  return pts;
}

TEST_F(XLWriterTest, PolylinePointsSurviveRangeReductionExactly) {
  // Case 1 stays within signed 16-bit coordinates, cases 2 and 3 go far beyond them. In case 3 a
  // step of up to 40000 can also exceed a signed 16-bit offset, while 32767 in case 4 is exactly
  // its largest value.
  const struct {
    std::uint32_t seed;
    std::int32_t far, step;
  } cases[] = {{1, 30000, 50}, {2, 3000000, 200}, {3, 8000000, 40000}, {4, 70000, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const std::vector<POINTL> pts = Walk(1500, c.seed, c.far, c.step);
    // The first point is sent as the cursor, so the path call gets the rest and starts from the
    // same place.
    POINTL current = pts[0];
    ASSERT_EQ(0, XLSetCursor(w(), pts[0]));
    ASSERT_EQ(0, XLLinePathPoints(w(), std::span(pts).subspan(1), current));
    EXPECT_EQ(pts.back().x, current.x);
    EXPECT_EQ(pts.back().y, current.y);

    const vtest::xl::XlResult r = vtest::xl::DecodeFragment(Take());
    ASSERT_TRUE(r.ok) << r.error;
    PointReplay replay;
    replay.Run(r.ops);
    ASSERT_EQ(pts.size(), replay.points.size());
    for (std::size_t k = 0; k < pts.size(); ++k) {
      // A double holds these integers exactly, so the comparison needs no tolerance.
      ASSERT_EQ(pts[k].x, replay.points[k].first) << "point " << k;
      ASSERT_EQ(pts[k].y, replay.points[k].second) << "point " << k;
    }
  }
}

TEST_F(XLWriterTest, BezierSegmentsSurviveRangeReductionExactly) {
  // Segments of moderate size anywhere: their own range never needs a divisor.
  std::vector<POINTL> pts;
  Random next(7);
  std::int64_t x = 0, y = 0;
  for (int seg = 0; seg < 800; ++seg) {
    if (next() % 4 == 0) {
      x = next.around(5000000);
      y = next.around(5000000);
    }
    for (int k = 0; k < 3; ++k) {
      // Each point steps from the one before, so the three points of a segment lie within 10000 of
      // each other on each axis. Without a jump, 800 segments drift by at most 12,000,000, which
      // fits a LONG without clamping.
      x += next.around(5000);
      y += next.around(5000);
      pts.push_back({static_cast<LONG>(x), static_cast<LONG>(y)});
    }
  }
  POINTL current = {0, 0};
  ASSERT_EQ(0, XLSetCursor(w(), current));
  ASSERT_EQ(0, XLBezierPathPoints(w(), pts, current));
  EXPECT_EQ(pts.back().x, current.x);

  const vtest::xl::XlResult r = vtest::xl::DecodeFragment(Take());
  ASSERT_TRUE(r.ok) << r.error;
  PointReplay replay;
  replay.Run(r.ops);
  // The cursor at 0,0 is an extra point at the front, so input point k is found at k + 1.
  ASSERT_EQ(pts.size() + 1, replay.points.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    ASSERT_EQ(pts[k].x, replay.points[k + 1].first) << "point " << k;
    ASSERT_EQ(pts[k].y, replay.points[k + 1].second) << "point " << k;
  }
}

TEST_F(XLWriterTest, WideBoxesComeBackWithinTheirDivisor) {
  // The third box spans the whole 32-bit range, and the last one is small enough to need no
  // reduction.
  const struct {
    std::int32_t x1, y1, x2, y2;
  } boxes[] = {{-70000, 10, 70000, 20}, {0, 0, 100000, 50}, {INT32_MIN, -5, INT32_MAX, 5}, {1, 2, 3, 4}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(std::to_string(b.x1) + ".." + std::to_string(b.x2));
    ASSERT_EQ(0, XLRectangle(w(), b.x1, b.y1, b.x2, b.y2));
    const vtest::xl::XlResult r = vtest::xl::DecodeFragment(Take());
    ASSERT_TRUE(r.ok) << r.error;
    // Follows the stream as PointReplay does, but with one scale for both axes.
    double ox = 0, oy = 0, s = 1;
    bool seen = false;
    for (const Operation& op : r.ops) {
      if (op.op() == XLOperator::SetPageOrigin) {
        ox += s * op.get(XLAttribute::PageOrigin)->num(0);
        oy += s * op.get(XLAttribute::PageOrigin)->num(1);
      } else if (op.op() == XLOperator::SetPageScale) {
        s *= op.get(XLAttribute::PageScale)->num(0);
      } else if (op.op() == XLOperator::Rectangle || op.op() == XLOperator::RectanglePath) {
        const auto* box = op.get(XLAttribute::BoundingBox);
        // Dividing and rounding to whole page units may move an edge by up to one unit, which is
        // `s` device units.
        EXPECT_LE(std::fabs(ox + s * box->num(0) - b.x1), s);
        EXPECT_LE(std::fabs(oy + s * box->num(1) - b.y1), s);
        EXPECT_LE(std::fabs(ox + s * box->num(2) - b.x2), s);
        EXPECT_LE(std::fabs(oy + s * box->num(3) - b.y2), s);
        // Without this a stream that holds no rectangle would pass, as the checks above would
        // never run.
        seen = true;
      }
    }
    EXPECT_TRUE(seen);
    // The bracket leaves the page as it found it.
    const double tolerance = 1e-6 * (std::fabs(static_cast<double>(b.x1)) + std::fabs(static_cast<double>(b.y1))) + 1e-5;
    EXPECT_NEAR(0.0, ox, tolerance);
    EXPECT_NEAR(0.0, oy, tolerance);
    // Compared as floats because a scale multiplied by its inverse need not give exactly 1.
    EXPECT_FLOAT_EQ(1.0f, static_cast<float>(s));
  }
}

}  // namespace
}  // namespace vorlgfx::testing
