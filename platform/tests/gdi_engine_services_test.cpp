// The engine's services on their own: bitmaps of every format and row
// order, the engine's bit-block transfers, colour translation, transforms,
// glyph sets and resources.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_compare.h"
#include "engine/eng_objects.h"
#include "temp_machine.h"
#include "vplat/ddi.h"
#include "vplat/gdi.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

// Calls the engine's services directly, with no DC or driver in between, and compares the bytes or
// fields they leave behind. Bitmap supplies the surfaces: it creates an engine bitmap, locks it to
// get the SURFOBJ the services take, and undoes both when it goes out of scope. The pixel tests
// write through row(), run one service and read back through row(). Translations and transforms
// are built as eng::Xlate and eng::Xform, whose xo member is what the services receive. The last
// test passes bare structures instead and expects a refusal.
struct Bitmap {
  HBITMAP h = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG w, LONG hgt, ULONG format, FLONG fl = BMF_TOPDOWN) {
    // Stride 0 and null bits leave the row size and the memory to the engine. A refused format
    // would leave h null, so a test that may meet one has to check so before using row().
    h = EngCreateBitmap({w, hgt}, 0, format, fl, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(h));
  }
  ~Bitmap() {
    // The lock is given up before the surface is deleted, the reverse of the order in the
    // constructor.
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(h));
  }
  // Counts rows as shown, from the top. In a bottom-up bitmap lDelta is negative and pvScan0
  // points at the last row in memory, so the same sum works for both orders; the signed cast keeps
  // the step negative.
  BYTE* row(LONG y) const { return static_cast<BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(so->lDelta) * y; }
};

TEST(EngineBitmaps, RowsAreDwordPaddedInEitherOrder) {
  struct Case {
    ULONG format;
    LONG width;
    LONG stride;
  };
  // Widths are chosen so that most rows need padding: 33 pixels of 1 bit take 5 bytes and are
  // padded to 8, 3 pixels of 24 bits take 9 and are padded to 12. At 32 bits a row of 3 is 12
  // bytes already.
  const Case cases[] = {{BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8}, {BMF_8BPP, 5, 8},
                        {BMF_16BPP, 3, 8}, {BMF_24BPP, 3, 12}, {BMF_32BPP, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Bitmap top(c.width, 4, c.format, BMF_TOPDOWN);
    ASSERT_NE(nullptr, top.so);
    EXPECT_EQ(c.stride, top.so->lDelta);
    EXPECT_EQ(top.so->pvBits, top.so->pvScan0);
    EXPECT_EQ(static_cast<ULONG>(c.stride * 4), top.so->cjBits);
    EXPECT_EQ(STYPE_BITMAP, top.so->iType);
    EXPECT_EQ(BMF_TOPDOWN, top.so->fjBitmap);
    Bitmap bottom(c.width, 4, c.format, 0);
    // A bottom-up bitmap's first row shown is its last in memory.
    EXPECT_EQ(-c.stride, bottom.so->lDelta);
    // With 4 rows, the top one starts 3 strides after the beginning of the memory.
    EXPECT_EQ(static_cast<BYTE*>(bottom.so->pvBits) + 3 * c.stride, bottom.so->pvScan0);
  }
  EXPECT_EQ(nullptr, EngCreateBitmap({4, 4}, 0, 11, 0, nullptr));
}

TEST(EngineBitmaps, EraseFillsTheRectangleWithAColourIndex) {
  Bitmap b(4, 2, BMF_24BPP);
  // Right and bottom are exclusive: of the four pixels in row 0 only 1 and 2 are filled. The outer
  // two must still be zero, so this also relies on a new bitmap starting out cleared.
  RECTL r{1, 0, 3, 1};
  ASSERT_TRUE(EngEraseSurface(b.so, &r, 0x00AABBCC));
  EXPECT_BYTES_EQ(vtest::hex("00 00 00"
                             "CC BB AA"  // blue, green, red of index 0x00AABBCC
                             "CC BB AA"
                             "00 00 00"),
                  std::vector<BYTE>(b.row(0), b.row(0) + 12));
}

TEST(EngineBlt, RopsCombinePatternSourceAndDestination) {
  Bitmap dst(2, 1, BMF_8BPP), src(2, 1, BMF_8BPP);
  struct Case {
    const char* name;
    ROP4 rop;
    BYTE d0, s0;
    BYTE expected;
  };
  // Each byte of a rop is a truth table indexed by pattern, source and destination bits (4, 2, 1).
  // For "and", 0x88 has bits 3 and 7 set, thus 1 only where source and destination are both 1:
  // 0x0F and 0x33 give 0x03. Both bytes are equal because no mask is used.
  const Case cases[] = {{"copy", 0xCCCC, 0x0F, 0x33, 0x33},      {"and", 0x8888, 0x0F, 0x33, 0x03},
                        {"or", 0xEEEE, 0x0F, 0x33, 0x3F},        {"xor", 0x6666, 0x0F, 0x33, 0x3C},
                        {"invert", 0x5555, 0x0F, 0x33, 0xF0},    {"blackness", 0x0000, 0x0F, 0x33, 0x00},
                        {"whiteness", 0xFFFF, 0x0F, 0x33, 0xFF}, {"not copy", 0x3333, 0x0F, 0x33, 0xCC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case wrote its result here, so the destination is set again each time.
    dst.row(0)[0] = c.d0;
    src.row(0)[0] = c.s0;
    RECTL r{0, 0, 1, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, c.rop));
    EXPECT_EQ(c.expected, dst.row(0)[0]);
  }
}

TEST(EngineBlt, AMaskChoosesTheForegroundRop) {
  Bitmap dst(8, 1, BMF_8BPP), src(8, 1, BMF_8BPP), mask(8, 1, BMF_1BPP);
  std::memset(src.row(0), 0x77, 8);
  // The leftmost pixel is the high bit: 0xA0 is 1010 0000.
  mask.row(0)[0] = 0xA0;  // pixels 0 and 2
  RECTL r{0, 0, 4, 1};
  POINTL at{0, 0};
  // Foreground copy where the mask is 1, background leaves the page.
  ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &at, &at, nullptr, nullptr, 0xAACC));
  // The low byte of 0xAACC, CC, copies the source where the mask is 1; the high byte, AA, keeps
  // the destination where it is 0. Pixels 4 to 7 lie outside the rectangle and stay 0 in any case.
  EXPECT_BYTES_EQ(vtest::hex("77 00 77 00 00 00 00 00"), std::vector<BYTE>(dst.row(0), dst.row(0) + 8));
}

TEST(EngineBlt, ColoursAreTranslatedAndStretchesMirror) {
  vplat::testing::TempMachine machine;
  Bitmap mono(2, 1, BMF_1BPP), dst(4, 1, BMF_32BPP);
  mono.row(0)[0] = 0x40;  // pixel 0 is 0, pixel 1 is 1
  ULONG mono_colours[] = {0x0000FF, 0x00FF00};  // red and green, red in the low byte
  HPALETTE from = EngCreatePalette(PAL_INDEXED, 2, mono_colours, 0, 0, 0);
  ASSERT_NE(nullptr, from);
  vplat::gdi::Palette src_pal;
  src_pal.mode = PAL_INDEXED;
  src_pal.entries = {0x0000FF, 0x00FF00};
  // The entries have red in the low byte, while the 32-bit target has blue there, so the
  // translation swaps them: 0x0000FF becomes 0x00FF0000. With an indexed source this is done by a
  // table, one entry per index.
  vplat::eng::Xlate xlate(src_pal, vplat::gdi::default_palette(BMF_32BPP));
  EXPECT_EQ(XO_TABLE, xlate.xo.flXlate);
  EXPECT_EQ(0x00FF0000u, XLATEOBJ_iXlate(&xlate.xo, 0));  // red, blue in the low byte
  EXPECT_EQ(0x0000FF00u, XLATEOBJ_iXlate(&xlate.xo, 1));
  // Stretched from 2 to 4 pixels and mirrored (the target's right before its left).
  RECTL to{4, 0, 0, 1}, from_rect{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(dst.so, mono.so, nullptr, nullptr, &xlate.xo, nullptr, nullptr, &to, &from_rect, nullptr,
                            COLORONCOLOR));
  // Each source pixel covers two target pixels and the order is reversed, so green (pixel 1) comes
  // first. Indexes are stored low byte first: 0x0000FF00 becomes 00 FF 00 00.
  EXPECT_BYTES_EQ(vtest::hex("00 FF 00 00"  // green
                             "00 FF 00 00"
                             "00 00 FF 00"  // red
                             "00 00 FF 00"),
                  std::vector<BYTE>(dst.row(0), dst.row(0) + 16));
  EXPECT_TRUE(EngDeletePalette(from));
}

TEST(EngineTransforms, ApplyAndInvert) {
  vplat::gdi::Matrix m{2, 0, 0, 3, 10, 20};
  vplat::eng::Xform x(m);
  XFORML f{};
  // The offsets (10, 20) do not affect the kind; without off-diagonal terms the matrix counts as a
  // scale.
  EXPECT_EQ(GX_SCALE, XFORMOBJ_iGetXform(&x.xo, &f));
  EXPECT_EQ(2.0f, f.eM11);
  EXPECT_EQ(20.0f, f.eDy);
  POINTL p[2] = {{1, 1}, {0, 0}};
  // Input and output are the same array, so points must convert in place. (1,1) becomes (2*1+10,
  // 3*1+20) = (12,23).
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&x.xo, XF_LTOL, 2, p, p));
  EXPECT_EQ(12, p[0].x);
  EXPECT_EQ(23, p[0].y);
  POINTL q{1, 1};
  POINTFIX fx{};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&x.xo, XF_LTOFX, 1, &q, &fx));
  EXPECT_EQ(12 * 16, fx.x);
  // Fixed-point coordinates count sixteenths of a pixel. Going back, (12-10)/2 and (23-20)/3 both
  // give 1.
  POINTFIX back_in{12 * 16, 23 * 16};
  POINTL back{};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&x.xo, XF_INV_FXTOL, 1, &back_in, &back));
  EXPECT_EQ(1, back.x);
  EXPECT_EQ(1, back.y);
  vplat::eng::Xform shear(vplat::gdi::Matrix{1, 0.5, 0, 1, 0, 0});
  // The 0.5 off the diagonal makes the matrix general. A null output is allowed when only the kind
  // is wanted.
  EXPECT_EQ(GX_GENERAL, XFORMOBJ_iGetXform(&shear.xo, nullptr));
  XFORMOBJ foreign{};
  // A zeroed XFORMOBJ that belongs to no eng::Xform is answered with DDI_ERROR.
  EXPECT_EQ(DDI_ERROR, XFORMOBJ_iGetXform(&foreign, &f));
}

TEST(EngineGlyphSets, CodePage1252InUnicodeOrder) {
  vplat::testing::TempMachine machine;
  FD_GLYPHSET* gs = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(nullptr, gs);
  EXPECT_EQ(static_cast<FLONG>(GS_8BIT_HANDLES), gs->flAccel);
  // Five codes of code page 1252 are unassigned.
  EXPECT_EQ(251u, gs->cGlyphsSupported);
  EXPECT_EQ(0u, gs->awcrun[0].wcLow);
  EXPECT_EQ(0x80u, gs->awcrun[0].cGlyphs);  // 0x00-0x7F map to themselves
  // The euro sign is byte 0x80.
  bool found = false;
  // Which run holds U+20AC depends on how the codes fall into runs, so it is searched for; the
  // handle's place is the character's distance from wcLow. Without found, a set lacking the euro
  // sign would pass unnoticed.
  for (ULONG r = 0; r < gs->cRuns; ++r)
    if (gs->awcrun[r].wcLow <= 0x20AC && 0x20AC < gs->awcrun[r].wcLow + gs->awcrun[r].cGlyphs) {
      EXPECT_EQ(0x80u, gs->awcrun[r].phg[0x20AC - gs->awcrun[r].wcLow]);
      found = true;
    }
  EXPECT_TRUE(found);
  // The caller owns the set and frees it with EngFreeMem, here before gs is used again.
  EngFreeMem(gs);
  // A range that does not start at 0 keeps the codes as the handles.
  gs = EngComputeGlyphSet(1252, 0x41, 3);
  ASSERT_NE(nullptr, gs);
  ASSERT_EQ(1u, gs->cRuns);
  EXPECT_EQ(u'A', gs->awcrun[0].wcLow);
  ASSERT_EQ(3u, gs->awcrun[0].cGlyphs);
  EXPECT_EQ((std::vector<HGLYPH>{0x41, 0x42, 0x43}),
            std::vector<HGLYPH>(gs->awcrun[0].phg, gs->awcrun[0].phg + 3));
  EngFreeMem(gs);
  // Codes 200 to 299 run past 255, the last single-byte code, and no set is made.
  EXPECT_EQ(nullptr, EngComputeGlyphSet(0, 200, 100));
}

TEST(EngineResources, FindsANumberedResourceOfAModule) {
  vplat::testing::TempMachine machine;
  std::string error;
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_RESOURCE_FILE, u"c:\\drv\\vorlres.vrs", &error)) << error;
  // The module is installed on the machine first; the flags load it without resolving its imports,
  // which is enough to read resources.
  HMODULE h = LoadLibraryExW(u"c:\\drv\\vorlres.vrs", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, h);
  ULONG size = 0;
  const BYTE* data = static_cast<const BYTE*>(EngFindResource(h, 6, 260, &size));
  ASSERT_NE(nullptr, data);
  // The bytes are copied out while the module is still loaded, since the pointer refers to the
  // module's own data.
  EXPECT_BYTES_EQ(vtest::hex("DE AD BE EF 01"), std::vector<BYTE>(data, data + size));
  EXPECT_EQ(nullptr, EngFindResource(h, 7, 260, &size));
  // size still held 5 from the successful call, so a failed search has to reset it to 0.
  EXPECT_EQ(0u, size);
  FreeLibrary(h);
}

TEST(EngineServices, ObjectsTheEngineDidNotMakeAreRefused) {
  // Here and below, each object is a zeroed public structure, not one embedded in an engine
  // object. A service must notice this before it reads any engine data around the structure, and
  // answer with false or null.
  PATHOBJ path{};
  PATHDATA pd{};
  EXPECT_FALSE(PATHOBJ_bEnum(&path, &pd));
  CLIPOBJ clip{};
  EXPECT_EQ(nullptr, CLIPOBJ_ppoGetPath(&clip));
  BRUSHOBJ brush{};
  EXPECT_EQ(nullptr, BRUSHOBJ_pvAllocRbrush(&brush, 8));
  SURFOBJ surface{};
  RECTL r{0, 0, 1, 1};
  EXPECT_FALSE(EngEraseSurface(&surface, &r, 0));
  STROBJ str{};
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  EXPECT_FALSE(STROBJ_bEnum(&str, &c, &gp));
  FONTOBJ font{};
  EXPECT_EQ(nullptr, FONTOBJ_pifi(&font));
}

}  // namespace
