// Drawing into memory DCs: real pixels, so that previews and overlays can be
// checked and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/gdi_object.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/gdi.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/user/driver.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen_, 40, 30);
    ASSERT_TRUE(dc_ && bitmap_);
    old_ = SelectObject(dc_, bitmap_);
    ASSERT_NE(nullptr, old_);
    RECT all{0, 0, 40, 30};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DeleteDC(screen_);
  }

  // The picture as rows of characters: '#' black, '.' white, '?' other.
  std::vector<std::string> picture(int w, int h) const {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        const COLORREF c = GetPixel(dc_, x, y);
        row += c == kBlack ? '#' : c == kWhite ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  vplat::testing::TempMachine machine_;
  HDC screen_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(PixelTest, RectangleFillsInsideItsOutline) {
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, CreateSolidBrush(RGB(255, 0, 0)));
  ASSERT_TRUE(Rectangle(dc_, 1, 1, 6, 5));
  // The outline covers columns 1-5 and rows 1-4: the right and bottom edges
  // stay out of the rectangle.
  const std::vector<std::string> expected = {
      "........",
      ".#####..",
      ".#???#..",
      ".#???#..",
      ".#####..",
      "........"};
  EXPECT_EQ(expected, picture(8, 6));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc_, 3, 2));
}

TEST_F(PixelTest, LinesLeaveOutTheirLastPixel) {
  MoveToEx(dc_, 0, 0, nullptr);
  ASSERT_TRUE(LineTo(dc_, 4, 0));
  EXPECT_EQ((std::vector<std::string>{"####.", "....."}), picture(5, 2));
  // The next line starts where the last one stopped short.
  ASSERT_TRUE(LineTo(dc_, 4, 2));
  EXPECT_EQ((std::vector<std::string>{"#####", "....#", "....."}), picture(5, 3));
  POINT at{};
  GetCurrentPositionEx(dc_, &at);
  EXPECT_EQ(4, at.x);
  EXPECT_EQ(2, at.y);
}

// A line straight across or down, however far its ends lie outside the
// bitmap or the clip, draws the same pixels it crosses and visits no more
// than the bitmap's width or height of them.
TEST_F(PixelTest, StraightLinesCostNoMoreThanWhatTheyCross) {
  constexpr int kFar = 1'000'000;
  struct Case {
    const char* what;
    POINT from, to;
    RECT clip;  // empty: none
    std::vector<std::string> expected;
  } cases[] = {
      {"across, far beyond both sides", {-kFar, 2}, {kFar, 2}, {},
       {"........", "........", "########", "........"}},
      {"down, from far below to far above", {5, kFar}, {5, -kFar}, {},
       {".....#..", ".....#..", ".....#..", ".....#.."}},
      {"right to left, its last pixel left out", {6, 1}, {1, 1}, {},
       {"........", "..#####.", "........", "........"}},
      {"across a clip from far outside it", {-kFar, 3}, {kFar, 3}, {2, 0, 5, 4},
       {"........", "........", "........", "..###..."}},
      {"ending just inside the clip's edge", {-kFar, 0}, {3, 0}, {2, 0, 5, 4},
       {"..#.....", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT all{0, 0, 40, 30};
    SelectClipRgn(dc_, nullptr);
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (c.clip.right > c.clip.left) IntersectClipRect(dc_, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    const std::uint64_t before = vplat::ui::pixels_visited();
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(dc_, c.to.x, c.to.y));
    EXPECT_LE(vplat::ui::pixels_visited() - before, 40u);
    SelectClipRgn(dc_, nullptr);
    EXPECT_EQ(c.expected, picture(8, 4));
  }
}

// A dashed or dotted line, however far its ends lie outside the bitmap,
// keeps its pattern's step from where it starts, and costs what its part near
// the bitmap does (each dash made counts as a pixel visited).
TEST_F(PixelTest, DashedLinesKeepTheirStepAndCostWhatTheyCross) {
  constexpr int kFar = 1'000'000;
  LOGBRUSH black{BS_SOLID, kBlack, 0};
  const DWORD four_two[] = {4, 2};
  struct Case {
    const char* what;
    HPEN pen;
    POINT from, to;
    std::vector<std::string> expected;
  } cases[] = {
      // Every other pixel from the start: odd columns from an odd start.
      {"alternate, from an odd start", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr),
       {-kFar + 1, 1}, {kFar, 1}, {"............", ".#.#.#.#.#.#", "............"}},
      {"alternate, from an even start", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr),
       {-kFar, 1}, {kFar, 1}, {"............", "#.#.#.#.#.#.", "............"}},
      {"alternate, from far below", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr),
       {5, kFar + 1}, {5, -kFar}, {"............", ".....#......", "............"}},
      // Dots of three pixels and gaps of three; 999999 is 3 past a step of 6.
      {"dots", CreatePen(PS_DOT, 0, kBlack), {-kFar + 1, 1}, {kFar, 1},
       {"............", "...###...###", "............"}},
      // Dashes of 4 and gaps of 2; 1000000 is 4 past a step of 6.
      {"wide pen's dashes", ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &black, 2, four_two),
       {-kFar, 1}, {kFar, 1}, {"............", "..####..####", "............"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(nullptr, c.pen);
    RECT all{0, 0, 40, 30};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(dc_, c.pen);
    const std::uint64_t before = vplat::ui::pixels_visited();
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(dc_, c.to.x, c.to.y));
    EXPECT_LE(vplat::ui::pixels_visited() - before, 100u);
    SelectObject(dc_, old);
    DeleteObject(c.pen);
    EXPECT_EQ(c.expected, picture(12, 3));
  }
}

TEST_F(PixelTest, TextIsDrawnInTheTextColourOnItsBackground) {
  LOGFONTW lf{};
  lf.lfHeight = -20;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
  SelectObject(dc_, CreateFontIndirectW(&lf));
  SetBkMode(dc_, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc_, 2, 2, u"l", 1));
  // 'l' of DejaVu Sans at 20 pixels: a bar of 2 columns and 15 rows that
  // ends on the baseline (2 + ascent 19).
  int black = 0, top = 100, bottom = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (GetPixel(dc_, x, y) == kBlack) {
        ++black;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(20, bottom);
  EXPECT_EQ(6, top);
  EXPECT_EQ(30, black);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"l", 1, &size));
  EXPECT_EQ(6, size.cx);
  EXPECT_EQ(24, size.cy);
}

// A text whose width cannot be measured is not measured as 0 wide or drawn
// at the place such a width would give: DrawTextW fails.
TEST_F(PixelTest, DrawTextFailsWhenAWidthCannotBeMeasured) {
  for (UINT format : {UINT{DT_CALCRECT}, UINT{DT_CENTER}, UINT{DT_WORDBREAK}}) {
    SCOPED_TRACE(format);
    RECT r{0, 0, 200, 50};
    vplat::ScopedFailure width("GetTextExtentPoint32W", 0, 1);
    EXPECT_EQ(DrawTextW(dc_, u"two words", -1, &r, format), 0);
  }
  RECT r{0, 0, 0, 0};
  EXPECT_GT(DrawTextW(dc_, u"two words", -1, &r, DT_CALCRECT), 0);
  EXPECT_GT(r.right, 0);
}

TEST_F(PixelTest, ClipRegionsKeepDrawingInside) {
  HRGN r = CreateRectRgn(2, 2, 4, 4);
  ASSERT_EQ(SIMPLEREGION, SelectClipRgn(dc_, r));
  SelectObject(dc_, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(PatBlt(dc_, 0, 0, 6, 6, PATCOPY));
  EXPECT_EQ((std::vector<std::string>{"......", "......", "..##..", "..##..", "......", "......"}), picture(6, 6));
  RECT box{};
  EXPECT_EQ(SIMPLEREGION, GetClipBox(dc_, &box));
  EXPECT_EQ(2, box.left);
  EXPECT_EQ(4, box.bottom);
  DeleteObject(r);
}

TEST_F(PixelTest, BitBltAndStretchDibitsCopyPixels) {
  HDC other = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen_, 4, 4);
  HGDIOBJ old = SelectObject(other, bm);
  SetPixel(other, 1, 1, RGB(10, 20, 30));
  ASSERT_TRUE(BitBlt(dc_, 10, 10, 4, 4, other, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(10, 20, 30), GetPixel(dc_, 11, 11));
  EXPECT_EQ(kBlack, GetPixel(dc_, 10, 10));
  SelectObject(other, old);
  DeleteObject(bm);
  DeleteDC(other);
  // A 2 x 1 DIB of 32 bits stretched four times.
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[] = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0};  // blue, red
  ASSERT_EQ(1, StretchDIBits(dc_, 0, 20, 8, 4, 0, 0, 2, 1, bits, &bmi, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc_, 0, 20));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc_, 3, 23));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc_, 4, 20));
  EXPECT_EQ(kWhite, GetPixel(dc_, 8, 20));
}

TEST_F(PixelTest, MonochromeBitmapsMapToTheDcsColours) {
  HDC mono = CreateCompatibleDC(nullptr);  // its first bitmap is monochrome
  HBITMAP m = CreateCompatibleBitmap(mono, 2, 1);
  HGDIOBJ old = SelectObject(mono, m);
  SetPixel(mono, 0, 0, kWhite);
  SetPixel(mono, 1, 0, kBlack);
  // A monochrome source paints 1 bits in the target's background colour and
  // 0 bits in its text colour.
  SetTextColor(dc_, RGB(0, 128, 0));
  SetBkColor(dc_, RGB(0, 0, 128));
  ASSERT_TRUE(BitBlt(dc_, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(0, 0, 128), GetPixel(dc_, 0, 0));
  EXPECT_EQ(RGB(0, 128, 0), GetPixel(dc_, 1, 0));
  SelectObject(mono, old);
  DeleteObject(m);
  DeleteDC(mono);
}

TEST_F(PixelTest, SavedPngReadsBackWithTheSamePixels) {
  SetPixel(dc_, 5, 6, RGB(1, 2, 3));
  SelectObject(dc_, old_);
  const auto file = std::filesystem::temp_directory_path() / ("vplat_png_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(vplat::save_bitmap_png(bitmap_, file, &error)) << error;
  vplat::DibPicture pic;
  ASSERT_TRUE(vplat::read_png(file, pic, &error)) << error;
  std::filesystem::remove(file);
  ASSERT_EQ(40, pic.width());
  ASSERT_EQ(30, pic.height());
  const std::size_t at = (6 * 40 + 5) * 4;
  EXPECT_EQ(3, pic.bits[at]);  // blue, green, red, alpha
  EXPECT_EQ(2, pic.bits[at + 1]);
  EXPECT_EQ(1, pic.bits[at + 2]);
  EXPECT_EQ(255, pic.bits[at + 3]);
  SelectObject(dc_, bitmap_);
}

TEST_F(PixelTest, ReadingAFileThatIsNoPngFails) {
  const auto file = std::filesystem::temp_directory_path() / ("vplat_nopng_" + std::to_string(::getpid()));
  std::ofstream(file) << "not a picture";
  vplat::DibPicture pic;
  std::string error;
  EXPECT_FALSE(vplat::read_png(file, pic, &error));
  EXPECT_NE(std::string::npos, error.find("not a PNG"));
  std::filesystem::remove(file);
}

TEST_F(PixelTest, SaveDcAndRestoreDcKeepTheAttributes) {
  SetTextColor(dc_, RGB(1, 2, 3));
  EXPECT_EQ(1, SaveDC(dc_));
  SetTextColor(dc_, RGB(4, 5, 6));
  SetMapMode(dc_, MM_LOMETRIC);
  EXPECT_EQ(2, SaveDC(dc_));
  EXPECT_TRUE(RestoreDC(dc_, 1));
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(dc_));
  EXPECT_EQ(MM_TEXT, GetMapMode(dc_));
  EXPECT_FALSE(RestoreDC(dc_, 1));  // that level is gone
}

TEST_F(PixelTest, MapModesAndWorldTransformsMapPoints) {
  struct Case {
    const char* name;
    int mode;
    POINT in;
    POINT out;
  };
  // 96 pixels per inch: 254 tenths of a millimetre, 1440 twips.
  const Case cases[] = {{"text", MM_TEXT, {10, 10}, {10, 10}},
                        {"tenths of a millimetre, y up", MM_LOMETRIC, {254, -254}, {96, 96}},
                        {"twips", MM_TWIPS, {1440, -720}, {96, 48}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMapMode(dc_, c.mode);
    POINT p = c.in;
    ASSERT_TRUE(LPtoDP(dc_, &p, 1));
    EXPECT_EQ(c.out.x, p.x);
    EXPECT_EQ(c.out.y, p.y);
  }
  SetMapMode(dc_, MM_TEXT);
  const XFORM scale{2, 0, 0, 3, 5, 0};
  EXPECT_FALSE(SetWorldTransform(dc_, &scale));  // only in the advanced mode
  SetGraphicsMode(dc_, GM_ADVANCED);
  ASSERT_TRUE(SetWorldTransform(dc_, &scale));
  POINT p{1, 1};
  LPtoDP(dc_, &p, 1);
  EXPECT_EQ(7, p.x);
  EXPECT_EQ(3, p.y);
  EXPECT_EQ(0, SetGraphicsMode(dc_, GM_COMPATIBLE));  // not with a world transform set
  ASSERT_TRUE(ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY));
  EXPECT_EQ(GM_ADVANCED, SetGraphicsMode(dc_, GM_COMPATIBLE));
}

TEST(Regions, CombineAndCompare) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int kind;
    RECT box;
    POINT in, out;
  };
  const Case cases[] = {{RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
                        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
                        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
                        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 7}, {7, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(c.kind, CombineRgn(r, a, b, c.mode));
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(c.box.left, box.left);
    EXPECT_EQ(c.box.top, box.top);
    EXPECT_EQ(c.box.right, box.right);
    EXPECT_EQ(c.box.bottom, box.bottom);
    EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y));
    EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y));
  }
  HRGN same = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(a, same));
  EXPECT_EQ(NULLREGION, CombineRgn(r, a, a, RGN_DIFF));
  // An ellipse's region is symmetric and touches its box from inside.
  HRGN e = CreateEllipticRgn(0, 0, 11, 7);
  RECT box{};
  GetRgnBox(e, &box);
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(0, box.top);
  EXPECT_EQ(11, box.right);
  EXPECT_EQ(7, box.bottom);
  EXPECT_TRUE(PtInRegion(e, 5, 3));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  for (HRGN h : {a, b, r, same, e}) DeleteObject(h);
}

std::vector<std::u16string> truetype_families(HDC dc) {
  std::vector<std::u16string> families;
  EnumFontFamiliesW(
      dc, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
        if (type & TRUETYPE_FONTTYPE) reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(lf->lfFaceName);
        return 1;
      },
      reinterpret_cast<LPARAM>(&families));
  return families;
}

TEST(Fonts, FamiliesAndCharacterSets) {
  vplat::testing::TempMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  const std::vector<std::u16string> families = truetype_families(dc);
  EXPECT_NE(families.end(), std::find(families.begin(), families.end(), u"DejaVu Sans"));
  EXPECT_NE(families.end(), std::find(families.begin(), families.end(), u"DejaVu Serif"));
  // A family once, whatever its faces.
  EXPECT_EQ(1, std::count(families.begin(), families.end(), u"DejaVu Sans Mono"));
  CHARSETINFO cs{};
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(SHIFTJIS_CHARSET)), &cs, TCI_SRCCHARSET));
  EXPECT_EQ(932u, cs.ciACP);
  EXPECT_EQ(0x20000u, cs.fs.fsCsb[0]);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(DEFAULT_CHARSET)), &cs, TCI_SRCCHARSET));
  DeleteDC(dc);
}

bool has(const std::vector<std::u16string>& families, std::u16string_view family) {
  return std::find(families.begin(), families.end(), family) != families.end();
}

// Where the fonts folder is, is not looked up again at every font choice;
// a folder another process makes after a DC chose fonts is still seen by
// the next DC, in whatever case it is spelled; a change of the host font
// directories is seen at once.
TEST(Fonts, AFontsFolderMadeAfterADcChoseFontsIsSeenByTheNextDc) {
  for (const char* spelled : {"Fonts", "FONTS"}) {
    SCOPED_TRACE(spelled);
    vplat::testing::TempMachine machine;
    ASSERT_TRUE(vplat::set_machine_fact("HostFontDirectories", ""));
    HDC before = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(has(truetype_families(before), u"DejaVu Sans Mono"));
    const auto windows = vplat::map_path(u"c:\\windows");
    ASSERT_TRUE(windows);
    std::filesystem::create_directories(*windows / spelled);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               *windows / spelled / "DejaVuSansMono.ttf");
    HDC after = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(has(truetype_families(after), u"DejaVu Sans Mono"));
    EXPECT_FALSE(has(truetype_families(after), u"DejaVu Serif"));
    ASSERT_TRUE(vplat::set_machine_fact("HostFontDirectories", "/usr/share/fonts/truetype/dejavu"));
    const auto both = truetype_families(after);
    EXPECT_TRUE(has(both, u"DejaVu Serif"));
    EXPECT_EQ(1, std::count(both.begin(), both.end(), u"DejaVu Sans Mono"));
    DeleteDC(after);
    DeleteDC(before);
  }
}

}  // namespace
