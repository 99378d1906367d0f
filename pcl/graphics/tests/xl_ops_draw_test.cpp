// Paths, point runs, images, font download and text, byte for byte.
#include <cstring>
#include <string>
#include <vector>

#include "xl_decoder.h"
#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::hex;

// These tests pin the bytes that the drawing, image, font and text calls send through the writer,
// by comparing them with hand-written hex or with decoded operators. Take() hands over what has
// been written since the previous Take(), so an expectation covers just the calls between the two.
// Point runs carry a current position in page coordinates through each call, and it has to end on
// the last point. The text tests also depend on the writer's cache: after a reset every setter
// writes, and XLText ends that fresh state, so a check that a setter stays silent needs an XLText
// before it.
std::span<const std::uint8_t> Name(const char* s) {
  return {reinterpret_cast<const std::uint8_t*>(s), std::strlen(s)};
}

TEST_F(XLWriterTest, PathOperatorsInRange) {
  ASSERT_EQ(0, XLNewPath(w()));
  ASSERT_EQ(0, XLLineTo(w(), {5, 6}));
  ASSERT_EQ(0, XLCloseSubPath(w()));
  ASSERT_EQ(0, XLPaintPath(w()));
  // 300 does not fit a byte, so all four corners widen to sint16 (tag E3, 300 = 2C 01). The
  // rectangle below has small corners and keeps the byte form E0.
  ASSERT_EQ(0, XLEllipse(w(), 1, 2, 300, 4));
  ASSERT_EQ(0, XLRectangle(w(), 1, 2, 3, 4));
  EXPECT_BYTES_EQ(hex(R"(
      85                                   # NewPath
      D0 05 06 F8 45 9B                    # LinePath EndPoint (5, 6)
      84 86                                # CloseSubPath, PaintPath
      E3 01 00 02 00 2C 01 04 00 F8 42 98  # Ellipse
      E0 01 02 03 04 F8 42 A0              # Rectangle
  )"),
                  Take());
}

TEST_F(XLWriterTest, PolylineInRangeIsOneRelativeRun) {
  // Offsets are taken from the point before, starting at current: (110, 100) - (100, 100) = (+10,
  // 0), then (0, -10) and (-10, 0). All fit a signed byte, so three points take 6 data bytes, with
  // -10 as F6.
  const POINTL pts[] = {{110, 100}, {110, 90}, {100, 90}};
  POINTL current{100, 100};
  ASSERT_EQ(0, XLLinePathPoints(w(), pts, current));
  EXPECT_BYTES_EQ(hex(R"(
      C1 03 00 F8 4D           # NumberOfPoints 3
      C0 01 F8 50              # PointType sbyte
      9D                       # LineRelPath
      FB 06 0A 00 00 F6 F6 00  # (+10, 0) (0, -10) (-10, 0)
  )"),
                  Take());
  // The run leaves current on its last point, from which a following run measures its offsets.
  EXPECT_EQ(100, current.x);
  EXPECT_EQ(90, current.y);
}

TEST_F(XLWriterTest, PolylineJumpingOutOfRangeMovesTheOriginToThePoint) {
  // The second point lies 99990 from the first, more than 16 bits hold, so the run is cut after
  // one point. The origin then moves to (100000, 10) in steps: 3 * 32767 + 1699 = 100000. The rest
  // goes out as absolute points from there, and the way back is 3 * -32768 - 1696 = -100000.
  const POINTL pts[] = {{10, 10}, {100000, 10}, {100010, 20}};
  POINTL current{0, 0};
  ASSERT_EQ(0, XLLinePathPoints(w(), pts, current));
  EXPECT_BYTES_EQ(hex(R"(
      C1 01 00 F8 4D C0 01 F8 50 9D FB 02 0A 0A   # LineRelPath (+10, +10)
      D3 FF 7F 0A 00 F8 2A 75                     # SetPageOrigin (32767, 10)
      D3 FF 7F 00 00 F8 2A 75                     # (32767, 0)
      D3 FF 7F 00 00 F8 2A 75                     # (32767, 0)
      D3 A3 06 00 00 F8 2A 75                     # (1699, 0): the origin is at (100000, 10)
      C1 02 00 F8 4D C0 01 F8 50 9B FB 04 00 00 0A 0A   # LinePath (0, 0) (10, 10)
      D3 00 80 F6 FF F8 2A 75                     # SetPageOrigin (-32768, -10)
      D3 00 80 00 00 F8 2A 75                     # (-32768, 0)
      D3 00 80 00 00 F8 2A 75                     # (-32768, 0)
      D3 60 F9 00 00 F8 2A 75                     # (-1696, 0)
  )"),
                  Take());
  // The moved origin does not show in current: it stays in page coordinates, 100010 and not 10.
  EXPECT_EQ(100010, current.x);
  EXPECT_EQ(20, current.y);
}

TEST_F(XLWriterTest, BezierSegmentOutOfRangeIsReducedAroundItself) {
  // The centre is that of the segment's own three points, (100000 + 100200) / 2 = 100100; the
  // start point (0, 0) is left out of it. From there the points are -100, 0 and 100, which fit
  // signed bytes, so no SetPageScale is needed.
  const POINTL pts[] = {{100000, 0}, {100100, 0}, {100200, 0}};
  POINTL current{0, 0};
  ASSERT_EQ(0, XLBezierPathPoints(w(), pts, current));
  EXPECT_BYTES_EQ(hex(R"(
      D3 FF 7F 00 00 F8 2A 75  D3 FF 7F 00 00 F8 2A 75  D3 FF 7F 00 00 F8 2A 75
      D3 07 07 00 00 F8 2A 75                     # origin at the centre (100100, 0)
      C1 03 00 F8 4D C0 01 F8 50 93               # BezierPath, 3 sbyte points
      FB 06 9C 00 00 00 64 00                     # (-100, 0) (0, 0) (100, 0)
      D3 00 80 00 00 F8 2A 75  D3 00 80 00 00 F8 2A 75  D3 00 80 00 00 F8 2A 75
      D3 FC F8 00 00 F8 2A 75                     # (-1796, 0)
  )"),
                  Take());
  EXPECT_EQ(100200, current.x);
}

TEST_F(XLWriterTest, BezierRunsCarryWholeSegmentsOnly) {
  // Four segments in range, relative to each segment's start.
  std::vector<POINTL> pts;
  // Control points at 10, 20, ... 120 make each segment's offsets 10, 20 and 30 from its own
  // start.
  for (int k = 1; k <= 12; ++k) pts.push_back({k * 10, 0});
  POINTL current{0, 0};
  ASSERT_EQ(0, XLBezierPathPoints(w(), pts, current));
  const vtest::xl::XlResult r = vtest::xl::DecodeFragment(Take());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(1u, r.ops.size());
  // The decoder shows the encoding of the attribute before its value: the value 1 of PointType is
  // the signed-byte type, sent as C0 01 in the tests above. Twelve points of two bytes make
  // data[24].
  EXPECT_EQ("BezierRelPath NumberOfPoints=uint16(12) PointType=ubyte(1) data[24]", r.ops[0].str());
  EXPECT_EQ(120, current.x);

  // A Bezier segment takes three points, so a run of two is refused before its first byte is
  // written.
  const POINTL bad[] = {{1, 1}, {2, 2}};
  EXPECT_EQ(-1, XLBezierPathPoints(w(), bad, current));
  EXPECT_TRUE(Take().empty());
}

TEST_F(XLWriterTest, ImageOperators) {
  ASSERT_EQ(0, XLBeginImage(w(), XLColorMapping::Direct, XLColorDepth::Bits8, 3, 2, 300, 200));
  // The 24 bytes are announced here and sent by XLWriteData, so the two must agree. Two rows of
  // three RGB pixels would need as much: 9 bytes a row, padded to 12.
  ASSERT_EQ(0, XLReadImage(w(), 0, 2, XLCompressMode::None, 4, 24));
  const std::vector<std::uint8_t> rows(24, 0xEE);
  ASSERT_EQ(0, XLWriteData(w(), rows));
  ASSERT_EQ(0, XLEndImage(w()));
  vtest::Bytes expected = hex(R"(
      C0 00 F8 64             # ColorMapping direct
      C0 02 F8 62             # ColorDepth 8 bits
      C1 03 00 F8 6C          # SourceWidth 3
      C1 02 00 F8 6B          # SourceHeight 2
      D1 2C 01 C8 00 F8 67    # DestinationSize (300, 200)
      B0                      # BeginImage
      C1 00 00 F8 6D          # StartLine 0
      C1 02 00 F8 63          # BlockHeight 2
      C0 00 F8 65             # CompressMode none (pad multiple 4 is the default)
      B1 FB 18                # ReadImage, 24 bytes follow
  )");
  // The rows follow the length raw, without an array header, and EndImage (B2) comes right behind
  // them.
  expected.insert(expected.end(), rows.begin(), rows.end());
  expected.push_back(0xB2);
  EXPECT_BYTES_EQ(expected, Take());

  // A length over 255 changes the data tag from FB with one byte to FA with four: 300 = 2C 01 00
  // 00. Only the announcement is checked, so no image data follows.
  ASSERT_EQ(0, XLReadImage(w(), 2, 1, XLCompressMode::JPEG, 3, 300));
  EXPECT_BYTES_EQ(hex("C1 02 00 F8 6D C1 01 00 F8 63 C0 02 F8 65"
                      "C0 03 F8 6E"        // PadBytesMultiple 3
                      "B1 FA 2C 01 00 00"),
                  Take());
  // A pad multiple of 0 is left out just like the default of 4.
  ASSERT_EQ(0, XLReadRastPattern(w(), 0, 1, XLCompressMode::RLE, 0, 5));
  EXPECT_BYTES_EQ(hex("C1 00 00 F8 6D C1 01 00 F8 63 C0 01 F8 65 B4 FB 05"), Take());
}

TEST_F(XLWriterTest, FontDownloadOperators) {
  const std::uint8_t header[] = {1, 2, 3, 4};
  const std::uint8_t glyph[] = {7, 8, 9};
  ASSERT_EQ(0, XLBeginFontHeader(w(), Name("F1")));
  ASSERT_EQ(0, XLReadFontHeader(w(), header));
  ASSERT_EQ(0, XLEndFontHeader(w()));
  ASSERT_EQ(0, XLBeginChar(w(), Name("F1")));
  // The size of a glyph goes out as uint32 (C2), that of a font header as uint16 (C1), which is
  // why just the header has the limit tested below.
  ASSERT_EQ(0, XLReadChar(w(), 0x41, glyph));
  ASSERT_EQ(0, XLEndChar(w()));
  ASSERT_EQ(0, XLRemoveFont(w(), Name("F1")));
  EXPECT_BYTES_EQ(hex(R"(
      C8 C0 02 46 31 F8 A8  C0 00 F8 A9  4F      # BeginFontHeader "F1", format 0
      C1 04 00 F8 A7  50  FB 04 01 02 03 04      # ReadFontHeader
      51                                         # EndFontHeader
      C8 C0 02 46 31 F8 A8  52                   # BeginChar
      C1 41 00 F8 A2  C2 03 00 00 00 F8 A3  53  FB 03 07 08 09   # ReadChar 'A'
      54                                         # EndChar
      C8 C0 02 46 31 F8 A8  55                   # RemoveFont
  )"),
                  Take());

  // One byte more than a uint16 length can tell (65535); the call fails before anything is
  // written.
  const std::vector<std::uint8_t> too_long(65536, 0);
  EXPECT_EQ(-1, XLReadFontHeader(w(), too_long));
  EXPECT_TRUE(Take().empty());
}

TEST_F(XLWriterTest, TextStateIsWrittenFreshThenOnlyOnChange) {
  const std::uint16_t codes[] = {0x41, 0x42};
  const std::int16_t xs[] = {10, -3};
  // The || chain stops at the first setter that fails and yields a bool, so run() tells that a
  // call failed but not which one.
  auto run = [&] {
    return XLSetCharBoldValue(w(), 0.0f) || XLSetCharShear(w(), 0.0f, 0.0f) || XLSetCharScale(w(), 1.0f, 1.0f) ||
           XLSetCharSubMode(w(), XLCharSubMode::NoSubstitution) ||
           XLSetCharAttributes(w(), XLWritingMode::Horizontal) || XLSetFont(w(), Name("Arial"), 12.0f, 629) ||
           XLSetCursor(w(), {100, 200}) || XLSetCharAngle(w(), 0) || XLText(w(), codes, xs, nullptr);
  };
  // Even neutral values such as bold 0 and scale (1, 1) go out in the fresh state. SetCharScale is
  // not followed by an angle here, unlike the later change of scale.
  ASSERT_EQ(0, run());
  EXPECT_BYTES_EQ(hex(R"(
      C5 00 00 00 00 F8 B1 7D                        # SetCharBoldValue 0
      D5 00 00 00 00 00 00 00 00 F8 A5 66            # SetCharShear (0, 0)
      D5 00 00 80 3F 00 00 80 3F F8 A4 65            # SetCharScale (1, 1)
      C8 C0 01 00 F8 AC 81                           # SetCharSubMode
      C0 00 F8 AD 56                                 # SetCharAttributes
      C8 C0 05 41 72 69 61 6C F8 A8                  # FontName "Arial"
      C5 00 00 40 41 F8 A6                           # CharSize 12
      C1 75 02 F8 AA 6F                              # SymbolSet 629, SetFont
      D0 64 C8 F8 4C 6B                              # SetCursor (100, 200)
      C1 00 00 F8 A1 64                              # SetCharAngle 0
      C9 C0 02 41 00 42 00 F8 AB                     # TextData
      CB C0 02 0A 00 FD FF F8 AF                     # XSpacingData
      A8                                             # Text
  )"),
                  Take());

  // The same run again: only the cursor and the text.
  ASSERT_EQ(0, run());
  EXPECT_BYTES_EQ(hex("D0 64 C8 F8 4C 6B"
                      "C9 C0 02 41 00 42 00 F8 AB CB C0 02 0A 00 FD FF F8 AF A8"),
                  Take());

  // A changed scale outside a fresh state sends the cached angle after it.
  ASSERT_EQ(0, XLSetCharAngle(w(), 90));
  // 90 degrees is 5A 00: the first angle below comes from XLSetCharAngle, the second from this
  // call.
  ASSERT_EQ(0, XLSetCharScale(w(), 2.0f, 1.0f));
  EXPECT_BYTES_EQ(hex("C1 5A 00 F8 A1 64"
                      "D5 00 00 00 40 00 00 80 3F F8 A4 65"
                      "C1 5A 00 F8 A1 64"),
                  Take());

  // After a reset the same font is written again.
  ResetTextState(w().cache);
  ASSERT_EQ(0, XLSetFont(w(), Name("Arial"), 12.0f, 629));
  // FontName takes 10 bytes, CharSize 7, and SymbolSet with the operator 6.
  EXPECT_EQ(23u, Take().size());
  // Without this text the state would still be fresh, and the repeated font below would be written
  // again.
  ASSERT_EQ(0, XLText(w(), codes, nullptr, xs));
  Take();
  ASSERT_EQ(0, XLSetFont(w(), Name("Arial"), 12.0f, 629));
  EXPECT_TRUE(Take().empty());
  // A different symbol set alone is enough to make the font go out.
  ASSERT_EQ(0, XLSetFont(w(), Name("Arial"), 12.0f, 630));
  EXPECT_FALSE(Take().empty());
}

TEST_F(XLWriterTest, FontNameFillingTheWholeFieldNeverMatches) {
  // A name of 105 bytes is remembered; one of 106 is still written, but never matches the cache,
  // so it goes out each time.
  const std::string longest(105, 'N'), too_long(106, 'N');
  const std::uint16_t code[] = {1};
  for (const std::string* name : {&longest, &too_long}) {
    SCOPED_TRACE(name->size());
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(name->data()), name->size());
    ASSERT_EQ(0, XLSetFont(w(), bytes, 10.0f, 1));
    // Ends the fresh state, in which even the shorter name would be written twice.
    ASSERT_EQ(0, XLText(w(), code, nullptr, nullptr));
    Take();
    ASSERT_EQ(0, XLSetFont(w(), bytes, 10.0f, 1));
    EXPECT_EQ(name == &longest, Take().empty());
  }
}

TEST_F(XLWriterTest, TextSettersRecordBeforeWriting) {
  const std::uint16_t code[] = {1};
  ASSERT_EQ(0, XLText(w(), code, nullptr, nullptr));  // no longer fresh
  // fail_write is the zero-based number of the write that fails, so the count so far picks the
  // very next one.
  sink_.fail_write = sink_.writes;
  EXPECT_EQ(-1, XLSetCharAngle(w(), 45));
  // The new angle is in the cache although its write failed. The graphics setters do the opposite
  // and record after a successful write.
  EXPECT_EQ(45, w().cache.char_angle);
}

}  // namespace
}  // namespace vorlgfx::testing
