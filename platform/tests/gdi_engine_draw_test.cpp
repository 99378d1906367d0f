// Lines, shapes, paths, clips, brushes and bit-block transfers on a printer
// DC as the graphics DLL sees them: the PATHOBJ runs, CLIPOBJ kinds and
// rectangles, the brush realization call-back and the blt sources.
#include <functional>

#include "byte_compare.h"
#include "gdi_fixture.h"

using namespace gdi_test;

namespace {

class EngineDrawTest : public RecorderTest {
 protected:
  // The lines of the first call named `call` and the detail lines after it.
  std::vector<std::string> call(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& l : from(name)) {
      if (!out.empty() && l[0] != ' ') break;
      out.push_back(l);
    }
    return out;
  }
};

TEST_F(EngineDrawTest, RectangleLeavesOutItsRightAndBottomEdges) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  ASSERT_TRUE(Rectangle(dc, 10, 20, 110, 70));
  EXPECT_EQ((std::vector<std::string>{
                "DrvStrokeAndFillPath pen=solid:0x000000 line=cosmetic width=1 join=0 cap=0 xform=- "
                "brush=solid:0xFFFFFF fill=alternate clip=trivial mix=0x0D0D",
                "  path fl=0x4 curves=3 bounds=(10,20,109,69)",
                // One closed sub-path of four points: the closing side is implied.
                "  run BEC 10,20 109,20 109,69 10,69"}),
            call("DrvStrokeAndFillPath"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, EllipseIsFourBeziersMarkedAsAnEllipse) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Ellipse(dc, 0, 0, 101, 51));
  // Box (0,0)-(100,50); control points 0.5523 of the radii from the ends.
  EXPECT_EQ((std::vector<std::string>{
                "DrvFillPath brush=solid:0xFFFFFF fill=alternate origin=0,0 clip=trivial mix=0x0D0D",
                "  path fl=0x3 curves=4 bounds=(0,0,100,50)",
                "  run BECZ 100,25 100,11.1875 77.625,0 50,0 22.375,0 0,11.1875 0,25 0,38.8125 22.375,50 50,50 "
                "77.625,50 100,38.8125 100,25"}),
            call("DrvFillPath"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, FiguresSplitIntoRunsOfLinesAndBeziers) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  ASSERT_TRUE(BeginPath(dc));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 40, 0);
  const POINT bez[] = {{50, 0}, {60, 10}, {60, 20}};
  PolyBezierTo(dc, bez, 3);
  CloseFigure(dc);
  MoveToEx(dc, 100, 100, nullptr);
  LineTo(dc, 120, 120);
  ASSERT_TRUE(EndPath(dc));
  ASSERT_TRUE(StrokePath(dc));
  EXPECT_EQ((std::vector<std::string>{
                "DrvStrokePath pen=solid:0x000000 line=cosmetic width=1 join=0 cap=0 xform=- clip=trivial mix=0x0D0D",
                "  path fl=0x5 curves=3 bounds=(0,0,120,120)",
                "  run B 0,0 40,0",
                "  run ECZ 50,0 60,10 60,20",
                "  run BE 100,100 120,120"}),
            call("DrvStrokePath"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, PensBecomeLineAttributes) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  const POINT line[] = {{0, 0}, {100, 0}};
  struct Case {
    const char* name;
    HPEN pen;
    const char* expected;
  };
  LOGBRUSH blue{BS_SOLID, RGB(0, 0, 255), 0};
  const DWORD user[] = {4, 2};
  const Case cases[] = {
      {"wide pen", CreatePen(PS_SOLID, 5, RGB(0, 0, 255)),
       "DrvStrokePath pen=solid:0x0000FF line=geometric width=5 join=0 cap=0 xform=0[1 0 0 1 0 0]"},
      {"dashes", CreatePen(PS_DASH, 1, RGB(255, 0, 0)),
       "DrvStrokePath pen=solid:0xFF0000 line=cosmetic width=1 join=0 cap=0 style=6,2 xform=-"},
      {"dots", CreatePen(PS_DOT, 0, RGB(0, 0, 0)),
       "DrvStrokePath pen=solid:0x000000 line=cosmetic width=1 join=0 cap=0 style=1,1 xform=-"},
      {"user style, flat caps, mitred",
       ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &blue, 2, user),
       "DrvStrokePath pen=solid:0x0000FF line=geometric width=3 join=2 cap=2 style=4,2 xform=0[1 0 0 1 0 0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    HGDIOBJ old = SelectObject(dc, c.pen);
    ASSERT_TRUE(Polyline(dc, line, 2));
    const auto got = call("DrvStrokePath");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(0u, got[0].find(c.expected)) << got[0];
    SelectObject(dc, old);
    DeleteObject(c.pen);
  }
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, WorldTransformsReachTheDevicePath) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  ASSERT_TRUE(SetGraphicsMode(dc, GM_ADVANCED));
  const XFORM turn{0, 1, -1, 0, 200, 100};  // a quarter turn, then (200, 100)
  ASSERT_TRUE(SetWorldTransform(dc, &turn));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 40, 20));
  // The advanced mode keeps the right and bottom edges.
  const auto got = call("DrvStrokePath");
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ("  run BEC 200,100 200,140 180,140 180,100", got[2]);
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, ClipObjectsFollowTheClipRegion) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  struct Case {
    const char* name;
    int x, y, w, h;
    const char* clip;
  };
  ASSERT_EQ(SIMPLEREGION, IntersectClipRect(dc, 0, 0, 50, 50));
  const Case inside{"inside", 10, 10, 20, 20, "clip=trivial"};
  const Case across{"across", 40, 40, 20, 20, "clip=rect(0,0,50,50)"};
  for (const Case& c : {inside, across}) {
    SCOPED_TRACE(c.name);
    clear();
    ASSERT_TRUE(PatBlt(dc, c.x, c.y, c.w, c.h, PATCOPY));
    EXPECT_NE(std::string::npos, log().find(c.clip)) << log();
  }
  ASSERT_EQ(COMPLEXREGION, ExcludeClipRect(dc, 10, 10, 20, 20));
  // Each rectangle a closed figure of its own (PD_BEGINSUBPATH |
  // PD_ENDSUBPATH | PD_CLOSEFIGURE); every call under the clip gets the whole
  // path, also when the engine made it for an earlier call.
  const std::vector<std::string> holed{
      "DrvBitBlt trg=(0,0,100,100) src=- srcpt=- mask=- brush=solid:0x000000 rop=0xF0F0 clip=complex(0,0,50,50)",
      "  cliprect (0,0,50,10)", "  cliprect (0,10,10,20)", "  cliprect (20,10,50,20)",
      "  cliprect (0,20,50,50)", "  clippath runs=4",
      "  clippath run 0xB (0,0) (50,0) (50,10) (0,10)",
      "  clippath run 0xB (0,10) (10,10) (10,20) (0,20)",
      "  clippath run 0xB (20,10) (50,10) (50,20) (20,20)",
      "  clippath run 0xB (0,20) (50,20) (50,50) (0,50)"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    clear();
    ASSERT_TRUE(PatBlt(dc, 0, 0, 100, 100, PATCOPY));
    EXPECT_EQ(holed, call("DrvBitBlt"));
  }
  // A changed clip gets a path of its own.
  ASSERT_EQ(COMPLEXREGION, ExcludeClipRect(dc, 0, 30, 50, 50));
  clear();
  ASSERT_TRUE(PatBlt(dc, 0, 0, 100, 100, PATCOPY));
  EXPECT_EQ((std::vector<std::string>{
                "DrvBitBlt trg=(0,0,100,100) src=- srcpt=- mask=- brush=solid:0x000000 rop=0xF0F0 clip=complex(0,0,50,30)",
                "  cliprect (0,0,50,10)", "  cliprect (0,10,10,20)", "  cliprect (20,10,50,20)",
                "  cliprect (0,20,50,30)", "  clippath runs=4",
                "  clippath run 0xB (0,0) (50,0) (50,10) (0,10)",
                "  clippath run 0xB (0,10) (10,10) (10,20) (0,20)",
                "  clippath run 0xB (20,10) (50,10) (50,20) (20,20)",
                "  clippath run 0xB (0,20) (50,20) (50,30) (0,30)"}),
            call("DrvBitBlt"));
  // Nothing of a drawing outside the clip reaches the driver.
  clear();
  ASSERT_TRUE(PatBlt(dc, 200, 200, 10, 10, PATCOPY));
  EXPECT_TRUE(calls().empty());
  DeleteDC(dc);
}

// The engine keeps the clip it built while the DC's clip stays the same:
// each change of the clip reaches the next call, and a drawing is left out
// exactly when no pixel of it lies inside the clip.
TEST_F(EngineDrawTest, EachChangeOfTheClipReachesTheNextCall) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HRGN first = CreateRectRgn(0, 0, 50, 50), second = CreateRectRgn(10, 10, 60, 60);
  struct Step {
    const char* name;
    std::function<void()> change;
    RECT drawn;        // a PatBlt's rectangle
    const char* clip;  // null: nothing reaches the driver
  };
  const Step steps[] = {
      {"a rectangle", [&] { SelectClipRgn(dc, first); }, {5, 5, 105, 105}, "clip=rect(0,0,50,50)"},
      {"the same clip again", [] {}, {5, 5, 105, 105}, "clip=rect(0,0,50,50)"},
      {"inside it", [] {}, {5, 5, 15, 15}, "clip=trivial"},
      {"another of the same size", [&] { SelectClipRgn(dc, second); }, {5, 5, 105, 105}, "clip=rect(10,10,60,60)"},
      {"one pixel of it", [] {}, {59, 59, 70, 70}, "clip=rect(10,10,60,60)"},
      {"next to it", [] {}, {60, 10, 70, 60}, nullptr},
      {"a hole cut", [&] { ExcludeClipRect(dc, 20, 20, 30, 30); }, {5, 5, 105, 105}, "clip=complex(10,10,60,60)"},
      {"inside the hole", [] {}, {20, 20, 30, 30}, nullptr},
      {"the first again", [&] { SelectClipRgn(dc, first); }, {5, 5, 105, 105}, "clip=rect(0,0,50,50)"},
      {"no clip", [&] { SelectClipRgn(dc, nullptr); }, {5, 5, 105, 105}, "clip=trivial"},
      {"no clip, past the page", [] {}, {2300, 5, 2500, 105}, "clip=rect(0,0,2380,3407)"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    clear();
    const RECT& r = s.drawn;
    ASSERT_TRUE(PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY));
    if (!s.clip) {
      EXPECT_TRUE(calls().empty()) << log();
      continue;
    }
    EXPECT_NE(std::string::npos, log().find(s.clip)) << log();
  }
  DeleteObject(first);
  DeleteObject(second);
  DeleteDC(dc);
}

// Without a clip region the surface is the clip: trivial only for a drawing
// that lies inside it, so that a driver placing the page elsewhere (N-up)
// keeps what runs past it from spilling.
TEST_F(EngineDrawTest, WithoutAClipRegionWhatRunsPastTheSurfaceIsClippedToIt) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  const std::string surface = "clip=rect(0,0,2380,3407)";
  struct Case {
    const char* name;
    std::function<BOOL()> draw;
    std::string clip;
  } cases[] = {
      {"a shape inside", [&] { return Rectangle(dc, 10, 10, 60, 60); }, "clip=trivial"},
      {"a shape from left of the page", [&] { return Rectangle(dc, -700, 10, 60, 60); }, surface},
      {"a shape past the bottom", [&] { return Ellipse(dc, 10, 3300, 90, 3500); }, surface},
      {"a fill running off the right", [&] { return PatBlt(dc, 2300, 10, 200, 20, PATCOPY); }, surface},
      {"a fill up to the edge", [&] { return PatBlt(dc, 2300, 10, 80, 20, PATCOPY); }, "clip=trivial"},
      {"a cosmetic line along the top edge", [&] {
         SelectObject(dc, GetStockObject(BLACK_PEN));
         MoveToEx(dc, 0, 0, nullptr);
         return LineTo(dc, 100, 0);
       }, "clip=trivial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    ASSERT_TRUE(c.draw());
    EXPECT_NE(std::string::npos, log().find(c.clip)) << log();
  }
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, HatchBrushesAreRealizedOnceThroughTheCallBack) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, CreateHatchBrush(HS_CROSS, RGB(255, 0, 0)));
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 51, 51));
  ASSERT_TRUE(PatBlt(dc, 100, 100, 10, 10, PATCOPY));
  const auto l = lines();
  ASSERT_GE(l.size(), 4u);
  // The 8 x 8 pattern has its lines as 1 bits; the translation gives the
  // background (white) for 0 and the brush colour (red, in the device's
  // blue-low order) for 1.
  EXPECT_EQ("DrvRealizeBrush hatch=4 pattern=bitmap:1bpp:8x8:topdown xlate=0xFFFFFF,0xFF0000", l[0]);
  EXPECT_EQ("  rows 10 10 10 FF 10 10 10 10", l[1]);
  EXPECT_EQ(0u, l[2].find("DrvFillPath brush=hatch:4:0xFF0000/0xFFFFFF fill=alternate origin=0,0 clip=trivial mix=0x0D0D"));
  EXPECT_EQ(1, static_cast<int>(std::count_if(l.begin(), l.end(), [](const std::string& s) {
              return s.rfind("DrvRealizeBrush", 0) == 0;
            })));
  // A transparent background leaves the page alone behind the hatch.
  SetBkMode(dc, TRANSPARENT);
  clear();
  ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
  EXPECT_NE(std::string::npos, log().find("rop=0xAAF0"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, SolidColoursAndPatternBrushes) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, CreateSolidBrush(RGB(0x12, 0x34, 0x56)));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
  EXPECT_NE(std::string::npos, log().find("brush=solid:0x123456"));
  // A two-by-two colour pattern and a one-bit pattern.
  HBITMAP colour = CreateBitmap(2, 2, 1, 32, nullptr);
  const BYTE mono_rows[] = {0x80, 0, 0x40, 0};
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_rows);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, RGB(255, 255, 0));
  for (HBITMAP bm : {colour, mono}) {
    clear();
    SelectObject(dc, CreatePatternBrush(bm));
    ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
  }
  // The one-bit pattern paints 0 bits in the text colour, 1 bits in the background colour.
  EXPECT_NE(std::string::npos, log().find("DrvRealizeBrush hatch=6 pattern=bitmap:1bpp:2x2:topdown xlate=0x0000FF,0xFFFF00"));
  EXPECT_NE(std::string::npos, log().find("brush=pattern:2x2:fmt1"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, DibsBecomeCopiesAndStretches) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  // A bottom-up 2 x 2 DIB of 24 bits: the first row in memory is the bottom one.
  struct {
    BITMAPINFOHEADER h;
  } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
  const BYTE bits[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,   // bottom: red, green
                       0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};  // top: blue, white
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
  ASSERT_EQ(2, StretchDIBits(dc, 10, 10, 2, 2, 0, 0, 2, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ((std::vector<std::string>{
                "DrvCopyBits dest=device:24bpp:2380x3407 src=bitmap:24bpp:2x2:topdown rect=(10,10,12,12) srcpt=0,0 clip=trivial",
                "  pixels 0000FF FFFFFF", "  pixels FF0000 00FF00"}),
            call("DrvCopyBits"));
  clear();
  ASSERT_EQ(2, StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(0u, log().find("DrvStretchBlt dest=(10,10,30,30) srcrect=(0,0,2,2) src=bitmap:24bpp:2x2:topdown mode=3"));
  clear();
  ASSERT_EQ(2, StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, bits, bmi, DIB_RGB_COLORS, SRCAND));
  EXPECT_EQ(0u, log().find("DrvStretchBltROP dest=(10,10,30,30) srcrect=(0,0,2,2) src=bitmap:24bpp:2x2:topdown mode=3 "
                           "brush=- rop=0x8888"));
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, DibsOfEveryDepthReachTheDeviceWithTheirColourTranslation) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  // Two pixels, red then blue, in each depth; the colour table (where there
  // is one) holds red at 0 and blue at 1.
  struct Case {
    const char* name;
    WORD bits;
    const char* row;
    const char* format;
  };
  const Case cases[] = {
      {"1 bit", 1, "40 00 00 00", "1bpp"},          // indexes 0, 1
      {"4 bits", 4, "01 00 00 00", "4bpp"},         // indexes 0, 1
      {"8 bits", 8, "00 01 00 00", "8bpp"},         // indexes 0, 1
      {"16 bits", 16, "00 7C 1F 00", "16bpp"},      // 5-5-5: 0x7C00 red, 0x001F blue
      {"24 bits", 24, "00 00 FF FF 00 00 00 00", "24bpp"},  // blue, green, red bytes
      {"32 bits", 32, "00 00 FF 00 FF 00 00 00", "32bpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colours[2];
    } info{{sizeof(BITMAPINFOHEADER), 2, -1, 1, c.bits, BI_RGB, 0, 0, 0, c.bits <= 8 ? 2u : 0u, 0},
           {{0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0x00, 0}}};
    const std::vector<BYTE> row = vtest::hex(c.row);
    clear();
    ASSERT_EQ(1, StretchDIBits(dc, 10, 10, 2, 1, 0, 0, 2, 1, row.data(), reinterpret_cast<const BITMAPINFO*>(&info),
                               DIB_RGB_COLORS, SRCCOPY));
    // The device's colour indexes have red in the high byte.
    EXPECT_EQ((std::vector<std::string>{"DrvCopyBits dest=device:24bpp:2380x3407 src=bitmap:" + std::string(c.format) +
                                            ":2x1:topdown rect=(10,10,12,11) srcpt=0,0 clip=trivial",
                                        "  pixels FF0000 0000FF"}),
              call("DrvCopyBits"));
  }
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, UnhookedBltsAreDoneByTheEngineThroughCopyBits) {
  // The device hooks no DrvBitBlt: the engine reads the area back (the
  // driver paints it white), applies the ROP and writes it back.
  vplat::set_machine_fact("vrec.hooks", "0x24EA");
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
  ASSERT_TRUE(PatBlt(dc, 5, 5, 2, 1, PATINVERT));
  EXPECT_EQ((std::vector<std::string>{
                "DrvCopyBits dest=bitmap:24bpp:2x1:topdown src=device:24bpp:2380x3407 rect=(0,0,2,1) srcpt=5,5 clip=none",
                "DrvCopyBits dest=device:24bpp:2380x3407 src=bitmap:24bpp:2x1:topdown rect=(5,5,7,6) srcpt=0,0 clip=trivial",
                // White XOR red.
                "  pixels 00FFFF 00FFFF"}),
            lines());
  DeleteDC(dc);
}

TEST_F(EngineDrawTest, ACallTheDeviceDoesNotHookFails) {
  vplat::set_machine_fact("vrec.hooks", "0x242B");  // no fill paths
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, GetStockObject(NULL_PEN));
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  DeleteDC(dc);
}

}  // namespace
