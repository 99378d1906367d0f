// The finishing picture of the first document page as a user changes what
// it shows: after each choice the picture differs from the one before and
// is the picture a new sheet draws for the same settings, for every kind of
// layer the sample printer can show (the pages of a sheet, their frames,
// duplex, orientation, collation, a watermark's mark, posters and
// booklets).
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "vplat/machine.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kFinishingPicture = 1186;
constexpr int kPagesPerSheet = 1351, kDuplex = 1012, kColourMode = 1615, kLandscape = 3837;
constexpr int kCollate = 1031;
constexpr int kLayoutButton = 1352, kLayoutDialog = 529, kPoster = 1514, kBooklet = 1515, kDialogOk = 1092;
constexpr int kWatermarkList = 1361;

// Pixels that differ between two pictures of one size; -1 for two sizes.
int Differences(const vplat::DibPicture& a, const vplat::DibPicture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.bits.size(); i += 4)
    n += a.bits[i] != b.bits[i] || a.bits[i + 1] != b.bits[i + 1] || a.bits[i + 2] != b.bits[i + 2];
  return n;
}

class IllustrationTest : public SheetFixture {
 protected:
  vplat::DibPicture Finishing(HWND page, const std::string& name) const {
    HWND picture = GetDlgItem(page, kFinishingPicture);
    UpdateWindow(picture);
    SavePicture(picture, name);
    vplat::DibPicture out;
    std::string error;
    EXPECT_TRUE(vplat::read_png(Picture(name), out, &error)) << error;
    return out;
  }
};

// A choice a user makes from the first page's frame; it ends on the first page.
struct Choice {
  const char* name;
  std::function<void(HWND frame)> make;
};

void Choose(HWND frame, int id, const char16_t* item) {
  EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), id), item)) << id;
}

// The layout dialog opened from the first page, a layout chosen and kept.
void InLayoutDialog(HWND frame, int layout) {
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, layout)));
    return ui::click(GetDlgItem(dialog, kDialogOk));
  });
  EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kLayoutButton)));
}

TEST_F(IllustrationTest, ThePictureFollowsEachChoiceAsANewSheetDrawsIt) {
  const Choice choices[] = {
      {"two pages per sheet", [](HWND f) { Choose(f, kPagesPerSheet, u"2"); }},
      {"four pages per sheet", [](HWND f) { Choose(f, kPagesPerSheet, u"4"); }},
      {"long-edge duplex", [](HWND f) { Choose(f, kDuplex, u"Long Edge"); }},
      {"short-edge duplex", [](HWND f) { Choose(f, kDuplex, u"Short Edge"); }},
      {"two pages per sheet on both sides",
       [](HWND f) {
         Choose(f, kPagesPerSheet, u"2");
         Choose(f, kDuplex, u"Long Edge");
       }},
      {"landscape", [](HWND f) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(f), kLandscape))); }},
      {"grayscale", [](HWND f) { Choose(f, kColourMode, u"Grayscale"); }},
      {"four pages per sheet in grayscale",
       [](HWND f) {
         Choose(f, kPagesPerSheet, u"4");
         Choose(f, kColourMode, u"Grayscale");
       }},
      {"uncollated",
       [](HWND f) {
         choose_tab(u"Paper Source")(f);
         EXPECT_TRUE(ui::click(GetDlgItem(current_page(f), kCollate)));
         choose_tab(u"Basic")(f);
       }},
      {"a watermark",
       [](HWND f) {
         choose_tab(u"Watermarks")(f);
         EXPECT_TRUE(ui::choose(GetDlgItem(current_page(f), kWatermarkList), u"Confidential"));
         choose_tab(u"Basic")(f);
       }},
      {"a poster", [](HWND f) { InLayoutDialog(f, kPoster); }},
      {"a booklet", [](HWND f) { InLayoutDialog(f, kBooklet); }},
  };
  // Each choice starts from the printer's own settings, as an application
  // that asked for them opens the sheet with them.
  const Bytes printers = DriverDevmode();
  ASSERT_FALSE(printers.empty());
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  int picture = 0;
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    const std::string stem = "illustration_" + std::to_string(++picture);
    vplat::DibPicture before, after, fresh;
    Bytes devmode = printers;
    SheetSteps change({
        [&](HWND frame) {
          before = Finishing(current_page(frame), stem + "_before.png");
          c.make(frame);
          ui::pump();
          after = Finishing(current_page(frame), stem + "_after.png");
        },
        click_button(u"OK"),
    });
    ASSERT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    SheetSteps again({
        [&](HWND frame) { fresh = Finishing(current_page(frame), stem + "_new_sheet.png"); },
        click_button(u"Cancel"),
    });
    ApplicationSheet(printer, nullptr, devmode);
    ASSERT_GT(before.width(), 0);
    EXPECT_GT(Differences(before, after), 0);
    EXPECT_EQ(Differences(after, fresh), 0);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vorlui_test
