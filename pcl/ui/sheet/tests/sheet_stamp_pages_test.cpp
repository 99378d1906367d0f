// The driver's built-in stamps as a user prints them: chosen on the
// watermark page of "Printing Preferences" with a paper and a number of
// pages per sheet, printed on pages framed at their printable area and
// rendered by the real interpreter. The whole stamp lands inside each
// page's frame: none is cut by the edge of the page it is printed on.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPaperSize = 1006, kPagesPerSheet = 1351;
constexpr int kStampList = 1361, kFirstPageOnly = 1362;

struct Area {
  int left = 0, top = 0, right = -1, bottom = -1;  // right and bottom past the last pixel
  bool empty() const { return right < 0; }
};

// The box around the pixels of a part of a picture that `wanted` picks.
template <typename Wanted>
Area BoxOf(const vplat::DibPicture& p, const Area& part, Wanted wanted) {
  Area box{part.right, part.bottom, -1, -1};
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x) {
      const std::uint8_t* px = &p.bits[(static_cast<std::size_t>(y) * p.width() + x) * 4];
      if (!wanted(px[2], px[1], px[0])) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

bool Frame(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }
// The stamp's coloured pixels (the frame and the paper are black, white
// and the greys between): its text in orange red, its lightened frame's
// screen of dots.
bool Stamp(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 8; }

std::string Describe(const Area& a) {
  return "(" + std::to_string(a.left) + "," + std::to_string(a.top) + ")-(" + std::to_string(a.right) + "," +
         std::to_string(a.bottom) + ")";
}

class StampPagesTest : public SheetFixture {
 protected:
  // The printer's settings with the paper, the pages per sheet and the
  // stamp chosen on the sheet, on every page: the sheet's answer.
  Bytes Chosen(HANDLE printer, const char16_t* paper, const char16_t* pages, const char16_t* stamp) const {
    Bytes devmode = DriverDevmode(printer);
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), paper));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), pages));
          choose_tab(u"Watermarks")(frame);
          page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kStampList), stamp));
          if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstPageOnly)));
          std::string picture = "stamp_sheet_" + vplat::to_utf8(stamp) + "_" + vplat::to_utf8(paper) + ".png";
          std::replace(picture.begin(), picture.end(), ' ', '_');
          SavePicture(frame, picture);
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    return devmode;
  }

  // Pages, each framed with a thick black line at its printable area,
  // printed with the DEVMODE: the job's stream.
  Bytes FramedPages(const Bytes& devmode, int pages) const {
    return PrintPages(devmode, u"Stamped", pages, [](HDC dc) {
      const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
      HPEN pen = CreatePen(PS_SOLID, 24, RGB(0, 0, 0));
      HGDIOBJ old_pen = SelectObject(dc, pen);
      HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      const bool drawn = old_pen && old_brush && Rectangle(dc, 12, 12, w - 12, h - 12);
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      DeleteObject(pen);
      return drawn;
    });
  }
};

TEST_F(StampPagesTest, EachBuiltinStampLandsWholeOnEveryPageItIsPrintedOn) {
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  struct Case {
    const char16_t* paper;
    int pages;
    const char16_t* stamp;
  };
  std::vector<Case> cases;
  // The circled stamp on each paper, one and two pages a sheet; the longest
  // turned one on the smallest of those pages, two to an A5 sheet. (The
  // boxed stamps stand at an edge of the page, where no picture tells a
  // whole stamp from a cut one; the layout of every stamp is checked on
  // every paper with the overlay's own geometry.)
  for (const char16_t* paper : {u"A4", u"Letter", u"A5"})
    for (const int pages : {1, 2}) cases.push_back({paper, pages, u"Confidential"});
  cases.push_back({u"A5", 2, u"Do Not Copy"});
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  for (const Case& c : cases) {
    const std::string name = vplat::to_utf8(c.stamp) + " " + vplat::to_utf8(c.paper) + " " + std::to_string(c.pages) + "-up";
    SCOPED_TRACE(name);
    const Bytes devmode = Chosen(printer, c.paper, c.pages == 1 ? u"1" : u"2", c.stamp);
    const Bytes stream = FramedPages(devmode, c.pages);
    ASSERT_FALSE(stream.empty());
    std::filesystem::path out;
    const std::string failure = Render(stream, 50, 1, out);
    ASSERT_TRUE(failure.empty()) << failure;
    vplat::DibPicture sheet;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", sheet));
    std::string picture = "stamp_" + name + ".png";
    std::replace(picture.begin(), picture.end(), ' ', '_');
    std::filesystem::copy_file(out / "page-1.png", Picture(picture), std::filesystem::copy_options::overwrite_existing);
    // One page, or two pages side by side along the sheet's long side.
    const int w = sheet.width(), h = sheet.height();
    std::vector<Area> parts;
    if (c.pages == 1)
      parts = {{0, 0, w, h}};
    else if (w > h)
      parts = {{0, 0, w / 2, h}, {w / 2, 0, w, h}};
    else
      parts = {{0, 0, w, h / 2}, {0, h / 2, w, h}};
    for (const Area& part : parts) {
      const Area frame = BoxOf(sheet, part, Frame);
      const Area stamp = BoxOf(sheet, part, Stamp);
      SCOPED_TRACE("page " + Describe(frame) + ", stamp " + Describe(stamp));
      ASSERT_FALSE(frame.empty());
      ASSERT_FALSE(stamp.empty());
      // Inside the frame's line, clear of it: a stamp cut at the page's edge
      // would run into it.
      EXPECT_GT(stamp.left, frame.left + 1);
      EXPECT_GT(stamp.top, frame.top + 1);
      EXPECT_LT(stamp.right, frame.right - 1);
      EXPECT_LT(stamp.bottom, frame.bottom - 1);
      // A circle cut at a side would be narrower than it is high.
      if (std::u16string_view(c.stamp) == u"Confidential")
        EXPECT_NEAR(stamp.right - stamp.left, stamp.bottom - stamp.top, 2);
    }
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vorlui_test
