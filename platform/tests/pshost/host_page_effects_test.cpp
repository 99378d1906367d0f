// Where the host puts each page on the paper, proven by Ghostscript: pages
// per sheet in reading order, turned as one with a plug-in that turns its
// pages, mirrored pages, negative pages and booklets.
#include <algorithm>
#include <cmath>

#include "host_job.h"
#include "vplat/machine.h"

using namespace pshost_test;
namespace host_part = vplat::pshost::host_part;

namespace {

// The pages' colours in these tests: none is the test plug-in's blue mark.
constexpr COLORREF kColours[] = {RGB(230, 0, 0), RGB(0, 160, 0), RGB(200, 0, 200), RGB(0, 190, 190), RGB(240, 140, 0)};

// Each page's box in its own colour.
void colour_box(HDC dc, int page) {
  HBRUSH brush = CreateSolidBrush(kColours[static_cast<std::size_t>(page) % std::size(kColours)]);
  RECT box{600, 600, 2400, 2400};
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

struct Point {
  double x, y;
};

// The middle of the pixels of a page's colour on a sheet rendered at 36
// dpi, in points from the paper's top-left corner; {-1, -1} when the sheet
// has none.
Point middle_of(const Pixmap& p, int page) {
  const COLORREF k = kColours[static_cast<std::size_t>(page - 1)];
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto c = p.at(x, y);
      if (std::abs(c[0] - GetRValue(k)) < 12 && std::abs(c[1] - GetGValue(k)) < 12 &&
          std::abs(c[2] - GetBValue(k)) < 12) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  // 36 pixels an inch are two points a pixel.
  return n < 4 ? Point{-1, -1} : Point{2 * sx / n, 2 * sy / n};
}

// The width of a page's box of its colour on a sheet rendered at 36 dpi,
// in points; 0 when the sheet has none.
double width_of(const Pixmap& p, int page) {
  const COLORREF k = kColours[static_cast<std::size_t>(page - 1)];
  int left = p.width, right = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto c = p.at(x, y);
      if (std::abs(c[0] - GetRValue(k)) < 12 && std::abs(c[1] - GetGValue(k)) < 12 &&
          std::abs(c[2] - GetBValue(k)) < 12) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  return right < left ? 0 : 2.0 * (right + 1 - left);
}

// Within two points, a pixel at 36 dpi, of where the geometry puts it.
constexpr double kNear = 2.5;

// A4 with 12-point margins, the box of each page 72 to 288 points from
// its imageable area's corner: its middle is at (192, 192) on a page of
// its own. On a sheet of two the pages are 0.698 of their size, turned a
// quarter with their top at the paper's left edge, the first in the
// bottom half (reading order, as the PCL XL driver lays them); a plug-in
// that turns each page by half turns the whole sheet, keeping that order.
TEST_F(JobTest, PagesGoWhereTheSheetsLayoutMirrorAndAPlugInsTurnPutThem) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  struct Case {
    const char* what;
    std::uint32_t layout;  // host_part::kLayout: 0 one a sheet, 1 two, 2 four
    bool landscape, mirror, turn;
    std::vector<Point> middles;  // of pages 1, 2, ... on the first sheet
  };
  const Case cases[] = {
      {"one page", 0, false, false, false, {{192, 192}}},
      {"one page turned by the plug-in", 0, false, false, true, {{403, 650}}},
      {"one page mirrored", 0, false, true, false, {{403, 192}}},
      // Mirrored, then turned: upside down and read through the paper.
      {"one page mirrored and turned", 0, false, true, true, {{192, 650}}},
      {"two portrait pages", 1, false, false, false, {{137.6, 699.2}, {137.6, 290.2}}},
      {"two portrait pages turned", 1, false, false, true, {{457.4, 142.8}, {457.4, 551.8}}},
      {"two portrait pages mirrored", 1, false, true, false, {{457.4, 699.2}, {457.4, 290.2}}},
      {"two landscape pages", 1, true, false, false, {{137.6, 142.9}, {137.6, 551.9}}},
      {"two landscape pages turned", 1, true, false, true, {{457.4, 699.1}, {457.4, 290.1}}},
      {"four pages", 2, false, false, false, {{102, 102}, {387.5, 102}, {102, 511}, {387.5, 511}}},
      {"four pages turned", 2, false, false, true, {{493, 740}, {207.5, 740}, {493, 331}, {207.5, 331}}},
  };
  // The jobs one after another, rendered at once: one sheet each.
  std::string jobs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::set_machine_fact("vpstest.turn", c.turn ? "1" : "0");
    auto dm = full_devmode();
    set_host(dm, host_part::kLayout, c.layout);
    if (c.mirror) set_host(dm, host_part::kFlags, host_value(dm, host_part::kFlags) | vplat::pshost::kFlagMirror);
    if (c.landscape) {
      pub(dm).dmOrientation = DMORIENT_LANDSCAPE;
      pub(dm).dmFields |= DM_ORIENTATION;
    }
    jobs += print(dm, static_cast<int>(c.middles.size()), colour_box);
  }
  const auto sheets = render(jobs, "places", 36, "", 36);
  ASSERT_EQ(std::size(cases), sheets.size());
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < c.middles.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const Point m = middle_of(sheets[k], static_cast<int>(i) + 1);
      EXPECT_NEAR(c.middles[i].x, m.x, kNear);
      EXPECT_NEAR(c.middles[i].y, m.y, kNear);
    }
  }
}

// The job's scale (dmScale) prints what the application draws by the
// device's logical inches smaller or larger about the page's origin, the
// imageable area's corner: on a page of its own, and in its cell of a
// sheet of two or of a booklet's side. The application sees a page as
// much larger (logical pixels and millimetres) over the same device
// pixels. Each page draws a box one to four logical inches from its
// corner: its middle lies 180 points from the origin at full size, along
// the page's axes as the sheet carries them (a cell's pages 0.698 of
// their size, turned a quarter with their top at the paper's left edge).
TEST_F(JobTest, TheScalePrintsThePagesDrawingScaledAboutItsOriginInItsCell) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  struct Placed {
    Point origin;  // the page's origin on the sheet, points from the paper's top-left corner
    Point across, down;  // where a point of the page's x and y axes goes on the sheet
  };
  // A4 with 12-point margins; a sheet of two has the first page in its
  // bottom half, the second in its top half (as the booklet's left and
  // right).
  const Placed alone{{12, 12}, {1, 0}, {0, 1}};
  const Placed bottom{{12, 824.8}, {0, -0.698}, {0.698, 0}};
  const Placed top{{12, 415.8}, {0, -0.698}, {0.698, 0}};
  struct Case {
    const char* what;
    SHORT scale;
    std::uint32_t layout;  // host_part::kLayout: 0 one a sheet, 1 two, 6 booklet
    std::vector<std::vector<std::pair<int, Placed>>> sheets;  // the pages of each sheet, and where
  };
  const Case cases[] = {
      {"one page at 100 percent", 100, 0, {{{1, alone}}}},
      {"one page at 25 percent", 25, 0, {{{1, alone}}}},
      {"one page at 62 percent", 62, 0, {{{1, alone}}}},
      {"one page at 150 percent", 150, 0, {{{1, alone}}}},
      {"two pages a sheet at 50 percent", 50, 1, {{{1, bottom}, {2, top}}}},
      // Two pages on the two sides of a folded sheet: the first right of
      // the blank fourth, the second left of the third.
      {"a booklet of three pages at 50 percent", 50, 6, {{{1, top}}, {{2, bottom}, {3, top}}}},
  };
  std::string jobs;
  std::vector<int> caps(3 * std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    auto dm = full_devmode();
    pub(dm).dmScale = c.scale;
    pub(dm).dmFields |= DM_SCALE;
    set_host(dm, host_part::kLayout, c.layout);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(nullptr, dc);
    caps[3 * k] = GetDeviceCaps(dc, LOGPIXELSX);
    caps[3 * k + 1] = GetDeviceCaps(dc, HORZRES);
    caps[3 * k + 2] = GetDeviceCaps(dc, HORZSIZE);
    DOCINFOW di{sizeof(DOCINFOW), u"Scaled", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    EXPECT_GT(job, 0);
    const int inch = GetDeviceCaps(dc, LOGPIXELSX);
    int pages = 0;
    for (const auto& sheet : c.sheets) pages += static_cast<int>(sheet.size());
    for (int page = 0; page < pages; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      HBRUSH brush = CreateSolidBrush(kColours[static_cast<std::size_t>(page)]);
      RECT box{inch, inch, 4 * inch, 4 * inch};
      FillRect(dc, &box, brush);
      DeleteObject(brush);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    jobs += SpooledJob(static_cast<DWORD>(job));
  }
  std::size_t count = 0;
  for (const Case& c : cases) count += c.sheets.size();
  const auto sheets = render(jobs, "scaled", 36, "", 36);
  ASSERT_EQ(count, sheets.size());
  std::size_t at = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    const double scale = c.scale / 100.0;
    // Logical inches of the scale over the 600 device pixels an inch, and
    // the page's width in millimetres as much larger.
    EXPECT_EQ(6 * c.scale, caps[3 * k]);
    EXPECT_EQ(caps[1], caps[3 * k + 1]);
    EXPECT_NEAR(caps[2] / scale, caps[3 * k + 2], 1);
    for (const auto& sheet : c.sheets) {
      for (const auto& [page, placed] : sheet) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Point m = middle_of(sheets[at], page);
        const double along = 180 * scale;
        EXPECT_NEAR(placed.origin.x + along * (placed.across.x + placed.down.x), m.x, kNear);
        EXPECT_NEAR(placed.origin.y + along * (placed.across.y + placed.down.y), m.y, kNear);
        // The box's side, 216 points at full size: two points a pixel.
        const double side = 216 * scale * std::hypot(placed.across.x, placed.across.y);
        EXPECT_NEAR(side, width_of(sheets[at], page), 2 * kNear);
      }
      ++at;
    }
  }
}

TEST_F(JobTest, ANegativePagePrintsEveryColourInverted) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  auto dm = full_devmode();
  set_host(dm, host_part::kFlags, host_value(dm, host_part::kFlags) | vplat::pshost::kFlagNegative);
  const std::string ps = print(dm, 1, [](HDC dc, int) {
    // A picture of two pixels, white and dark blue, across the page.
    const DWORD px[2] = {0xFFFFFF, 0x000040};
    BITMAPINFOHEADER bi{sizeof bi, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 600, 3000, 2400, 600, 0, 0, 2, 1, px, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY);
  });
  const auto sheets = render(ps, "negative", 36, "", 72);
  ASSERT_EQ(1u, sheets.size());
  const Pixmap& p = sheets[0];
  // The page's red box is cyan, the page black, the paper's margins (which
  // the printer cannot print) white; the picture's white is black, its dark
  // blue light yellow.
  EXPECT_EQ((std::array<int, 3>{0, 255, 255}), p.at(96, 96));
  EXPECT_EQ((std::array<int, 3>{0, 0, 0}), p.at(200, 300));
  EXPECT_EQ((std::array<int, 3>{255, 255, 255}), p.at(2, 2));
  EXPECT_EQ((std::array<int, 3>{0, 0, 0}), p.at(60, 210));
  EXPECT_EQ((std::array<int, 3>{255, 255, 191}), p.at(150, 210));
}

// Five pages on two folded sheets: the outer side of the first has the last
// page left of the first (the eighth, blank, and page 1), the inner the
// second left of the seventh; the second sheet (6, 3) and (4, 5). The
// sheets turn on their short edge, where they fold.
TEST_F(JobTest, ABookletPutsItsPagesOnTheSidesOfFoldedSheets) {
  auto dm = full_devmode();
  set_host(dm, host_part::kLayout, 6);
  const std::string ps = print(dm, 5, colour_box);
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Duplex DuplexTumble\n"));
  EXPECT_NE(std::string::npos, ps.find("%%Pages: 4\n"));
  if (HaveGhostscript()) {
    const auto sides = render(ps, "booklet", 36, "", 36);
    ASSERT_EQ(4u, sides.size());
    // The left half as the side reads is the paper's bottom half.
    const Point left{137.6, 699.2}, right{137.6, 290.2};
    const std::vector<std::pair<int, Point>> expected[] = {
        {{1, right}}, {{2, left}}, {{3, right}}, {{4, left}, {5, right}}};
    for (std::size_t s = 0; s < 4; ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      for (int page = 1; page <= 5; ++page) {
        const Point m = middle_of(sides[s], page);
        const auto it = std::find_if(expected[s].begin(), expected[s].end(),
                                     [&](const auto& e) { return e.first == page; });
        if (it == expected[s].end()) {
          EXPECT_LT(m.x, 0) << "page " << page;
          continue;
        }
        EXPECT_NEAR(it->second.x, m.x, kNear) << "page " << page;
        EXPECT_NEAR(it->second.y, m.y, kNear) << "page " << page;
      }
    }
  }
  // A printer without its duplex unit prints the sides one a sheet, in the
  // booklet's order.
  HANDLE printer = open_printer();
  auto installed = installed_options(printer);
  ASSERT_TRUE(installed->set_option(*installed->features().find("Option3"), "False"));
  ASSERT_TRUE(installed->save_installed(printer));
  ClosePrinter(printer);
  const std::string one_sided = print(dm, 5, colour_box);
  EXPECT_NE(std::string::npos, one_sided.find("%%BeginFeature: *Duplex None\n"));
  EXPECT_NE(std::string::npos, one_sided.find("%%Pages: 4\n"));
  // A booklet of one page: the outer side, and its blank back.
  EXPECT_NE(std::string::npos, print(dm, 1, colour_box).find("%%Pages: 2\n"));
}

}  // namespace
