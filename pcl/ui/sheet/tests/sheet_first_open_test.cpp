// A printer just installed, its preferences opened by an application and
// from the printers folder and left untouched: the favourites box shows the
// "Standard" favourite as it is, without the mark of a change, as the
// printer's settings are the model's own; the first change brings the mark.
#include <algorithm>
#include <functional>
#include <string>

#include "controls/sheet_state.h"
#include "pages/favourites/favourites.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kFavourites = 1013, kPaperSize = 1006;

// The rightmost column of dark pixels left of the box's button: where the
// text the box shows ends.
int TextEnd(const vplat::DibPicture& p) {
  const int button = GetSystemMetrics(SM_CXVSCROLL) + 4;
  int end = -1;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width() - button; ++x) {
      const std::uint8_t* px = &p.bits[(static_cast<std::size_t>(y) * p.width() + x) * 4];
      if (px[0] < 80 && px[1] < 80 && px[2] < 80) end = std::max(end, x);
    }
  return end;
}

class FirstOpenTest : public SheetFixture {
 protected:
  vplat::DibPicture Saved(HWND window, const std::string& name) const {
    UpdateWindow(window);
    SavePicture(window, name);
    vplat::DibPicture out;
    EXPECT_TRUE(vplat::read_png(Picture(name), out));
    return out;
  }
};

TEST_F(FirstOpenTest, AnUntouchedSheetShowsStandardAndTheFirstChangeMarksIt) {
  struct Way {
    const char* name;
    std::function<LONG()> open;
  };
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const Way ways[] = {
      {"application", [&] {
         Bytes devmode = DriverDevmode(printer);
         return devmode.empty() ? -1 : ApplicationSheet(printer, nullptr, devmode);
       }},
      {"printers_folder", [&] { return vplat::open_printing_preferences(nullptr, printer_); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string stem = std::string("first_open_") + way.name;
    bool untouched_changed = true, changed_after = false;
    std::u16string shown;
    vplat::DibPicture untouched, after;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          HWND box = GetDlgItem(page, kFavourites);
          shown = window_text(box);
          untouched_changed = vorlui::GetFavouritesInfo(page)->modified;
          untouched = Saved(box, stem + "_untouched.png");
          SavePicture(frame, stem + "_sheet.png");
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"A5"));
          ui::pump();
          changed_after = vorlui::GetFavouritesInfo(page)->modified;
          after = Saved(box, stem + "_changed.png");
        },
        click_button(u"Cancel"),
    });
    way.open();
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(shown, u"Standard");
    EXPECT_FALSE(untouched_changed);
    EXPECT_TRUE(changed_after);
    // The mark stands before the name: the text reaches further.
    EXPECT_GT(TextEnd(after), TextEnd(untouched) + 20);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vorlui_test
