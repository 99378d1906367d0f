// The watermark page as a user meets it in "Printing Preferences": a
// watermark chosen from the list shows in the preview, is kept with OK and
// printed on every page of the next job.
#include <filesystem>
#include <string>

#include "pclcommon/settings/settings_view.h"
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

constexpr int kNameList = 1361;
constexpr int kPrintWatermark = 1362;
constexpr int kPreview = 1451;

// The built-in stamps' colour, RGB(255, 51, 0), and what is near it.
bool IsStampColour(const std::uint8_t* bgra) { return bgra[2] > 200 && bgra[1] < 140 && bgra[0] < 100; }

int CountStampPixels(const vplat::DibPicture& picture) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4) n += IsStampColour(&picture.bits[i]);
  return n;
}

class WatermarkPageTest : public SheetFixture {
 protected:
  // The preview control as it shows, saved and read back.
  static vplat::DibPicture PreviewPicture(HWND page, const std::string& name) {
    vplat::DibPicture picture;
    const auto file = Picture(name);
    EXPECT_TRUE(ui::save_png(GetDlgItem(page, kPreview), file));
    EXPECT_TRUE(vplat::read_png(file, picture));
    return picture;
  }
};

TEST_F(WatermarkPageTest, AWatermarkChosenInTheListShowsInThePreviewAndIsPrintedOnEveryPage) {
  int before = -1, after = -1;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermark")(frame);
        HWND page = current_page(frame);
        SavePicture(frame, "watermark_page_before.png");
        before = CountStampPixels(PreviewPicture(page, "watermark_preview_before.png"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), u"Draft"));
        if (!Checked(page, kPrintWatermark)) EXPECT_TRUE(ui::click(GetDlgItem(page, kPrintWatermark)));
        SavePicture(frame, "watermark_page_after.png");
        after = CountStampPixels(PreviewPicture(page, "watermark_preview_after.png"));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  // Paper alone before; the red "DRAFT" in its box after.
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 50);

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view = SettingsView::OfBlock(devmode.data(), nullptr);
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u""), u"Draft");
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkText).value_or(u""), u"DRAFT");
  EXPECT_EQ(view.Int(vorl::DDMID::WatermarkOn).value_or(0), 1);

  SIZE printable{};
  const Bytes stream = PrintThreePages(devmode, printable);
  ASSERT_FALSE(stream.empty());
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 3, out);
  ASSERT_TRUE(failure.empty()) << failure;
  for (const char* name : {"page-1.png", "page-2.png", "page-3.png"}) {
    SCOPED_TRACE(name);
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(out / name, page));
    EXPECT_GT(CountStampPixels(page), 20);
    std::filesystem::copy_file(out / name, Picture(std::string("watermark_job_") + name),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace vorlui_test
