// What the host writes of the user's choices, proven by Ghostscript: copies
// and their collation, pages per sheet and the page order, the resolution,
// grey printing, brushes, pens and the document's fonts.
#include <cstring>
#include <functional>
#include <iterator>

#include "host_job.h"
#include "vplat/fault.h"
#include "vplat/gdi_services.h"
#include "stream_read.h"

using namespace pshost_test;
namespace host_part = vplat::pshost::host_part;

namespace {

// At 36 dpi the box's middle (2.5 inches in, after the 12-point margin).
constexpr int kProbe = 96;

TEST_F(JobTest, CopiesAreThePrintersOrTheJobsOwnCollatedSets) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  struct Case {
    const char* what;
    SHORT copies, collate, duplex;
    bool back_to_front;
    int pages;
    std::vector<int> printed;  // the page of each sheet Ghostscript prints, 0 a blank one
    std::string in_job;
  };
  const Case cases[] = {
      {"one copy", 1, DMCOLLATE_TRUE, DMDUP_SIMPLEX, false, 2, {1, 2}, "%%Pages: 2\n"},
      {"uncollated copies are the printer's", 3, DMCOLLATE_FALSE, DMDUP_SIMPLEX, false, 2, {1, 1, 1, 2, 2, 2},
       "<</NumCopies 3>> setpagedevice\n"},
      // Ghostscript keeps no Collate: the job's own sets print.
      {"collated copies", 3, DMCOLLATE_TRUE, DMDUP_SIMPLEX, false, 2, {1, 2, 1, 2, 1, 2},
       "%%BeginFeature: *Collate True\n"},
      // Each two-sided copy starts on a sheet of its own.
      {"two-sided copies of three pages", 2, DMCOLLATE_TRUE, DMDUP_VERTICAL, false, 3, {1, 2, 3, 0, 1, 2, 3},
       "%%BeginFeature: *Duplex DuplexNoTumble\n"},
      {"back to front", 1, DMCOLLATE_FALSE, DMDUP_SIMPLEX, true, 3, {3, 2, 1}, "%%Pages: 3\n"},
      // Back to front two-sided: the last sheet first, each sheet's sides in order.
      {"back to front two-sided", 1, DMCOLLATE_FALSE, DMDUP_VERTICAL, true, 3, {3, 0, 1, 2}, "%%Pages: 4\n"},
      {"collated copies back to front", 2, DMCOLLATE_TRUE, DMDUP_SIMPLEX, true, 2, {2, 1, 2, 1}, "%%Pages: 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dm = full_devmode();
    pub(dm).dmCopies = c.copies;
    pub(dm).dmCollate = c.collate;
    pub(dm).dmDuplex = c.duplex;
    pub(dm).dmFields |= DM_COPIES | DM_COLLATE | DM_DUPLEX;
    if (c.back_to_front)
      set_host(dm, host_part::kFlags,
               vbytes::load_u32(dm.data() + pub(dm).dmSize + host_part::kFlags) | vplat::pshost::kFlagBackToFront);
    const std::string ps = print(dm, c.pages);
    EXPECT_NE(std::string::npos, ps.find(c.in_job));
    // Pictures of one case to look at.
    const bool look = std::string_view(c.what) == "collated copies";
    const auto sheets = render(ps, std::string("copies ") + c.what, 36, "", look ? 72 : 0);
    std::vector<int> printed;
    for (const Pixmap& p : sheets) printed.push_back(page_at(p, kProbe, kProbe));
    EXPECT_EQ(c.printed, printed);
  }
}

TEST_F(JobTest, APrinterThatCollatesPrintsTheFirstSetOnly) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  auto dm = full_devmode();
  pub(dm).dmCopies = 3;
  pub(dm).dmCollate = DMCOLLATE_TRUE;
  pub(dm).dmFields |= DM_COPIES | DM_COLLATE;
  const std::string ps = print(dm, 2);
  // A printer that keeps Collate in its page device makes the three copies
  // of the one set it prints; Ghostscript, playing one, prints each page
  // thrice as it makes copies.
  const auto sheets = render(ps, "collating printer", 36,
                             "-c \"/currentpagedevice{systemdict/currentpagedevice get exec dup length 1 add dict copy "
                             "dup/Collate true put}bind def\" -f",
                             0);
  std::vector<int> printed;
  for (const Pixmap& p : sheets) printed.push_back(page_at(p, kProbe, kProbe));
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2, 2, 2}), printed);
}

TEST_F(JobTest, PagesPerSheetPutThePagesInTheirCellsWithBorders) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  auto dm = full_devmode();
  set_host(dm, host_part::kLayout, 2);  // four pages a sheet
  const std::string ps = print(dm, 5);
  EXPECT_NE(std::string::npos, ps.find("%%Pages: 2\n"));
  const auto sheets = render(ps, "four a sheet");
  ASSERT_EQ(2u, sheets.size());
  // A4 at 36 dpi: the cells are 285.5 by 409 points from (12, 12); each
  // box's middle is 90 points into its cell.
  const int left = 51, right = 194, top = 51, bottom = 256;
  EXPECT_EQ(1, page_at(sheets[0], left, top));
  EXPECT_EQ(2, page_at(sheets[0], right, top));
  EXPECT_EQ(3, page_at(sheets[0], left, bottom));
  EXPECT_EQ(4, page_at(sheets[0], right, bottom));
  EXPECT_EQ(5, page_at(sheets[1], left, top));
  EXPECT_EQ(0, page_at(sheets[1], right, top));
  // Each page's border: the line between the first two cells.
  int dark = 0;
  for (int y = 80; y < 180; ++y)
    for (int x = 147; x <= 149; ++x)
      if (sheets[0].at(x, y)[0] < 128) ++dark;
  EXPECT_GT(dark, 90);
}

TEST_F(JobTest, ThePrintQualityChoosesTheResolution) {
  auto dm = full_devmode();
  pub(dm).dmPrintQuality = 1200;
  pub(dm).dmYResolution = 1200;
  pub(dm).dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  const std::string ps = print(dm, 1);
  EXPECT_TRUE(logged("ps.EnablePDEV resolution 1200"));
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Resolution 1200dpi\n<</HWResolution [1200 1200]>>"));
  EXPECT_NE(std::string::npos, ps.find("/mysetup [0.06 0 0 -0.06 12 830] def\n"));
}

// The host writes level 2 and up: an application's DEVMODE asking level 1
// prints level 2, the nearest.
TEST_F(JobTest, ADevmodeAskingLevelOnePrintsLevelTwo) {
  auto dm = full_devmode();
  set_host(dm, host_part::kLanguageLevel, 1);
  const std::string ps = print(dm, 1);
  EXPECT_NE(std::string::npos, ps.find("%%LanguageLevel: 2\n")) << ps.substr(0, 400);
}

TEST_F(JobTest, AMonochromeJobChoosesTheGreyModeAndPrintsGrey) {
  auto dm = full_devmode();
  pub(dm).dmColor = DMCOLOR_MONOCHROME;
  pub(dm).dmFields |= DM_COLOR;
  const std::string ps = print(dm, 1, [](HDC dc, int) {
    HPEN pen = CreatePen(PS_SOLID, 20, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 600, 3000, nullptr);
    LineTo(dc, 3000, 3000);
    SelectObject(dc, old);
    DeleteObject(pen);
  });
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *ORColorMode Black\n"));
  EXPECT_EQ(std::string::npos, ps.find(" rg\n"));
  const auto sheets = render(ps, "grey");
  ASSERT_EQ(1u, sheets.size());
  const auto box = sheets[0].at(kProbe, kProbe);
  EXPECT_EQ(box[0], box[1]);
  EXPECT_EQ(box[1], box[2]);
  EXPECT_LT(box[0], 200);
}

// The runs of ink along a line a pixel high (drawn in the row or one of
// its neighbours): their lengths, ink first.
std::vector<int> runs(const Pixmap& p, int y, int from, int to) {
  std::vector<int> out;
  bool ink = false;
  for (int x = from; x < to; ++x) {
    bool here = false;
    for (int row = y - 1; row <= y + 1; ++row) here = here || p.at(x, row)[0] < 128;
    if (out.empty() && !here) continue;
    if (out.empty() || here != ink) out.push_back(0);
    ink = here;
    ++out.back();
  }
  return out;
}

// The pixels of a rectangle of two colours: of the first, of the second,
// of any other.
std::array<int, 3> colours(const Pixmap& p, RECT r, std::array<int, 3> first, std::array<int, 3> second) {
  std::array<int, 3> n{};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const auto c = p.at(x, y);
      ++n[c == first ? 0 : c == second ? 1 : 2];
    }
  return n;
}

TEST_F(JobTest, HatchesPatternsAndDashedPensAreDrawnAsAsked) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  auto dm = full_devmode();
  const std::string ps = print(dm, 1, [](HDC dc, int) {
    // At the page's bottom left: a red cross hatch over the page, a
    // pattern of blue and yellow squares, a dashed thin pen and a dashed
    // wide one.
    SetBkMode(dc, TRANSPARENT);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    RECT a{100, 5800, 500, 6600};
    FillRect(dc, &a, hatch);
    DeleteObject(hatch);
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 * 8 * 4);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *bi = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    auto* px = reinterpret_cast<DWORD*>(dib.data() + sizeof *bi);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) px[y * 8 + x] = ((x < 4) == (y < 4)) ? 0x0000FF : 0xFFFF00;
    HBRUSH pattern = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    RECT b{600, 5800, 1000, 6600};
    FillRect(dc, &b, pattern);
    DeleteObject(pattern);
    HPEN thin = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, thin);
    MoveToEx(dc, 100, 6700, nullptr);
    LineTo(dc, 1000, 6700);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 20, &lb, 0, nullptr);
    SelectObject(dc, wide);
    MoveToEx(dc, 100, 6760, nullptr);
    LineTo(dc, 1000, 6760);
    SelectObject(dc, old);
    DeleteObject(thin);
    DeleteObject(wide);
  });
  EXPECT_NE(std::string::npos, ps.find("makepattern setpattern"));
  // The paper's bottom left two inches at 600 dpi: a device pixel (x, y) is
  // the pixel (x + 100, y - 5717).
  const auto sheets = render(ps, "patterns", 600, "-g1200x1200 -dFIXEDMEDIA", 600);
  ASSERT_EQ(1u, sheets.size());
  const Pixmap& p = sheets[0];
  // The hatch: red lines a pixel wide every 8 pixels (its 8 pixels at
  // 600 dpi, where the PCL XL driver's hatch lines are 8 pixels apart too),
  // the page white between them.
  const auto hatch = colours(p, RECT{220, 120, 580, 840}, {255, 0, 0}, {255, 255, 255});
  EXPECT_EQ(0, hatch[2]);
  EXPECT_NEAR(15.0 / 64, static_cast<double>(hatch[0]) / (hatch[0] + hatch[1]), 0.03);
  std::vector<int> across;  // where the upright lines cross a row between the level ones
  for (int x = 220; x < 580; ++x)
    if (p.at(x, 124) == std::array<int, 3>{255, 0, 0} && p.at(x + 1, 124) != p.at(x, 124)) across.push_back(x);
  ASSERT_GE(across.size(), 40u);
  for (std::size_t i = 1; i < across.size(); ++i) EXPECT_EQ(8, across[i] - across[i - 1]);
  // The pattern: its blue and yellow squares, as many of each.
  const auto squares = colours(p, RECT{720, 120, 1080, 840}, {0, 0, 255}, {255, 255, 0});
  EXPECT_EQ(0, squares[2]);
  EXPECT_NEAR(1.0, static_cast<double>(squares[0]) / squares[1], 0.05);
  // The thin pen's dashes: 6 and 2 style units of 24 pixels.
  const auto thin = runs(p, 6700 - 5717, 200, 1100);
  ASSERT_GE(thin.size(), 5u);
  EXPECT_NEAR(144, thin[0], 2);
  EXPECT_NEAR(48, thin[1], 2);
  EXPECT_NEAR(144, thin[2], 2);
  // The wide pen's: three and one widths.
  const auto wide = runs(p, 6760 - 5717, 200, 1100);
  ASSERT_GE(wide.size(), 5u);
  EXPECT_NEAR(60, wide[0], 2);
  EXPECT_NEAR(20, wide[1], 2);
  EXPECT_NEAR(60, wide[2], 2);
}

TEST_F(JobTest, ABrushThatCannotBeRealizedFailsItsDrawing) {
  auto dm = full_devmode();
  bool filled = true;
  const std::string ps = print(dm, 1, [&](HDC dc, int) {
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    RECT a{600, 3000, 1800, 3600};
    vplat::inject_failure("BRUSHOBJ_pvGetRbrush");
    filled = FillRect(dc, &a, hatch) != 0;
    vplat::clear_all_failures();
    DeleteObject(hatch);
  });
  // No stand-in fill takes the pattern's place.
  EXPECT_FALSE(filled);
  EXPECT_EQ(std::string::npos, ps.find("makepattern"));
  EXPECT_EQ(std::string::npos, ps.find("3000 1200 600 rf"));
}

// The bounding box of the pixels darker than the page in a rectangle.
RECT ink(const std::function<std::array<int, 3>(int, int)>& at, RECT in) {
  RECT box{in.right, in.bottom, in.left, in.top};
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (at(x, y)[0] < 160) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(JobTest, TextKeepsItsFontStylesAndTurn) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  struct Case {
    const char* what;
    const char16_t* face;
    LONG escapement, weight;
    BYTE italic, underline;
    POINT at;     // at 600 dpi from the imageable area's corner
    RECT around;  // where the text is at 72 dpi on the paper
  };
  const Case cases[] = {
      {"upright serif", u"DejaVu Serif", 0, 400, 0, 0, {600, 3000}, {40, 360, 400, 430}},
      {"bold", u"DejaVu Sans", 0, 700, 0, 0, {600, 3600}, {40, 430, 400, 500}},
      {"slanted and underlined", u"DejaVu Sans Mono", 0, 400, 1, 1, {600, 4200}, {40, 500, 400, 570}},
      {"turned upwards", u"DejaVu Sans", 900, 400, 0, 0, {3600, 5400}, {410, 470, 560, 700}},
      {"turned by thirty degrees", u"DejaVu Serif", 300, 700, 1, 0, {600, 5400}, {40, 575, 400, 720}},
  };
  const std::u16string text = u"Handgloves";
  // 24 points: 200 pixels at 600 dpi, 24 at 72.
  auto show = [&](HDC dc, const Case& c, int height, POINT at) {
    HFONT f = CreateFontW(height, 0, c.escapement, c.escapement, c.weight, c.italic, c.underline, 0, 0, 0, 0, 0, 0,
                          c.face);
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
    DeleteObject(f);
  };
  // The fonts in each download format (host_part::kTTDownloadFormat), and
  // what shows it in the job.
  struct Format {
    const char* what;
    std::uint32_t index;
    std::vector<std::string> in_job;
  };
  const Format formats[] = {
      {"automatic: Type 3 outlines", 0, {"/FontType 3/FontMatrix[0.00048828125 0 0 0.00048828125 0 0]", "setcachedevice\nn\n"}},
      {"outline: Type 1", 1, {"/FontType 1/PaintType 0", "/Private<</lenIV 4"}},
      {"bitmap: Type 3 bitmaps", 2, {"/FontType 3/FontMatrix[1 0 0 1 0 0]", "imagemask\n"}},
      {"native TrueType: Type 42", 3, {"/FontType 42/PaintType 0", "/GlyphDirectory get begin\n"}},
  };
  // The jobs one after another, rendered at once: a sheet each.
  std::string jobs;
  for (const Format& f : formats) {
    SCOPED_TRACE(f.what);
    auto dm = full_devmode();
    set_host(dm, host_part::kTTDownloadFormat, f.index);
    const std::string ps = print(dm, 1, [&](HDC dc, int) {
      for (const Case& c : cases) show(dc, c, -200, c.at);
    });
    for (const std::string& marker : f.in_job) EXPECT_NE(std::string::npos, ps.find(marker)) << marker;
    EXPECT_EQ(std::string::npos, ps.find("Helvetica"));
    jobs += ps;
  }
  const auto sheets = render(jobs, "text", 72);
  ASSERT_EQ(std::size(formats), sheets.size());
  // The same texts drawn by the platform's own rasteriser at 72 dpi.
  HDC mem = CreateCompatibleDC(nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 595, 842);
  HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
  RECT all{0, 0, 595, 842};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(mem, TRANSPARENT);
  for (const Case& c : cases) show(mem, c, -24, POINT{12 + c.at.x * 72 / 600, 12 + c.at.y * 72 / 600});
  for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(formats[sheet].what) + ", " + c.what);
      const RECT expected = ink(
          [&](int x, int y) {
            const COLORREF k = GetPixel(mem, x, y);
            return std::array<int, 3>{GetRValue(k), GetGValue(k), GetBValue(k)};
          },
          c.around);
      const RECT printed = ink([&](int x, int y) { return sheets[sheet].at(x, y); }, c.around);
      ASSERT_LT(expected.left, expected.right);
      // Within two pixels, and the glyphs' advances, rounded at 72 dpi by the
      // rasteriser and not at 600 in the job, within 3 per cent of the run.
      const double across = 2 + 0.03 * (expected.right - expected.left);
      const double down = 2 + 0.03 * (expected.bottom - expected.top);
      EXPECT_NEAR(expected.left, printed.left, across);
      EXPECT_NEAR(expected.top, printed.top, down);
      EXPECT_NEAR(expected.right, printed.right, across);
      EXPECT_NEAR(expected.bottom, printed.bottom, down);
    }
  }
  SelectObject(mem, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  DeleteDC(screen);
}

// DejaVu Sans under the family name "Arial", in the machine's fonts: a
// machine that has the family the substitution table names.
bool install_arial() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  auto ttf = vtest::ReadAllBytes(in);
  auto u16 = [&](std::size_t at) { return at + 2 <= ttf.size() ? (ttf[at] << 8 | ttf[at + 1]) : 0; };
  auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at)) << 16 | u16(at + 2); };
  std::size_t name = 0;
  for (std::size_t i = 0, n = u16(4); i < n; ++i)
    if (std::memcmp(ttf.data() + 12 + 16 * i, "name", 4) == 0) name = u32(12 + 16 * i + 8);
  if (name == 0) return false;
  const std::size_t strings = name + u16(name + 4);
  for (std::size_t i = 0, n = u16(name + 2); i < n; ++i) {
    const std::size_t rec = name + 6 + 12 * i;
    const int platform = u16(rec), id = u16(rec + 6);
    if (id != 1 && id != 4) continue;
    // The name's text shrinks to "Arial" in its own encoding.
    const std::size_t at = strings + u16(rec + 10);
    const bool wide = platform != 1;
    const std::string arial = "Arial";
    const std::size_t length = arial.size() * (wide ? 2 : 1);
    if (static_cast<std::size_t>(u16(rec + 8)) < length || at + length > ttf.size()) return false;
    for (std::size_t k = 0; k < arial.size(); ++k) {
      if (wide) {
        ttf[at + 2 * k] = 0;
        ttf[at + 2 * k + 1] = static_cast<std::uint8_t>(arial[k]);
      } else {
        ttf[at + k] = static_cast<std::uint8_t>(arial[k]);
      }
    }
    ttf[rec + 8] = static_cast<std::uint8_t>(length >> 8);
    ttf[rec + 9] = static_cast<std::uint8_t>(length);
  }
  const auto dir = vplat::map_path(u"c:\\windows\\fonts");
  if (!dir) return false;
  std::filesystem::create_directories(*dir);
  std::ofstream(*dir / "arial.ttf", std::ios::binary).write(reinterpret_cast<const char*>(ttf.data()),
                                                            static_cast<std::streamsize>(ttf.size()));
  return true;
}

TEST_F(JobTest, APrinterFontStandsInForTheTrueTypeFontTheTableNames) {
  ASSERT_TRUE(install_arial());
  struct Case {
    const char* what;
    SHORT tt_option;
    const char16_t* face;
    LONG weight;
    BYTE italic;
    std::u16string text;
    std::string printer_font;  // empty: the TrueType font is sent
  };
  const Case cases[] = {
      {"Arial is the printer's Helvetica", DMTT_SUBDEV, u"Arial", 400, 0, u"Crème brûlée", "Helvetica"},
      {"bold Arial its Helvetica-Bold", DMTT_SUBDEV, u"Arial", 700, 0, u"Handgloves", "Helvetica-Bold"},
      // The PPD lists no Helvetica-Oblique.
      {"italic Arial is sent", DMTT_SUBDEV, u"Arial", 400, 1, u"Handgloves", ""},
      {"a character the printer's encoding lacks", DMTT_SUBDEV, u"Arial", 400, 0, u"Ωmega", ""},
      {"a job that sends its fonts", DMTT_DOWNLOAD, u"Arial", 400, 0, u"Handgloves", ""},
      {"a family the table does not name", DMTT_SUBDEV, u"DejaVu Serif", 400, 0, u"Handgloves", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dm = full_devmode();
    pub(dm).dmTTOption = c.tt_option;
    pub(dm).dmFields |= DM_TTOPTION;
    const std::string ps = print(dm, 1, [&](HDC dc, int) {
      HFONT f = CreateFontW(-200, 0, 0, 0, c.weight, c.italic, 0, 0, 0, 0, 0, 0, 0, c.face);
      HGDIOBJ old = SelectObject(dc, f);
      TextOutW(dc, 600, 3000, c.text.c_str(), static_cast<int>(c.text.size()));
      SelectObject(dc, old);
      DeleteObject(f);
    });
    if (c.printer_font.empty()) {
      EXPECT_NE(std::string::npos, ps.find("/FontType 3"));
      EXPECT_NE(std::string::npos, ps.find("%%DocumentNeededResources:\n"));
    } else {
      EXPECT_EQ(std::string::npos, ps.find("/FontType 3"));
      EXPECT_NE(std::string::npos, ps.find("/VPH-L1-" + c.printer_font + "/" + c.printer_font + " findfont"));
      EXPECT_NE(std::string::npos, ps.find("%%DocumentNeededResources: font " + c.printer_font + "\n"));
    }
    if (&c == &cases[0] && HaveGhostscript()) {
      // The printer's font shows.
      const auto sheets = render(ps, "printer font");
      ASSERT_EQ(1u, sheets.size());
      const RECT r = ink([&](int x, int y) { return sheets[0].at(x, y); }, RECT{20, 180, 297, 205});
      EXPECT_LT(r.left, r.right);
    }
  }
}

TEST_F(JobTest, AFailedWriteOfAKeptOrSharedSheetOrAFailedReadOfAPenOrFontFailsTheJob) {
  ASSERT_TRUE(install_arial());
  // Each page draws with a geometric pen, a TrueType font the job sends and
  // one a printer font stands in for; `drawn` says whether every drawing
  // call was taken.
  bool drawn = true;
  auto draw = [&](HDC dc, int) {
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 20, &lb, 0, nullptr);
    HGDIOBJ old_pen = SelectObject(dc, wide);
    MoveToEx(dc, 600, 2800, nullptr);
    drawn = LineTo(dc, 2400, 2800) && drawn;
    SelectObject(dc, old_pen);
    DeleteObject(wide);
    int y = 3000;
    for (const char16_t* face : {u"DejaVu Serif", u"Arial"}) {
      HFONT f = CreateFontW(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
      HGDIOBJ old = SelectObject(dc, f);
      drawn = TextOutW(dc, 600, y += 400, u"Handgloves", 10) && drawn;
      SelectObject(dc, old);
      DeleteObject(f);
    }
  };
  // A write fails the document and leaves no job spooled; a read fails the
  // drawing call that needs it, and the application decides.
  struct Case {
    const char* what;
    const char* call;
    SHORT copies;
    bool back_to_front;
    std::uint32_t layout;  // host_part::kLayout: 0 one page a sheet, 2 four
    unsigned batch;        // glyphs a text enumeration hands, 0 all at once
  };
  const Case cases[] = {
      {"the job's own collated copies", "WritePrinter", 2, false, 0, 0},
      {"sheets held for back to front", "WritePrinter", 1, true, 0, 0},
      {"four pages a sheet", "WritePrinter", 1, false, 2, 0},
      {"a pen's or a font's transform", "XFORMOBJ_iGetXform", 1, false, 0, 0},
      {"a font's transform", "FONTOBJ_pxoGetXform", 1, false, 0, 0},
      {"a font's metrics", "FONTOBJ_pifi", 1, false, 0, 0},
      {"a font's file", "FONTOBJ_pvTrueTypeFontFile", 1, false, 0, 0},
      {"a run's glyphs enumerated", "STROBJ_bEnum", 1, false, 0, 2},
  };
  struct BatchBack {
    ~BatchBack() { vplat::set_text_enumeration_batch(0); }
  } batch_back;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dm = full_devmode();
    pub(dm).dmCopies = c.copies;
    pub(dm).dmCollate = DMCOLLATE_TRUE;
    pub(dm).dmTTOption = DMTT_SUBDEV;
    pub(dm).dmFields |= DM_COPIES | DM_COLLATE | DM_TTOPTION;
    if (c.back_to_front)
      set_host(dm, host_part::kFlags,
               vbytes::load_u32(dm.data() + pub(dm).dmSize + host_part::kFlags) | vplat::pshost::kFlagBackToFront);
    set_host(dm, host_part::kLayout, c.layout);
    vplat::set_text_enumeration_batch(c.batch);
    vplat::reset_call_counts();
    drawn = true;
    const DWORD clean = print_job(dm, 3, draw);
    ASSERT_NE(0u, clean);
    ASSERT_TRUE(drawn);
    const std::string ps = SpooledJob(clean);
    ASSERT_NE(std::string::npos, ps.find("/FontType 3"));
    ASSERT_NE(std::string::npos, ps.find("/VPH-L1-Helvetica"));
    const unsigned long calls = vplat::call_count(c.call);
    ASSERT_GT(calls, 0u);
    const bool write = std::string_view(c.call) == "WritePrinter";
    const std::size_t spooled = vplat::spool_jobs(kPrinter).size();
    for (unsigned long k = 0; k < calls; ++k) {
      SCOPED_TRACE("failing after " + std::to_string(k) + " calls");
      vplat::ScopedFailure failure(c.call, 0, 1, static_cast<int>(k));
      drawn = true;
      const DWORD job = print_job(dm, 3, draw);
      if (write) EXPECT_EQ(0u, job);
      else EXPECT_FALSE(job != 0 && drawn) << "printed whole over a failed read";
    }
    if (write) EXPECT_EQ(spooled, vplat::spool_jobs(kPrinter).size());
  }
}

}  // namespace
