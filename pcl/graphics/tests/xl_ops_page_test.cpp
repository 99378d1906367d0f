// Sessions, pages, comments and the page coordinate system, byte for byte.
#include <algorithm>

#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::hex;

// These tests pin the bytes of sessions, pages, comments and the page coordinate system. A session
// encloses a data source, and the two are closed in reverse order. Coordinates that do not fit 16
// bits are bracketed: the origin is moved in steps, and the scale changed if needed, before the
// operator, then both are undone in reverse. A transform goes out as SetPageDefaultCTM, origin,
// rotation and scale, with a comment ahead of it when it is mirrored or sheared. Each expectation
// covers the bytes since the previous Take().
TEST_F(XLWriterTest, SessionAndDataSource) {
  ASSERT_EQ(0, XLBeginSession(w(), 600, 600, XLMeasure::Inch, 3));
  ASSERT_EQ(0, XLOpenDataSource(w(), XLSourceType::Default, XLDataOrg::BinaryLowByteFirst));
  ASSERT_EQ(0, XLCloseDataSource(w()));
  ASSERT_EQ(0, XLEndSession(w()));
  EXPECT_BYTES_EQ(hex(R"(
      D1 58 02 58 02  F8 89   # UnitsPerMeasure (600, 600)
      C0 00           F8 86   # Measure inch
      C0 03           F8 8F   # ErrorReport 3
      41                      # BeginSession
      C0 00           F8 88   # SourceType default
      C0 01           F8 82   # DataOrg low byte first
      48                      # OpenDataSource
      49                      # CloseDataSource
      42                      # EndSession
  )"),
                  Take());
}

TEST_F(XLWriterTest, BeginPageWritesOnlyTheAttributesThatApply) {
  // The setup's defaults leave out the custom size, the media type, the destination and the
  // simplex and duplex attributes, so none of them shows in the first result.
  XLPageSetup page;
  page.orientation = 1;
  page.media_source = 4;
  page.media_size = 2;
  ASSERT_EQ(0, XLBeginPage(w(), page));
  EXPECT_BYTES_EQ(hex("C0 01 F8 28"    // Orientation
                      "C0 04 F8 26"    // MediaSource
                      "C0 02 F8 25"    // MediaSize
                      "43"),
                  Take());

  // Starts from the defaults again, so that nothing set for the case before carries over.
  page = XLPageSetup{};
  // kXLOmit works as a flag: a value combined with it, here 4, is not written either.
  page.media_source = kXLOmit | 4;
  page.media_size = kXLOmit;
  page.custom_width = 100.0f;
  page.custom_height = 0.5f;
  page.custom_units = 1;
  page.media_type = "Thick";
  page.media_destination = 3;
  page.simplex_mode = kXLOmit;
  page.duplex_mode = 1;
  // 0 is a real side and is written (C0 00 F8 36); here it has the duplex mode it depends on.
  page.duplex_side = 0;
  ASSERT_EQ(0, XLBeginPage(w(), page));
  EXPECT_BYTES_EQ(hex(R"(
      C0 00 F8 28                               # Orientation
      D5 00 00 C8 42 00 00 00 3F F8 2F          # CustomMediaSize (100.0, 0.5)
      C0 01 F8 30                               # CustomMediaSizeUnits
      C8 C0 05 54 68 69 63 6B F8 27             # MediaType "Thick"
      C0 03 F8 24                               # MediaDestination
      C0 01 F8 35                               # DuplexPageMode
      C0 00 F8 36                               # DuplexPageSide
      43
  )"),
                  Take());

  // The duplex side goes only with a duplex mode.
  page = XLPageSetup{};
  // The side of 1 is dropped because just a simplex mode is set. The bytes also show that
  // orientation and media size default to 0 and are written as such.
  page.simplex_mode = 0;
  page.duplex_side = 1;
  ASSERT_EQ(0, XLBeginPage(w(), page));
  EXPECT_BYTES_EQ(hex("C0 00 F8 28  C0 00 F8 25  C0 00 F8 34  43"), Take());
}

TEST_F(XLWriterTest, EndPageCarriesCopiesOnlyWhenGiven) {
  // A count of 0 means no copies attribute at all, not a count of zero; any count sent is a
  // uint16.
  ASSERT_EQ(0, XLEndPage(w(), 0));
  EXPECT_BYTES_EQ(hex("44"), Take());
  ASSERT_EQ(0, XLEndPage(w(), 2));
  EXPECT_BYTES_EQ(hex("C1 02 00 F8 31 44"), Take());
}

TEST_F(XLWriterTest, CommentsAndVendorComments) {
  ASSERT_EQ(0, XLComment(w(), "InformOrientation"));
  // 0x11 is the length of the text, 17 characters; no terminator is sent.
  EXPECT_BYTES_EQ(vtest::cat({hex("C8 C0 11"), vtest::ascii("InformOrientation"), hex("F8 81 47")}), Take());

  // Numbers are decimal with at least two digits and are cut to a byte: 0x1FF prints as 255. For
  // KVSR the first argument of 1 gives 1 and the second of 1 adds 4, hence 05, while a second
  // argument of 0x40 adds nothing.
  const struct {
    int which;
    unsigned a, b;
    const char* text;
  } cases[] = {
      {0, 1, 0, "KVPC=01"},  {0, 3, 0, "KVPC=03"},   {0, 0x1FF, 0, "KVPC=255"},
      {1, 1, 1, "KVSR=05"},  {1, 0, 0, "KVSR=00"},   {1, 1, 0x40, "KVSR=01"},
      {2, 0, 0, "KVCC=00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // b is used by the SR comment alone, and CC takes neither argument, so those fields are just
    // fillers in the other rows.
    const int r = c.which == 0 ? XLVendorCommentPC(w(), c.a)
                  : c.which == 1 ? XLVendorCommentSR(w(), c.a, c.b)
                                 : XLVendorCommentCC(w());
    ASSERT_EQ(0, r);
    const std::string text = c.text;
    EXPECT_BYTES_EQ(vtest::cat({hex("C8 C0"), vtest::Bytes{static_cast<std::uint8_t>(text.size())},
                                vtest::ascii(text), hex("F8 81 47")}),
                    Take());
  }
}

TEST_F(XLWriterTest, PageRotationIsFoldedIntoOneTurn) {
  // Full turns are removed but the sign is kept, and a nonzero multiple of 360 stays a whole turn
  // instead of becoming 0: 450 gives 90, 361 gives 1, 720 gives 360 (68 01) and -720 gives -360
  // (98 FE).
  const struct {
    int angle;
    const char* bytes;
  } cases[] = {
      {90, "5A 00"},  {450, "5A 00"},   {720, "68 01"},   {360, "68 01"},  {361, "01 00"},
      {-90, "A6 FF"}, {-450, "A6 FF"}, {-720, "98 FE"}, {-360, "98 FE"}, {0, "00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    ASSERT_EQ(0, XLSetPageRotation(w(), c.angle));
    EXPECT_BYTES_EQ(vtest::cat({hex("C3"), hex(c.bytes), hex("F8 29 76")}), Take());
  }
}

TEST_F(XLWriterTest, OriginStepsEachFitSixteenBits) {
  // 40000 is split as 32767 + 7233. Each step takes as much of each axis as fits, so the shorter
  // axis is done first.
  ASSERT_EQ(0, XLSetPageOriginSteps(w(), 40000, 0));
  EXPECT_BYTES_EQ(hex("D3 FF 7F 00 00 F8 2A 75"     // (32767, 0)
                      "D3 41 1C 00 00 F8 2A 75"),   // (7233, 0)
                  Take());
  // A move by nothing still writes one step.
  ASSERT_EQ(0, XLSetPageOriginSteps(w(), 0, 0));
  EXPECT_BYTES_EQ(hex("D3 00 00 00 00 F8 2A 75"), Take());
  // The ends of the sint16 range, -32768 and 32767, fit one step; one more to the left, as below,
  // needs a second.
  ASSERT_EQ(0, XLSetPageOriginSteps(w(), -32768, 32767));
  EXPECT_BYTES_EQ(hex("D3 00 80 FF 7F F8 2A 75"), Take());
  ASSERT_EQ(0, XLSetPageOriginSteps(w(), -32769, 1));
  EXPECT_BYTES_EQ(hex("D3 00 80 01 00 F8 2A 75"     // (-32768, 1)
                      "D3 FF FF 00 00 F8 2A 75"),   // (-1, 0)
                  Take());
}

TEST_F(XLWriterTest, MirroredTransformIsNotedAndWrittenWithoutTheMirror) {
  // The determinant is -1, a mirror. The scales go out as lengths, 1 and 1, so only the comment
  // tells of the lost sign.
  ASSERT_EQ(0, XLSetPageTransform(w(), -1, 0, 0, 1, 0, 0));
  EXPECT_BYTES_EQ(hex(R"(
      C8 C0 09 4D 49 52 52 4F 52 21 21 21 F8 81 47   # Comment "MIRROR!!!"
      74                                             # SetPageDefaultCTM
      D3 00 00 00 00 F8 2A 75                        # SetPageOrigin (0, 0)
      C3 00 00 F8 29 76                              # SetPageRotation 0
      D5 00 00 80 3F 00 00 80 3F F8 2B 77            # SetPageScale (1, 1)
  )"),
                  Take());
}

TEST_F(XLWriterTest, RightAngleTransformsBecomeRotations) {
  // The first pair is where x goes, the second where y goes: x to (0, -2), y to (2, 0). The
  // determinant is 0 * 0 - (-2 * 2) = 4, so this is a plain turn and no comment is written.
  ASSERT_EQ(0, XLSetPageTransform(w(), 0, -2, 2, 0, 100, 200));
  EXPECT_BYTES_EQ(hex(R"(
      74
      D3 64 00 C8 00 F8 2A 75                        # SetPageOrigin (100, 200)
      C3 5A 00 F8 29 76                              # SetPageRotation 90
      D5 00 00 00 40 00 00 00 40 F8 2B 77            # SetPageScale (2, 2)
  )"),
                  Take());

  // The determinant picks the comment: (0, 1, -1, 0) has +1 and is a turn of 270 (0E 01), (0, 1,
  // 1, 0) has -1 and is noted as a mirror with a turn of 90. (1, 1, 0, 1) has +1 but its axes are
  // not at right angles, so it gets "CTM!!!" and the angle of its longer axis, -58.
  const struct {
    float a, b, c, d;
    const char* rotation;
    const char* comment;
  } cases[] = {
      {2, 0, 0, 3, "00 00", nullptr},      {-2, 0, 0, -3, "B4 00", nullptr}, {0, 1, -1, 0, "0E 01", nullptr},
      {0, 1, 1, 0, "5A 00", "MIRROR!!!"},  {1, 0, 0, -1, "00 00", "MIRROR!!!"}, {1, 1, 0, 1, "C6 FF", "CTM!!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) + " " +
                 std::to_string(c.d));
    ASSERT_EQ(0, XLSetPageTransform(w(), c.a, c.b, c.c, c.d, 0, 0));
    const vtest::Bytes got = Take();
    vtest::Bytes head;
    if (c.comment) {
      const std::string t = c.comment;
      head = vtest::cat({hex("C8 C0"), vtest::Bytes{static_cast<std::uint8_t>(t.size())}, vtest::ascii(t),
                         hex("F8 81 47")});
    }
    // The comparison stops at D5, the tag of the scale pair; the scale values themselves are not
    // checked here.
    const vtest::Bytes expected_start =
        vtest::cat({head, hex("74 D3 00 00 00 00 F8 2A 75 C3"), hex(c.rotation), hex("F8 29 76 D5")});
    ASSERT_GE(got.size(), expected_start.size());
    EXPECT_BYTES_EQ(expected_start, std::span(got).first(expected_start.size()));
  }
}

TEST(XLFastHypot, ThreeRoundsGiveSinglePrecision) {
  // These results must be exact: the order and sign of the arguments do not matter, and with one
  // of them zero the other's magnitude comes back.
  EXPECT_EQ(5.0f, FastHypot(3.0f, 4.0f));
  EXPECT_EQ(5.0f, FastHypot(-4.0f, 3.0f));
  EXPECT_EQ(7.0f, FastHypot(0.0f, -7.0f));
  // Irrational results may differ by a few units in the last place, as EXPECT_FLOAT_EQ allows.
  EXPECT_FLOAT_EQ(1.41421356f, FastHypot(1.0f, 1.0f));
  EXPECT_FLOAT_EQ(1.11803399f, FastHypot(0.5f, 1.0f));
}

// A sheared transform goes out as the rotation and scales of its polar
// form, which stretch a pen as the transform does: x goes to (3, 4), y to
// (0, 1); the longer axis has the length 5.0645 and lies 54 degrees from x
// toward y, the shorter one 0.5924 (their product is the determinant, 3).
TEST_F(XLWriterTest, ShearedTransformGoesOutInItsPolarForm) {
  // The matrix times its transpose is (9, 12; 12, 17), with the eigenvalues 25.65 and 0.351; their
  // square roots are the two scales. The angle of 54.2 is sent as whole degrees and negated, since
  // a positive page rotation turns x away from y.
  ASSERT_EQ(0, XLSetPageTransform(w(), 3, 4, 0, 1, 0, 0));
  EXPECT_BYTES_EQ(hex(R"(
      C8 C0 06 43 54 4D 21 21 21 F8 81 47            # Comment "CTM!!!"
      74                                             # SetPageDefaultCTM
      D3 00 00 00 00 F8 2A 75                        # SetPageOrigin (0, 0)
      C3 CA FF F8 29 76                              # SetPageRotation -54
      D5 58 10 A2 40 D9 A4 17 3F F8 2B 77            # SetPageScale (5.0645, 0.5924)
  )"),
                  Take());
}

TEST_F(XLWriterTest, FailedCommentDoesNotCountButTheStepsStillNeedTheSink) {
  sink_.fail_write = 0;  // the comment's first token
  // The mirror's comment is the first thing sent. Once it fails the call returns -1, and none of
  // the operators behind it reaches the sink.
  EXPECT_EQ(-1, XLSetPageTransform(w(), -1, 0, 0, 1, 0, 0));
  EXPECT_TRUE(Take().empty());
}

// A single point far out: moved to the origin, no divisor.
TEST_F(XLWriterTest, CursorFarOutIsBracketedByOriginSteps) {
  // 2 * 32767 + 4466 = 70000 on the way out and 2 * -32768 - 4464 = -70000 on the way back. The
  // two sums differ in their last step because the sint16 range has one more value below zero.
  ASSERT_EQ(0, XLSetCursor(w(), {70000, 5}));
  EXPECT_BYTES_EQ(hex(R"(
      D3 FF 7F 05 00 F8 2A 75    # SetPageOrigin (32767, 5)
      D3 FF 7F 00 00 F8 2A 75    # (32767, 0)
      D3 72 11 00 00 F8 2A 75    # (4466, 0)
      D0 00 00 F8 4C 6B          # SetCursor Point (0, 0)
      D3 00 80 FB FF F8 2A 75    # SetPageOrigin (-32768, -5)
      D3 00 80 00 00 F8 2A 75    # (-32768, 0)
      D3 90 EE 00 00 F8 2A 75    # (-4464, 0)
  )"),
                  Take());

  // Within range nothing surrounds the operator.
  ASSERT_EQ(0, XLSetCursor(w(), {-5, 300}));
  EXPECT_BYTES_EQ(hex("D3 FB FF 2C 01 F8 4C 6B"), Take());
}

// A rectangle painted inside SetPageScale (2, 2) would be stroked twice as
// wide: a wide one is built as a path inside the bracket and painted after it.
TEST_F(XLWriterTest, WideRectangleIsAPathPaintedOutsideItsBracket) {
  // Half the width is 50000, beyond 32767, so the divisor becomes 2 and the corners 50000 / 2 =
  // 25000. Half the height, 25, becomes 12. The scale of 0.5 comes before the origin steps back,
  // because those are counted in unscaled units.
  ASSERT_EQ(0, XLRectangle(w(), 0, 0, 100000, 50));
  EXPECT_BYTES_EQ(hex(R"(
      85                                       # NewPath
      D3 FF 7F 19 00 F8 2A 75                  # SetPageOrigin (32767, 25)
      D3 51 43 00 00 F8 2A 75                  # (17233, 0): the centre (50000, 25)
      D5 00 00 00 40 00 00 00 40 F8 2B 77      # SetPageScale (2, 2)
      E3 58 9E F4 FF A8 61 0C 00 F8 42 A1      # RectanglePath (-25000, -12, 25000, 12)
      D5 00 00 00 3F 00 00 00 3F F8 2B 77      # SetPageScale (0.5, 0.5)
      D3 00 80 E7 FF F8 2A 75                  # SetPageOrigin (-32768, -25)
      D3 B0 BC 00 00 F8 2A 75                  # (-17232, 0)
      86                                       # PaintPath at the page's own scale
  )"),
                  Take());
  // Moved without a divisor, the pen is as it is: Rectangle itself.
  ASSERT_EQ(0, XLEllipse(w(), 40000, 0, 40100, 50));
  const vtest::Bytes moved = Take();
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.front(), 0xD3);  // SetPageOrigin first, no NewPath
  EXPECT_NE(std::find(moved.begin(), moved.end(), 0x98), moved.end());  // Ellipse
}

TEST_F(XLWriterTest, BracketHonoursARotation) {
  XLPointScale s;
  s.rotation = 90;
  ASSERT_EQ(0, PushXLPointScale(w(), s));
  // Pop derives the undoing from the same value that Push was given, so both must get an equal
  // one.
  ASSERT_EQ(0, PopXLPointScale(w(), s));
  EXPECT_BYTES_EQ(hex("C3 5A 00 F8 29 76"    // +90
                      "C3 A6 FF F8 29 76"),  // -90
                  Take());
  // A default XLPointScale is neutral: its bracket writes nothing on either side.
  ASSERT_EQ(0, PushXLPointScale(w(), XLPointScale{}));
  ASSERT_EQ(0, PopXLPointScale(w(), XLPointScale{}));
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace vorlgfx::testing
