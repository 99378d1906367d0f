// The colour page's colour-mode sample as a user sees it change: colour
// shows every bar in colour, automatic colour half of each bar in grey.
#include <string>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kColourMode = 1079, kSample = 1285;

struct Rgb {
  int r = -1, g = -1, b = -1;
  bool grey() const { return r == g && g == b; }
};

Rgb At(const vplat::DibPicture& p, int x, int y) {
  const std::size_t i = 4 * (static_cast<std::size_t>(y) * p.width() + x);
  if (x >= p.width() || y >= p.height() || i + 2 >= p.bits.size()) return {};
  return {p.bits[i + 2], p.bits[i + 1], p.bits[i]};
}

class ColourModeSampleTest : public SheetFixture {
 protected:
  static vplat::DibPicture Saved(HWND window, const std::string& name) {
    SavePicture(window, name);
    vplat::DibPicture picture;
    std::string error;
    EXPECT_TRUE(vplat::read_png(Picture(name), picture, &error)) << error;
    return picture;
  }
};

TEST_F(ColourModeSampleTest, TheSampleFollowsTheColourModeTheUserChooses) {
  vplat::DibPicture colour, automatic;
  SheetSteps steps({
      choose_tab(u"Color"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        UpdateWindow(page);
        colour = Saved(GetDlgItem(page, kSample), "colour_mode_sample_color.png");
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kColourMode), u"Auto Color"));
        UpdateWindow(page);
        automatic = Saved(GetDlgItem(page, kSample), "colour_mode_sample_auto.png");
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
