// The pictures of the document pages as a user sees them change: "Printing
// Preferences" opened from the printers folder, a choice made, the picture
// saved before and after.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <map>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kLandscape = 3837;
constexpr int kFinishingPicture = 1186;
constexpr int kPrinterPicture = 1187;
constexpr int kModeCombo = 1079, kModeSample = 1285;

// Pixels of one colour (0x00RRGGBB).
int Count(const vplat::DibPicture& p, std::uint32_t rgb) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < p.bits.size(); i += 4) {
    const std::uint32_t c = (std::uint32_t{p.bits[i + 2]} << 16) | (std::uint32_t{p.bits[i + 1]} << 8) | p.bits[i];
    n += c == rgb;
  }
  return n;
}

int Differences(const vplat::DibPicture& a, const vplat::DibPicture& b) {
  if (a.bits.size() != b.bits.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.bits.size(); i += 4) n += a.bits[i] != b.bits[i] || a.bits[i + 1] != b.bits[i + 1];
  return n;
}

struct Rgb {
  int r = -1, g = -1, b = -1;
  bool grey() const { return r == g && g == b; }
};

Rgb At(const vplat::DibPicture& p, int x, int y) {
  const std::size_t i = 4 * (static_cast<std::size_t>(y) * p.width() + x);
  if (x >= p.width() || y >= p.height() || i + 2 >= p.bits.size()) return {};
  return {p.bits[i + 2], p.bits[i + 1], p.bits[i]};
}

class SheetPicturesTest : public SheetFixture {
 protected:
  // The picture as saved, read back.
  static vplat::DibPicture Saved(HWND window, const std::string& name) {
    SavePicture(window, name);
    vplat::DibPicture picture;
    std::string error;
    EXPECT_TRUE(vplat::read_png(Picture(name), picture, &error)) << error;
    return picture;
  }
};

TEST_F(SheetPicturesTest, TheFinishingPictureFollowsTheOrientationTheUserChooses) {
  vplat::DibPicture portrait, landscape, page_after;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        portrait = Saved(GetDlgItem(page, kFinishingPicture), "finishing_portrait.png");
        EXPECT_TRUE(ui::click(GetDlgItem(page, kLandscape)));
        ui::pump();
        landscape = Saved(GetDlgItem(page, kFinishingPicture), "finishing_landscape.png");
        page_after = Saved(frame, "preferences_basic_pictures.png");
        // The output-size summary sums up the paper (the printer's, in a
        // letter-paper country) and its scale.
        char16_t summary[140] = {};
        GetDlgItemTextW(page, 3838, summary, 140);
        EXPECT_EQ(std::u16string(summary), u"Letter 100%");
      },
      [&](HWND frame) {
        // The second page shows the same picture of the settings.
        choose_tab(u"Paper Source")(frame);
        const vplat::DibPicture second = Saved(GetDlgItem(current_page(frame), kFinishingPicture),
                                               "finishing_paper_source.png");
        EXPECT_EQ(Differences(second, landscape), 0);
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 3u);
  ASSERT_GT(portrait.width(), 100);
  // The choice changed the picture, and magenta reached no pixel of it.
  EXPECT_GT(Differences(portrait, landscape), 200);
  for (const vplat::DibPicture* p : {&portrait, &landscape, &page_after}) {
    EXPECT_EQ(Count(*p, 0xFF00FF), 0);
  }
  // Both show the white sheet with its page.
  EXPECT_GT(Count(portrait, 0xFFFFFF), 800);
  EXPECT_GT(Count(landscape, 0xFFFFFF), 800);
}

TEST_F(SheetPicturesTest, ThePrinterPictureDrawsTheModelsInstalledOptions) {
  vplat::DibPicture printer;
  SheetSteps steps({
      [&](HWND frame) { printer = Saved(GetDlgItem(current_page(frame), kPrinterPicture), "printer_options.png"); },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  ASSERT_GT(printer.width(), 0);
  EXPECT_EQ(Count(printer, 0xFF00FF), 0);
}


// A tool of the preview's tooltip: its rectangle and text.
struct Tip {
  RECT rect;
  std::u16string text;
};
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SheetPicturesTest, ThePreviewsTipsNameThePaperInEachInstalledTrayAndNothingOverTheOthers) {
  // The tips' delays run on the machine clock, fixed so that the test moves it.
  vplat::ScopedClock clock{SYSTEMTIME{2026, 12, 2, 15, 9, 0, 0, 0}, 1000};
  std::map<UINT_PTR, Tip> tips;
  POINT origin{};
  std::u16string shown;
  UINT_PTR favourites = 0;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        favourites = reinterpret_cast<UINT_PTR>(GetDlgItem(page, 1013));
        RECT r{};
        GetWindowRect(GetDlgItem(page, kPrinterPicture), &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        origin = {r.left, r.top};
        HWND tooltip = ui::find(nullptr, ui::Match{std::nullopt, u"tooltips_class32", std::nullopt});
        ASSERT_NE(tooltip, nullptr);
        const auto count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
          char16_t text[80] = {};
          TOOLINFOW info{};
          info.cbSize = sizeof info;
          info.lpszText = text;
          ASSERT_TRUE(SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&info)));
          if (info.hwnd == page) tips[info.uId] = {info.rect, text};
        }
        // Pointing at the first cassette shows its tip.
        ui::move_mouse(page, POINT{origin.x + 60, origin.y + 34});
        ui::advance_time(1000);
        char16_t text[80] = {};
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.lpszText = text;
        if (SendMessageW(tooltip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&info))) shown = text;
        SavePicture(tooltip, "preview_tip.png");
        SavePicture(frame, "preview_printer.png");
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  const auto at = [&](int l, int t, int r, int b) { return RECT{origin.x + l, origin.y + t, origin.x + r, origin.y + b}; };
  // The model's paper sources, each a tool: installed ones over their place
  // in the printer picture with the paper and direction loaded; the others
  // with an empty rectangle.
  struct Expected {
    UINT_PTR source;
    RECT rect;
    std::u16string text;
  } expected[] = {
      {1, at(36, 29, 88, 39), u"A4 Long Edge First"},
      {3, at(36, 41, 88, 51), u"A3 Short Edge First"},
      {2, RECT{}, u""},    // cassette 3, not installed
      {257, RECT{}, u""},  // cassette 4, not installed
      {11, RECT{}, u""},   // the large capacity feeder, not installed
      {4, at(94, 22, 112, 27), u"MP Tray"},  // the manual feed's entry of the input trays
  };
  // The output-size summary is a tool of the page too, its tip the summary.
  ASSERT_TRUE(tips.count(3838));
  EXPECT_EQ(tips[3838].text, u"Letter 100%");
  tips.erase(3838);
  // So are the summary icons of the finishing picture.
  for (UINT_PTR icon = 7000; icon < 7006; ++icon) EXPECT_EQ(tips.erase(icon), 1u) << icon;
  // And the favourites' box, its tip the chosen favourite's comment.
  ASSERT_TRUE(tips.count(favourites));
  EXPECT_EQ(tips[favourites].text, u"The printer's own settings");
  tips.erase(favourites);
  EXPECT_EQ(tips.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.source);
    ASSERT_TRUE(tips.count(e.source));
    EXPECT_TRUE(tips[e.source].rect == e.rect) << tips[e.source].rect.left << "," << tips[e.source].rect.top << " "
                                               << tips[e.source].rect.right << "," << tips[e.source].rect.bottom;
    EXPECT_EQ(tips[e.source].text, e.text);
  }
  EXPECT_EQ(shown, u"A4 Long Edge First");
}


// The columns of a picture that hold white pixels: their leftmost and rightmost.
std::pair<int, int> WhiteColumns(const vplat::DibPicture& p) {
  int left = p.width(), right = -1;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const std::uint8_t* px = &p.bits[(static_cast<std::size_t>(y) * p.width() + x) * 4];
      if (px[0] == 255 && px[1] == 255 && px[2] == 255) left = std::min(left, x), right = std::max(right, x);
    }
  return {left, right};
}

TEST_F(SheetPicturesTest, ARightToLeftSheetMirrorsTheFinishingPicture) {
  vplat::DibPicture ltr, rtl;
  auto capture = [&](vplat::DibPicture& out, const std::string& name) {
    SheetSteps steps({
        [&](HWND frame) { out = Saved(GetDlgItem(current_page(frame), kFinishingPicture), name); },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  };
  capture(ltr, "finishing_left_to_right.png");
  ASSERT_TRUE(SetProcessDefaultLayout(LAYOUT_RTL));
  capture(rtl, "finishing_right_to_left.png");
  ASSERT_TRUE(SetProcessDefaultLayout(0));
  ASSERT_EQ(ltr.width(), rtl.width());
  // Every layer is mirrored inside the picture: the sheet at the right and
  // the icons at the left turn into the sheet at the left and the icons at
  // the right, each as far from its edge.
  const auto [l1, r1] = WhiteColumns(ltr);
  const auto [l2, r2] = WhiteColumns(rtl);
  const int w = ltr.width();
  EXPECT_GT(r1, w / 2);
  EXPECT_LT(l2, w / 2);
  EXPECT_NEAR(l2, w - 1 - r1, 3);
  EXPECT_NEAR(r2, w - 1 - l1, 3);
  EXPECT_EQ(Count(rtl, 0xFF00FF), 0);
}

// The colour page's colour-mode sample: colour shows every bar in colour,
// automatic colour half of each bar in grey.
TEST_F(SheetPicturesTest, TheSampleFollowsTheColourModeTheUserChooses) {
  vplat::DibPicture colour, automatic;
  SheetSteps steps({
      choose_tab(u"Color"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        UpdateWindow(page);
        colour = Saved(GetDlgItem(page, kModeSample), "colour_mode_sample_color.png");
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kModeCombo), u"Auto Color"));
        UpdateWindow(page);
        automatic = Saved(GetDlgItem(page, kModeSample), "colour_mode_sample_auto.png");
        SavePicture(frame, "colour_page_mode_sample.png");
      },
      click_button(u"Cancel"),
  });
  vplat::open_printing_preferences(nullptr, printer_);
  EXPECT_EQ(steps.done(), 3u);
  // The red, green and blue bars at rows 10, 20 and 30; the left half at
  // column 12, the right half at column 50.
  for (const int y : {10, 20, 30}) {
    SCOPED_TRACE(y);
    EXPECT_FALSE(At(colour, 12, y).grey());
    EXPECT_FALSE(At(colour, 50, y).grey());
    EXPECT_FALSE(At(automatic, 12, y).grey());
    EXPECT_TRUE(At(automatic, 50, y).grey());
  }
  EXPECT_EQ(At(colour, 12, 10).r, 200);
}

}  // namespace
}  // namespace vorlui_test
