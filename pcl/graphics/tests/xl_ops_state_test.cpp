// The state cache: repeated setters write nothing, resets and colour-space
// changes make them write again, failures leave the cache as it was.
#include <algorithm>
#include <functional>
#include <vector>

#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::hex;

// These tests pin how the writer's cache decides whether a graphics setter writes. A setter
// compares its value with the cache, writes on a difference and records the value once the whole
// operator is out. ResetXLStateCache makes all values unknown, a change of colour space forgets
// brush and pen, and page operators forget a clip rectangle. Because the tests of one fixture
// share a single cache across their calls, the order of the calls is part of each case, and Take()
// separates what one call wrote from the next.
const std::uint8_t kGrayPalette3[] = {0, 128, 255};
// Two uint16 entries, so the style goes out as the array C9 C0 02 03 00 05 00.
const std::uint16_t kDash[] = {3, 5};

// A pattern of 2 x 2 gray pixels shared by the brush and pen tests. It has no palette, so setting
// it also puts the plain gray colour space into effect.
XLRasterPattern SmallGrayPattern() {
  // One byte a pixel, each row of two padded to four bytes: 1 2 and 3 4 are the pixels. The array
  // is static because the returned pattern only refers to it.
  static const std::uint8_t raster[] = {1, 2, 0, 0, 3, 4, 0, 0};
  XLRasterPattern p;
  p.color_space = XLColorSpace::Gray;
  p.mapping = XLColorMapping::Direct;
  p.depth = XLColorDepth::Bits8;
  p.source_width = 2;
  p.source_height = 2;
  p.dest_width = 4;
  p.dest_height = 4;
  // The same id shows up twice in the stream, in PatternDefineID and in the PatternSelectID that
  // picks the pattern.
  p.pattern_id = 7;
  p.persistence = XLPatternPersistence::Page;
  p.raster = raster;
  return p;
}

// One row of the setter table: the label names the row in a failure trace, and the function makes
// the call with fixed arguments, so calling it twice repeats the same state.
struct Setter {
  const char* what;
  std::function<int(XLWriter&)> set;
};

// Every state setter of the graphics state.
std::vector<Setter> GraphicsSetters() {
  // The rows run one after the other on the same cache, so their order matters: each must ask for
  // something not yet in effect, or its first call writes nothing and the test fails. That is why
  // null follows RGB for the brush, the dash follows the solid line, and the second miter limit
  // rounds to 3 after a 10. A new row needs a value that differs from the earlier rows of its
  // kind.
  return {
      {"ROP", [](XLWriter& w) { return XLSetROP(w, 0xCC); }},
      {"paint tx", [](XLWriter& w) { return XLSetPaintTxMode(w, XLTxMode::Transparent); }},
      {"source tx", [](XLWriter& w) { return XLSetSourceTxMode(w, XLTxMode::Opaque); }},
      {"fill mode", [](XLWriter& w) { return XLSetFillMode(w, XLFillMode::EvenOdd); }},
      {"line cap", [](XLWriter& w) { return XLSetLineCap(w, XLLineCap::Round); }},
      {"line join", [](XLWriter& w) { return XLSetLineJoin(w, XLLineJoin::Bevel); }},
      {"integral miter", [](XLWriter& w) { return XLSetMiterLimit(w, 10.0f); }},
      {"pen width", [](XLWriter& w) { return XLSetPenWidth(w, 3); }},
      {"solid line", [](XLWriter& w) { return XLSetLineSolid(w); }},
      {"clip mode", [](XLWriter& w) { return XLSetClipMode(w, XLFillMode::NonZeroWinding); }},
      {"clip to page", [](XLWriter& w) { return XLSetClipToPage(w); }},
      {"colour space", [](XLWriter& w) { return XLSetColorSpace(w, XLColorSpace::RGB); }},
      {"brush RGB", [](XLWriter& w) { return XLSetBrushRGB(w, 1, 2, 3); }},
      {"pen gray", [](XLWriter& w) { return XLSetPenGray(w, 9); }},
      {"brush null", [](XLWriter& w) { return XLSetBrushNull(w); }},
      {"pen null", [](XLWriter& w) { return XLSetPenNull(w); }},
      {"brush gray", [](XLWriter& w) { return XLSetBrushGray(w, 40); }},
      {"pen RGB", [](XLWriter& w) { return XLSetPenRGB(w, 4, 5, 6); }},
      {"dash", [](XLWriter& w) { return XLSetLineDash(w, kDash, 2); }},
      {"rounded miter", [](XLWriter& w) { return XLSetMiterLimit(w, 2.5f); }},
      {"clip rectangle",
       [](XLWriter& w) { return XLSetClipRectangle(w, XLClipRegion::Interior, 10, 20, 300, 400); }},
      {"palette",
       [](XLWriter& w) {
         // Eight-bit indexes need 256 entries, so these three go out padded; the cache must still
         // recognise the short palette when it is set again.
         return XLSetColorSpacePalette(w, XLColorSpace::Gray, XLColorDepth::Bits8, kGrayPalette3, XLColorDepth::Bits8);
       }},
      {"brush pattern", [](XLWriter& w) { return XLSetBrushPattern(w, SmallGrayPattern()); }},
      {"pen pattern", [](XLWriter& w) { return XLSetPenPattern(w, SmallGrayPattern()); }},
  };
}

TEST_F(XLWriterTest, RepeatedSettersWriteNothing) {
  for (const Setter& s : GraphicsSetters()) {
    SCOPED_TRACE(s.what);
    // The first call has to write, which proves that the silence of the second comes from the
    // cache and not from a setter that never writes.
    ASSERT_EQ(0, s.set(w()));
    EXPECT_FALSE(Take().empty());
    ASSERT_EQ(0, s.set(w()));
    EXPECT_TRUE(Take().empty());
  }
}

TEST_F(XLWriterTest, ResetMakesEverySetterWriteAgain) {
  const std::vector<Setter> setters = GraphicsSetters();
  // Fills the cache first. Rows such as ROP and pen width, which occur once, would stay silent in
  // the loop below if the reset did not forget them.
  for (const Setter& s : setters) ASSERT_EQ(0, s.set(w()));
  Take();
  ResetXLStateCache(w().cache);
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(0, s.set(w()));
    EXPECT_FALSE(Take().empty());
  }
}

// Each setter as it first goes out after a reset, one operator per row.
TEST_F(XLWriterTest, SettersWriteTheirAttributeAndOperatorBytes) {
  // A row reads as value tag and value, F8 with the attribute's number, then the operator. For the
  // pen width of 300 that is C1 2C 01, F8 4B and 7A. Brush and pen share the attribute for gray
  // (09) and differ in the operator, 63 or 79.
  const struct {
    const char* what;
    std::function<int(XLWriter&)> set;
    const char* bytes;
  } cases[] = {
      {"brush null", [](XLWriter& w) { return XLSetBrushNull(w); }, "C0 00 F8 04 63"},
      {"brush gray", [](XLWriter& w) { return XLSetBrushGray(w, 40); }, "C0 28 F8 09 63"},
      {"pen null", [](XLWriter& w) { return XLSetPenNull(w); }, "C0 00 F8 05 79"},
      {"pen gray", [](XLWriter& w) { return XLSetPenGray(w, 9); }, "C0 09 F8 09 79"},
      {"pen RGB", [](XLWriter& w) { return XLSetPenRGB(w, 4, 5, 6); }, "C8 C0 03 04 05 06 F8 0B 79"},
      {"colour space", [](XLWriter& w) { return XLSetColorSpace(w, XLColorSpace::Gray); }, "C0 01 F8 03 6A"},
      {"ROP", [](XLWriter& w) { return XLSetROP(w, 0xCC); }, "C0 CC F8 2C 7B"},
      {"paint tx", [](XLWriter& w) { return XLSetPaintTxMode(w, XLTxMode::Transparent); }, "C0 01 F8 2D 78"},
      {"source tx", [](XLWriter& w) { return XLSetSourceTxMode(w, XLTxMode::Opaque); }, "C0 00 F8 2D 7C"},
      {"fill mode", [](XLWriter& w) { return XLSetFillMode(w, XLFillMode::EvenOdd); }, "C0 01 F8 46 6E"},
      {"line cap", [](XLWriter& w) { return XLSetLineCap(w, XLLineCap::Round); }, "C0 01 F8 47 71"},
      {"line join", [](XLWriter& w) { return XLSetLineJoin(w, XLLineJoin::Bevel); }, "C0 02 F8 48 72"},
      {"pen width", [](XLWriter& w) { return XLSetPenWidth(w, 300); }, "C1 2C 01 F8 4B 7A"},
      {"clip mode", [](XLWriter& w) { return XLSetClipMode(w, XLFillMode::EvenOdd); }, "C0 01 F8 54 7F"},
      {"clip to page", [](XLWriter& w) { return XLSetClipToPage(w); }, "69"},
      {"push", [](XLWriter& w) { return XLPushGS(w); }, "61"},
      {"pop", [](XLWriter& w) { return XLPopGS(w); }, "60"},
      {"default CTM", [](XLWriter& w) { return XLSetPageDefaultCTM(w); }, "74"},
      {"page origin", [](XLWriter& w) { return XLSetPageOrigin(w, -2, 3); }, "D3 FE FF 03 00 F8 2A 75"},
      {"page scale", [](XLWriter& w) { return XLSetPageScale(w, 2.0f, 0.5f); },
       "D5 00 00 00 40 00 00 00 3F F8 2B 77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes the rows independent of each other: without it, a row's bytes would depend on what
    // earlier rows left in the cache.
    ResetXLStateCache(w().cache);
    ASSERT_EQ(0, c.set(w()));
    EXPECT_BYTES_EQ(hex(c.bytes), Take());
  }
}

TEST_F(XLWriterTest, ColourSpaceChangeMakesBrushAndPenWriteAgain) {
  // The colour space is set first because changing it afterwards would make the cached brush and
  // pen invalid.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::RGB));
  ASSERT_EQ(0, XLSetBrushRGB(w(), 10, 20, 30));
  ASSERT_EQ(0, XLSetPenRGB(w(), 1, 1, 1));
  EXPECT_BYTES_EQ(hex(R"(
      C0 02 F8 03 6A               # SetColorSpace RGB
      C8 C0 03 0A 14 1E F8 0B 63   # SetBrushSource RGBColor
      C8 C0 03 01 01 01 F8 0B 79   # SetPenSource RGBColor
  )"),
                  Take());
  // The same colour space does not disturb them.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::RGB));
  // Silent because the repeated colour space was no change; the brush is still the one recorded.
  ASSERT_EQ(0, XLSetBrushRGB(w(), 10, 20, 30));
  EXPECT_TRUE(Take().empty());
  // Another one does.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::Gray));
  // Back at RGB, with the same colours as before, yet both must be sent again: the cache forgets
  // brush and pen on every change and does not remember them for each colour space.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::RGB));
  ASSERT_EQ(0, XLSetBrushRGB(w(), 10, 20, 30));
  ASSERT_EQ(0, XLSetPenRGB(w(), 1, 1, 1));
  EXPECT_BYTES_EQ(hex("C0 01 F8 03 6A  C0 02 F8 03 6A"
                      "C8 C0 03 0A 14 1E F8 0B 63  C8 C0 03 01 01 01 F8 0B 79"),
                  Take());
}

// An interpreter takes a palette only with the entries its pixels' index
// depth reaches: a three-colour palette for 8-bit pixels is sent with 256.
TEST_F(XLWriterTest, PalettesArePaddedToTheEntriesOfTheirIndexDepth) {
  // Four-bit indexes reach 16 entries, one byte each for gray: the three given bytes and 13 zeros,
  // hence the length 10 in hex.
  ASSERT_EQ(0, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, kGrayPalette3, XLColorDepth::Bits4));
  EXPECT_BYTES_EQ(hex(R"(
      C0 01 F8 03                                           # ColorSpace gray
      C0 02 F8 02                                           # PaletteDepth 8 bits
      C8 C0 10 00 80 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 06   # PaletteData, 16 entries
      6A
  )"),
                  Take());

  // The padded length is 2, 16 or 256 entries for 1, 4 or 8 bits, times 3 bytes for RGB and 1 for
  // gray. 9 RGB bytes at 8 bits become 256 * 3 = 768. The 7 bytes at 4 bits do not end on a whole
  // colour and are filled up to 48 all the same.
  const struct {
    XLColorSpace cs;
    std::size_t length;
    XLColorDepth index;
    std::size_t padded;
  } cases[] = {
      {XLColorSpace::RGB, 6, XLColorDepth::Bits1, 6},      {XLColorSpace::RGB, 3, XLColorDepth::Bits1, 6},
      {XLColorSpace::RGB, 7, XLColorDepth::Bits4, 48},     {XLColorSpace::RGB, 9, XLColorDepth::Bits8, 768},
      {XLColorSpace::RGB, 768, XLColorDepth::Bits8, 768},  {XLColorSpace::Gray, 1, XLColorDepth::Bits1, 2},
      {XLColorSpace::Gray, 2, XLColorDepth::Bits4, 16},    {XLColorSpace::Gray, 3, XLColorDepth::Bits8, 256},
      {XLColorSpace::Gray, 256, XLColorDepth::Bits8, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes for a depth of " + std::to_string(static_cast<int>(c.index)));
    // Otherwise a row could be compared with the palette of the row before it.
    ResetXLStateCache(w().cache);
    // Any value but zero serves: the padding is zero, so counting this byte separates the given
    // entries from the filling.
    const std::vector<std::uint8_t> palette(c.length, 0x77);
    ASSERT_EQ(0, XLSetColorSpacePalette(w(), c.cs, XLColorDepth::Bits8, palette, c.index));
    const vtest::Bytes got = Take();
    // ColorSpace and PaletteDepth take 8 bytes, then the array header.
    const vtest::Bytes header =
        c.padded < 256 ? vtest::Bytes{0xC8, 0xC0, static_cast<std::uint8_t>(c.padded)}
                       : vtest::Bytes{0xC8, 0xC1, static_cast<std::uint8_t>(c.padded), static_cast<std::uint8_t>(c.padded >> 8)};
    // The 3 at the end are the attribute number of PaletteData (F8 06) and the operator (6A). The
    // array header has 3 bytes up to a length of 255 and 4 beyond, where the length needs a
    // uint16.
    ASSERT_EQ(8 + header.size() + c.padded + 3, got.size());
    EXPECT_BYTES_EQ(header, std::span(got).subspan(8, header.size()));
    const auto body = std::span(got).subspan(8 + header.size(), c.padded);
    // Exactly the given bytes are found, so nothing was cut and the padding holds none of them.
    EXPECT_EQ(c.length, static_cast<std::size_t>(std::count(body.begin(), body.end(), 0x77)));
  }
}

TEST_F(XLWriterTest, PaletteTooLongForItsIndexDepthFailsBeforeWritingAnything) {
  // Each is too long for the index depth it is used with: 769 against 256 * 3, 257 against 256, 9
  // against 2 * 3, and 17 against 16.
  const std::vector<std::uint8_t> rgb769(769, 1), gray257(257, 1), rgb3colours(9, 1), gray17(17, 1);
  EXPECT_EQ(-1, XLSetColorSpacePalette(w(), XLColorSpace::RGB, XLColorDepth::Bits8, rgb769, XLColorDepth::Bits8));
  EXPECT_EQ(-1, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, gray257, XLColorDepth::Bits8));
  EXPECT_EQ(-1, XLSetColorSpacePalette(w(), XLColorSpace::RGB, XLColorDepth::Bits8, rgb3colours, XLColorDepth::Bits1));
  EXPECT_EQ(-1, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, gray17, XLColorDepth::Bits4));
  EXPECT_TRUE(Take().empty());
  // The length is checked before the first token, so the writer is not marked as failed and the
  // stream has no broken operator in it.
  EXPECT_FALSE(w().failed);  // nothing of an operator went out
}

TEST_F(XLWriterTest, PaletteAndPlainColourSpaceReplaceEachOther) {
  // Puts plain gray into the cache, so that the palette below differs from it in nothing but being
  // a palette.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::Gray));
  Take();
  ASSERT_EQ(0, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, kGrayPalette3, XLColorDepth::Bits4));
  EXPECT_FALSE(Take().empty());
  // Same colour space, but the printer holds a palette now.
  ASSERT_EQ(0, XLSetColorSpace(w(), XLColorSpace::Gray));
  EXPECT_BYTES_EQ(hex("C0 01 F8 03 6A"), Take());
  // A different palette of the same length is written.
  const std::uint8_t other[] = {0, 128, 254};
  ASSERT_EQ(0, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, kGrayPalette3, XLColorDepth::Bits4));
  ASSERT_EQ(0, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, other, XLColorDepth::Bits4));
  // Each palette takes 4 bytes for ColorSpace, 4 for PaletteDepth, 3 for the array header, 16
  // entries, 2 for the attribute and 1 for the operator: 30. The first is written too, since plain
  // gray was set in between.
  EXPECT_EQ(2u * 30, Take().size());
  // The same palette for pixels of another depth is written again.
  ASSERT_EQ(0, XLSetColorSpacePalette(w(), XLColorSpace::Gray, XLColorDepth::Bits8, other, XLColorDepth::Bits8));
  // The index depth belongs to what is compared, because it decides the padding: now 256 entries
  // behind a header of 4 bytes.
  EXPECT_EQ(4u + 4 + 4 + 256 + 2 + 1, Take().size());
}

TEST_F(XLWriterTest, DashesUpToTwentyEntriesAreCachedLongerOnesAlwaysWritten) {
  ASSERT_EQ(0, XLSetLineDash(w(), kDash, 2));
  EXPECT_BYTES_EQ(hex("C9 C0 02 03 00 05 00 F8 4A"   // LineDashStyle
                      "C1 02 00 F8 43"               // DashOffset
                      "70"),
                  Take());
  // An offset of 0 is not sent as an attribute, but it still counts as a change from 2, so the
  // style is written again without DashOffset.
  ASSERT_EQ(0, XLSetLineDash(w(), kDash, 0));  // a new offset
  EXPECT_BYTES_EQ(hex("C9 C0 02 03 00 05 00 F8 4A 70"), Take());
  // The same length and offset with one other entry: the entries themselves are compared.
  const std::uint16_t other[] = {3, 6};
  ASSERT_EQ(0, XLSetLineDash(w(), other, 0));
  EXPECT_FALSE(Take().empty());

  // 20 entries are the most the cache keeps; 25 are still sent whole but can never match.
  std::vector<std::uint16_t> twenty(20, 4), long25(25, 4);
  ASSERT_EQ(0, XLSetLineDash(w(), twenty, 0));
  Take();
  ASSERT_EQ(0, XLSetLineDash(w(), twenty, 0));
  EXPECT_TRUE(Take().empty());
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(0, XLSetLineDash(w(), long25, 0));
    // 3 bytes of array header, 25 entries of two bytes, 2 for the attribute and 1 for the
    // operator; the offset of 0 adds nothing. Both calls must give this size.
    EXPECT_EQ(3u + 50 + 2 + 1, Take().size()) << "call " << k;
  }
  // Solid, then the same dash again: written.
  ASSERT_EQ(0, XLSetLineSolid(w()));
  EXPECT_BYTES_EQ(hex("C0 00 F8 4E 70"), Take());
  ASSERT_EQ(0, XLSetLineDash(w(), twenty, 0));
  EXPECT_FALSE(Take().empty());
}

// Printers refuse a real-valued MiterLength (an interpreter stops the job
// at SetMiterLimit): every limit goes out as a whole number.
TEST_F(XLWriterTest, MiterLimitGoesOutAsAWholeNumber) {
  // Sent as a uint16 even though 10 would fit a byte.
  ASSERT_EQ(0, XLSetMiterLimit(w(), 10.0f));
  EXPECT_BYTES_EQ(hex("C1 0A 00 F8 49 73"), Take());
  ASSERT_EQ(0, XLSetMiterLimit(w(), 10.5f));  // rounded
  EXPECT_BYTES_EQ(hex("C1 0B 00 F8 49 73"), Take());
  // The comparison uses the rounded value: 11.2 becomes 11, which 10.5 already put into effect.
  ASSERT_EQ(0, XLSetMiterLimit(w(), 11.2f));  // the same whole number: nothing
  EXPECT_TRUE(Take().empty());
  ASSERT_EQ(0, XLSetMiterLimit(w(), 10.4f));
  EXPECT_BYTES_EQ(hex("C1 0A 00 F8 49 73"), Take());
  // Limits outside the uint16 range are held at its ends: -3 goes out as 0 and 1e9 as 65535 (FF
  // FF).
  ASSERT_EQ(0, XLSetMiterLimit(w(), -3.0f));  // kept in the range of the type
  EXPECT_BYTES_EQ(hex("C1 00 00 F8 49 73"), Take());
  ASSERT_EQ(0, XLSetMiterLimit(w(), 1e9f));
  EXPECT_BYTES_EQ(hex("C1 FF FF F8 49 73"), Take());
}

TEST_F(XLWriterTest, ClipToPageIsWrittenOnlyWhileAClipIsSet) {
  // After a reset the clip is unknown: written once.
  ASSERT_EQ(0, XLSetClipToPage(w()));
  EXPECT_BYTES_EQ(hex("69"), Take());
  // Moving the origin or restoring the default CTM does not set a clip, so the page clip is still
  // known to be in effect and the next call stays silent.
  ASSERT_EQ(0, XLSetPageOrigin(w(), 5, 5));
  ASSERT_EQ(0, XLSetPageDefaultCTM(w()));
  Take();
  ASSERT_EQ(0, XLSetClipToPage(w()));
  EXPECT_TRUE(Take().empty());

  ASSERT_EQ(0, XLSetClipReplace(w(), XLClipRegion::Interior));
  EXPECT_BYTES_EQ(hex("C0 00 F8 53 62"), Take());
  // The clip is taken from the current path, so an equal region does not mean an equal clip, and
  // the call cannot be skipped.
  ASSERT_EQ(0, XLSetClipReplace(w(), XLClipRegion::Interior));  // always written
  EXPECT_BYTES_EQ(hex("C0 00 F8 53 62"), Take());
  // The replaced clip ended the known page clip, so this one is needed again.
  ASSERT_EQ(0, XLSetClipToPage(w()));
  EXPECT_BYTES_EQ(hex("69"), Take());
}

TEST_F(XLWriterTest, PageOperatorsMakeASetClipRectangleWriteAgain) {
  // 300 and 400 need 16 bits, so the whole box is sent as sint16 (E3), like the boxes of the
  // drawing operators.
  ASSERT_EQ(0, XLSetClipRectangle(w(), XLClipRegion::Interior, 10, 20, 300, 400));
  EXPECT_BYTES_EQ(hex("C0 00 F8 53"                    // ClipRegion interior
                      "E3 0A 00 14 00 2C 01 90 01 F8 42"  // BoundingBox (10, 20, 300, 400)
                      "68"),
                  Take());
  ASSERT_EQ(0, XLSetClipRectangle(w(), XLClipRegion::Interior, 10, 20, 300, 400));
  EXPECT_TRUE(Take().empty());
  // The region is compared along with the box: the same corners with another region are a new
  // clip.
  ASSERT_EQ(0, XLSetClipRectangle(w(), XLClipRegion::Exterior, 10, 20, 300, 400));
  EXPECT_FALSE(Take().empty());

  // A bracket that writes nothing leaves the clip alone...
  ASSERT_EQ(0, XLRectangle(w(), 0, 0, 10, 10));
  Take();
  ASSERT_EQ(0, XLSetClipRectangle(w(), XLClipRegion::Exterior, 10, 20, 300, 400));
  EXPECT_TRUE(Take().empty());
  // ...one that writes SetPageScale does not.
  ASSERT_EQ(0, XLRectangle(w(), 0, 0, 100000, 10));
  Take();
  ASSERT_EQ(0, XLSetClipRectangle(w(), XLClipRegion::Exterior, 10, 20, 300, 400));
  EXPECT_FALSE(Take().empty());
}

TEST_F(XLWriterTest, WholeBrushPatternOnceAndThenNothing) {
  // One call sends the whole chain: the colour space, the definition under an id, the raster, and
  // the selection of that id as the brush. 2 rows of 4 bytes give the 8 bytes of ReadRastPattern.
  ASSERT_EQ(0, XLSetBrushPattern(w(), SmallGrayPattern()));
  EXPECT_BYTES_EQ(hex(R"(
      C0 01 F8 03 6A                # SetColorSpace gray
      C0 00 F8 64                   # ColorMapping direct
      C0 02 F8 62                   # ColorDepth 8 bits
      C1 02 00 F8 6C                # SourceWidth 2
      C1 02 00 F8 6B                # SourceHeight 2
      D1 04 00 04 00 F8 67          # DestinationSize (4, 4)
      C3 07 00 F8 69                # PatternDefineID 7
      C0 01 F8 68                   # PatternPersistence page
      B3                            # BeginRastPattern
      C1 00 00 F8 6D                # StartLine 0
      C1 02 00 F8 63                # BlockHeight 2
      C0 00 F8 65                   # CompressMode none
      B4 FB 08 01 02 00 00 03 04 00 00   # ReadRastPattern, 8 bytes
      B5                            # EndRastPattern
      C3 07 00 F8 08 63             # SetBrushSource PatternSelectID 7
  )"),
                  Take());
  ASSERT_EQ(0, XLSetBrushPattern(w(), SmallGrayPattern()));
  EXPECT_TRUE(Take().empty());

  // The pen is its own: same pattern, written for the pen.
  ASSERT_EQ(0, XLSetPenPattern(w(), SmallGrayPattern()));
  const vtest::Bytes pen = Take();
  ASSERT_FALSE(pen.empty());
  EXPECT_EQ(0x79, pen.back());

  // Another brush in between makes the pattern go out again (colour space cached).
  ASSERT_EQ(0, XLSetBrushGray(w(), 0));
  Take();
  ASSERT_EQ(0, XLSetBrushPattern(w(), SmallGrayPattern()));
  const vtest::Bytes again = Take();
  ASSERT_GE(again.size(), 4u);
  // Straight to BeginRastPattern's ColorMapping: the colour space is in effect.
  EXPECT_BYTES_EQ(hex("C0 00 F8 64"), std::span(again).first(4));
}

TEST_F(XLWriterTest, PatternWithAPaletteMatchesOnlyWithTheSamePalette) {
  static const std::uint8_t kBlackWhite[] = {0, 0, 0, 255, 255, 255};
  static const std::uint8_t kBlackGray[] = {0, 0, 0, 128, 128, 128};
  // Turns the shared gray pattern into an indexed one with 1 bit a pixel. Such a depth needs two
  // RGB entries, 6 bytes, so the palettes here go out without padding.
  XLRasterPattern p = SmallGrayPattern();
  p.color_space = XLColorSpace::RGB;
  p.mapping = XLColorMapping::Indexed;
  p.depth = XLColorDepth::Bits1;
  p.palette = kBlackWhite;
  ASSERT_EQ(0, XLSetBrushPattern(w(), p));
  Take();
  ASSERT_EQ(0, XLSetBrushPattern(w(), p));
  EXPECT_TRUE(Take().empty());

  // Another palette of the same length: the colour space and the pattern go out again.
  p.palette = kBlackGray;
  // Raster, sizes and id are unchanged; the palette alone makes the cached pattern differ.
  ASSERT_EQ(0, XLSetBrushPattern(w(), p));
  const vtest::Bytes other = Take();
  ASSERT_GE(other.size(), 18u);
  EXPECT_BYTES_EQ(hex("C0 02 F8 03"    // ColorSpace RGB
                      "C0 02 F8 02"    // PaletteDepth 8 bits
                      "C8 C0 06 00 00 00 80 80 80 F8 06"),  // PaletteData
                  std::span(other).first(19));

  // The same raster without a palette is another pattern.
  p.palette = {};
  // With no palette the colour space is sent in its plain form, C0 02 F8 03 and the operator. It
  // is written although RGB was in effect, because that one came with a palette.
  ASSERT_EQ(0, XLSetBrushPattern(w(), p));
  const vtest::Bytes plain = Take();
  ASSERT_GE(plain.size(), 5u);
  EXPECT_BYTES_EQ(hex("C0 02 F8 03 6A"), std::span(plain).first(5));
  // The form without a palette is cached as well, so repeating it is silent.
  ASSERT_EQ(0, XLSetBrushPattern(w(), p));
  EXPECT_TRUE(Take().empty());
}

TEST_F(XLWriterTest, PatternRasterTooLongToCacheIsWrittenEveryTime) {
  // 200 rows of 4 bytes, 800 in all, more than the cache keeps of a raster. The vector has to
  // outlive the loop because the pattern only refers to it.
  std::vector<std::uint8_t> raster(200 * 4, 0x55);
  XLRasterPattern p = SmallGrayPattern();
  p.source_height = 200;
  p.raster = raster;
  for (int k = 0; k < 2; ++k) {
    // The second call gets the very same pattern and must still write: a raster that was not kept
    // cannot be compared, so it never counts as equal.
    ASSERT_EQ(0, XLSetBrushPattern(w(), p));
    EXPECT_FALSE(Take().empty()) << "call " << k;
  }
}

TEST_F(XLWriterTest, PatternSourceAttributesAppearOnlyWhenSet) {
  // The arguments are the id, the origin and the new size. The origin (0, 0) is left out, and so
  // is the size (0, 8), because its width is 0.
  ASSERT_EQ(0, XLSetBrushPatternSource(w(), 3, 0, 0, 0, 8));
  EXPECT_BYTES_EQ(hex("C3 03 00 F8 08 63"), Take());
  // One nonzero coordinate is enough for the origin to be sent, here (0, 5). The id is signed, so
  // -1 goes out as FF FF.
  ASSERT_EQ(0, XLSetPenPatternSource(w(), -1, 0, 5, 16, 8));
  EXPECT_BYTES_EQ(hex("C3 FF FF F8 08"           // PatternSelectID -1
                      "D3 00 00 05 00 F8 0C"     // PatternOrigin (0, 5)
                      "D1 10 00 08 00 F8 0D"     // NewDestinationSize (16, 8)
                      "79"),
                  Take());
  // The pattern behind an id is not cached: the next brush is always written.
  ASSERT_EQ(0, XLSetBrushPatternSource(w(), 3, 0, 0, 0, 0));
  Take();
  // Selecting by id tells nothing about the raster behind it, so the cache must not take the brush
  // for a known pattern.
  ASSERT_EQ(0, XLSetBrushPattern(w(), SmallGrayPattern()));
  EXPECT_FALSE(Take().empty());
}

TEST_F(XLWriterTest, FailedSetterLeavesTheCacheSoTheNextJobWritesAgain) {
  // Makes the very first write fail, before any token of SetROP is out.
  sink_.fail_write = 0;
  EXPECT_EQ(-1, XLSetROP(w(), 0xCC));
  EXPECT_EQ(-1, XLSetBrushRGB(w(), 1, 2, 3));
  // Attaching the sink again puts the writer back to work after its failure; the cache is left for
  // the checks that follow.
  XLAttachSink(w(), &sink_);
  // A negative number turns the failure off.
  sink_.fail_write = -1;
  // The same values as in the failed calls: had those been recorded, nothing would be written
  // here.
  ASSERT_EQ(0, XLSetROP(w(), 0xCC));
  ASSERT_EQ(0, XLSetBrushRGB(w(), 1, 2, 3));
  EXPECT_BYTES_EQ(hex("C0 CC F8 2C 7B  C8 C0 03 01 02 03 F8 0B 63"), Take());

  // A failure in the middle of an operator records nothing either.
  sink_.fail_write = sink_.writes + 2;  // the operator byte of SetFillMode
  EXPECT_EQ(-1, XLSetFillMode(w(), XLFillMode::EvenOdd));
  // The entry still holds the marker for an unknown value, although two of the three tokens
  // reached the sink: recording waits for the complete operator.
  EXPECT_EQ(kXLInvalidByte, w().cache.fill_mode);
}

}  // namespace
}  // namespace vorlgfx::testing
