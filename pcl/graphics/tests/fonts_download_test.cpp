// Download font names, the bitmap font header and glyphs, emboldening, the
// header chunks and the downloaded-font cache.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_compare.h"
#include "fonts/font_cache.h"
#include "fonts/font_download.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "xl_decoder.h"
#include "xl_test_sink.h"

namespace vorlgfx {
namespace {

using vtest::Bytes;
using vtest::hex;

// Checks how fonts are named, encoded and sent to the printer, and how the cache tracks them. The
// name builders and the header and glyph encoders are called directly and compared with text or
// bytes written out by hand. Functions that emit operators write through w(); Take() hands over
// what was written and DecodeFragment turns it into operators whose order and data are checked.
// Each cache test owns a local DownloadedFontCache, where a font is added under its name before
// glyphs get character codes in its entry.
class DownloadTest : public vorlgfx::testing::XLWriterTest {
 protected:
  vplat::testing::TempMachine machine_;
};

TEST_F(DownloadTest, TrueTypeNames) {
  TextAttributes t;
  BuildTrueTypeFontName(u"Arial", true, false, 0x1A2B, t);
  EXPECT_STREQ(t.font_name, "Arial:OL:B:1A2B");
  EXPECT_EQ(t.symbol_set, 590);
  // The same attributes are used again, so this also shows that a new name replaces the old one.
  // The number is written in hex without leading zeros: 0x5 gives "5".
  BuildTrueTypeFontName(u"Arial", true, true, 0x5, t);
  EXPECT_STREQ(t.font_name, "Arial:OL:B:I:5");
}

TEST_F(DownloadTest, BitmapNamesCarrySizeAngleAndScaleThenDropThem) {
  TextAttributes t;
  t.char_size = 100.0f;  // 0x42C80000
  t.angle = 30;
  t.scale_x = 0.5f;      // 0x3F000000
  BuildBitmapFontName(u"DejaVu Sans", true, false, 0xC, t);
  EXPECT_STREQ(t.font_name, "DejaVu Sans:42C80000:001E:3F000000:BM:B:C");
  EXPECT_EQ(t.symbol_set, 309);
  // Angle and scale are back to neutral once the name holds them, so a caller that still needs the
  // old values must read them before the call.
  EXPECT_EQ(t.angle, 0);
  EXPECT_EQ(t.scale_x, 1.0f);
}

TEST_F(DownloadTest, ALongFaceIsCutSoThatTheSuffixesStayWhole) {
  TextAttributes t;
  BuildTrueTypeFontName(std::u16string(200, u'x'), true, true, 0xABCDEF, t);
  const std::string name = t.font_name;
  EXPECT_EQ(name.size(), kDownloadNameBytes);
  // The suffix is 3 + 2 + 2 + 7 = 14 characters, so the cut falls wholly on the face. Losing part
  // of the number could give two fonts one name.
  EXPECT_EQ(name.substr(name.size() - 14), ":OL:B:I:ABCDEF");
}

// A face that cannot be converted gives no name: an empty face would name
// every such font alike.
TEST_F(DownloadTest, AFaceThatCannotBeConvertedGivesNoName) {
  TextAttributes t;
  vplat::ScopedFailure conversion("WideCharToMultiByte");
  EXPECT_FALSE(BuildTrueTypeFontName(u"Arial", false, false, 0x1, t));
  EXPECT_FALSE(BuildBitmapFontName(u"Arial", false, false, 0x1, t));
}

TEST_F(DownloadTest, BitmapFontHeaderBytes) {
  EXPECT_BYTES_EQ(hex("00 00 01 35"              // format, orientation, symbol set 309
                      "FE 00 04 00"              // bitmap, variety, 1024 characters
                      "42 52 00 00 00 04"        // "BR", 4 bytes
                      "02 58 04 B0"              // 600 x 1200 dots per inch
                      "FF FF 00 00 00 00"),      // null segment
                  BuildBitmapFontHeader(1024, 600, 1200));
}

// A GLYPHBITS record of 9 x 2 pixels at origin (-1, -7).
struct Glyph {
  // Aligned because the buffer is read as a GLYPHBITS. Its 16 bytes of origin and size and the 4
  // bytes of rows fit in the 32.
  alignas(8) std::uint8_t bytes[32] = {};
  Glyph() {
    auto* g = reinterpret_cast<GLYPHBITS*>(bytes);
    g->ptlOrigin = {-1, -7};
    g->sizlBitmap = {9, 2};
    // Nine pixels take two bytes a row: FF 80 is a full row, 80 00 only its leftmost pixel.
    const std::uint8_t rows[] = {0xFF, 0x80, 0x80, 0x00};
    std::memcpy(g->aj, rows, sizeof rows);
  }
  // The reference points into this object, so with a temporary Glyph it is good only until the end
  // of the full expression.
  const GLYPHBITS& bits() const { return *reinterpret_cast<const GLYPHBITS*>(bytes); }
};

TEST_F(DownloadTest, BitmapGlyphBytes) {
  // The vertical origin changes sign, from -7 to top 7, while the horizontal one keeps it, -1 as
  // FF FF. Both are stored high byte first.
  EXPECT_BYTES_EQ(hex("00 00"        // format 0, class 0
                      "FF FF 00 07"  // left -1, top 7
                      "00 09 00 02"  // 9 x 2
                      "FF 80 80 00"),
                  BuildBitmapGlyph(Glyph().bits()));
}

TEST_F(DownloadTest, EmboldeningGrowsBySize) {
  struct Case {
    int hundredths;
    // Width and height grow by the same total. An odd total puts the extra pixel on the right and
    // the top: at 2400 the three pixels split into 1 left and 2 right, 1 below and 2 above.
    GlyphGrowth g;
  } cases[] = {{600, {0, 0, 0, 0}},  {1200, {0, 1, 1, 0}}, {2000, {1, 1, 1, 1}},
               {2400, {1, 2, 2, 1}}, {2800, {2, 2, 2, 2}}, {4100, {3, 4, 4, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hundredths);
    const GlyphGrowth g = EmboldenGrowth(c.hundredths);
    EXPECT_EQ(std::vector<int>({g.left, g.top, g.right, g.bottom}),
              std::vector<int>({c.g.left, c.g.top, c.g.right, c.g.bottom}));
  }
  // 12 points at 600 dpi: one column on the right, one row on top.
  alignas(8) std::uint8_t one[24] = {};
  auto* g = reinterpret_cast<GLYPHBITS*>(one);
  g->ptlOrigin = {2, -5};
  g->sizlBitmap = {1, 1};
  g->aj[0] = 0x80;
  std::vector<std::uint64_t> storage;
  const GLYPHBITS* b = EmboldenGlyph(*g, EmboldenGrowth(1200), storage);
  EXPECT_BYTES_EQ(hex("00 00  00 02 00 06  00 02 00 02  C0 C0"), BuildBitmapGlyph(*b));  // origin (2, -6)
}

TEST_F(DownloadTest, ALargeHeaderGoesOutInChunks) {
  // One data block holds at most 65535 bytes here, so 70000 bytes split into 65535 + 4465.
  const Bytes header(70000, 0xAB);
  ASSERT_EQ(DownloadFontHeader(w(), "F", header), 0);
  const auto r = vtest::xl::DecodeFragment(Take());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(vtest::xl::OperatorNames(r.ops),
            (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader", "ReadFontHeader", "EndFontHeader"}));
  EXPECT_EQ(r.ops[1].data.size(), 65535u);
  EXPECT_EQ(r.ops[2].data.size(), 4465u);
}

TEST_F(DownloadTest, CharacterCodesAreGivenInOrderOfFirstUse) {
  DownloadedFontCache cache;
  // Starts out true so that the check below proves the call clears it for a new font.
  bool present = true;
  DownloadedFontEntry& f = AddDownloadedFont(cache, FontKind::TrueType, false, 1024, "F", present);
  EXPECT_FALSE(present);
  std::vector<int> codes;
  for (std::uint32_t glyph : {36u, 40u, 36u, 0x10024u}) codes.push_back(AssignCharCode(f, glyph, present));
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 0, 0}));  // the handle's low 16 bits name the glyph
  EXPECT_EQ(f.glyphs, (std::vector<std::uint16_t>{36, 40}));
}

TEST_F(DownloadTest, AFontThatMayOverflowItsFixedTableIsSentAnew) {
  DownloadedFontCache cache;
  DownloadContext ctx{w(), cache};
  TextAttributes text;
  std::strcpy(text.font_name, "Face:OL:1");
  GLYPHPOS glyphs[200] = {};
  for (std::size_t i = 0; i < 200; ++i) glyphs[i].hg = static_cast<HGLYPH>(i);
  bool present = false;
  DownloadedFontEntry& f = AddDownloadedFont(cache, FontKind::Bitmap, false, 1024, text.font_name, present);
  for (const GLYPHPOS& g : glyphs) ASSERT_GE(AssignCharCode(f, g.hg, present), 0);
  (void)Take();
  // The run is given only as a length, so it counts as if its glyphs were all new: 200 + 823 =
  // 1023 fits in 1024, 200 + 900 = 1100 does not.
  EXPECT_FALSE(NeedsFreshFont(cache, text.font_name, 823));
  EXPECT_TRUE(NeedsFreshFont(cache, text.font_name, 900));
  ASSERT_EQ(EnsureFontDownloaded(ctx, FontKind::Bitmap, text, 900, nullptr), 0);
  const auto r = vtest::xl::DecodeFragment(Take());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(vtest::xl::OperatorNames(r.ops),
            (std::vector<std::string>{"RemoveFont", "BeginFontHeader", "ReadFontHeader", "EndFontHeader"}));
  // The entry under this name starts again with no codes, because the old ones belonged to the
  // removed font.
  EXPECT_EQ(FindDownloadedFont(cache, text.font_name)->count, 0);
}

TEST_F(DownloadTest, FontsLeaveOldestFirstAndTheTextStateIsResetWhenNoneIsLeft) {
  DownloadedFontCache cache;
  bool present = false;
  AddDownloadedFont(cache, FontKind::TrueType, false, 1024, "A", present);
  AddDownloadedFont(cache, FontKind::TrueType, false, 1024, "B", present);
  AddDownloadedFont(cache, FontKind::TrueType, false, 1024, "A", present);  // A is used again
  EXPECT_TRUE(present);
  // Cleared first, so that the 1 found after the removal must come from the removal itself.
  w().cache.text_fresh = 0;
  ASSERT_EQ(RemoveAllDownloadedFonts(cache, w()), 0);
  const auto r = vtest::xl::DecodeFragment(Take());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.ops.size(), 2u);
  EXPECT_EQ(r.ops[0].get(vtest::xl::XLAttribute::FontName)->text(), "B");
  EXPECT_EQ(r.ops[1].get(vtest::xl::XLAttribute::FontName)->text(), "A");
  EXPECT_EQ(w().cache.text_fresh, 1);
  // "A" has already left the cache, and removing an unknown name reports -1.
  EXPECT_EQ(RemoveDownloadedFont(cache, w(), "A"), -1);
}

TEST_F(DownloadTest, ABitmapFontSizedByItsFirstRunIsSentAnewForALongerRun) {
  DownloadedFontCache cache;
  bool present = false;
  DownloadedFontEntry& f = AddDownloadedFont(cache, FontKind::Bitmap, true, 1500, "B", present);
  for (std::uint32_t g = 0; g < 1500; ++g) ASSERT_GE(AssignCharCode(f, g, present), 0);
  EXPECT_EQ(AssignCharCode(f, 5000, present), -1);  // full
  // With all 1500 places taken, even a run of one glyph calls for a new download.
  EXPECT_TRUE(NeedsFreshFont(cache, "B", 1));
  DownloadedFontEntry& t = AddDownloadedFont(cache, FontKind::TrueType, true, 3000, "T", present);
  for (std::uint32_t g = 0; g < 2000; ++g) ASSERT_GE(AssignCharCode(t, g, present), 0);
  // 2000 + 1500 would pass the 3000 given for this table, yet the run's length does not count
  // against a TrueType font.
  EXPECT_FALSE(NeedsFreshFont(cache, "T", 1500));  // a TrueType table holds every glyph
}

}  // namespace
}  // namespace vorlgfx
