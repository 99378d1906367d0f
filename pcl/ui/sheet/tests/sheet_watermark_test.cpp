// The watermark page as a user meets it in "Printing Preferences": a
// watermark chosen from the list shows in the preview, is kept with OK and
// printed on every page of the next job.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pclcommon/settings/settings_view.h"
#include "watermark_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "vplat/spooler.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kNameList = 1361;
constexpr int kFirstPageOnly = 1362;
constexpr int kPreview = 1451;

// The built-in stamps' colour, RGB(255, 51, 0), and what is near it.
bool IsStampColour(const std::uint8_t* bgra) { return bgra[2] > 200 && bgra[1] < 140 && bgra[0] < 100; }

int CountStampPixels(const vplat::DibPicture& picture) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4) n += IsStampColour(&picture.bits[i]);
  return n;
}

class WatermarkPageTest : public WatermarkFixture {
 protected:
  // The preview control as it shows, saved and read back.
  static vplat::DibPicture PreviewPicture(HWND page, const std::string& name) {
    vplat::DibPicture picture;
    const auto file = Picture(name);
    EXPECT_TRUE(ui::save_png(GetDlgItem(page, kPreview), file));
    EXPECT_TRUE(vplat::read_png(file, picture));
    return picture;
  }
  // Three pages, each with a frame drawn, printed with the DEVMODE: the
  // job's stream, empty when a step failed.
  Bytes PrintFramedPages(const Bytes& devmode) const {
    HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) return {};
    DOCINFOW di{sizeof(DOCINFOW), u"Watermarked", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (int page = 1; ok && page <= 3; ++page)
      ok = StartPage(dc) > 0 && Rectangle(dc, 100, 100 * page, 900, 100 * page + 400) && EndPage(dc) > 0;
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    const auto file = ok ? vplat::spool_file_of_job(static_cast<DWORD>(job)) : std::nullopt;
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(WatermarkPageTest, AWatermarkChosenInTheListShowsInThePreviewAndIsPrintedOnEveryPage) {
  int before = -1, after = -1;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        SavePicture(frame, "watermark_page_before.png");
        before = CountStampPixels(PreviewPicture(page, "watermark_preview_before.png"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), u"Draft"));
        // On every page, not the first alone.
        if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstPageOnly)));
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
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u""), u"Draft");
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkText).value_or(u""), u"DRAFT");
  EXPECT_EQ(view.Int(vorl::DDMID::WatermarkOn).value_or(-1), 0);

  const Bytes stream = PrintFramedPages(devmode);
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
