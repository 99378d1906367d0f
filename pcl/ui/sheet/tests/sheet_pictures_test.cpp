// The pictures of the document pages as a user sees them change: "Printing
// Preferences" opened from the printers folder, a choice made, the picture
// saved before and after.
#include <cstddef>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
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

}  // namespace
}  // namespace vorlui_test
