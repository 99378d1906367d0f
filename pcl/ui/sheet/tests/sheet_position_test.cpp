// The position page of the paper sheet as a user meets it in "Printing
// Preferences": a page shrunk on the first document page stands where the
// position page puts it, and the shift moves it by the lengths typed there,
// in the next job's rendered page.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kManualZoom = 1184, kZoom = 1010, kPaperSettings = 1354;
constexpr int kPosition = 1648;
constexpr int kShiftOff = 2787, kShiftOn = 2786;
constexpr int kAcross = 2774, kVertical = 2778, kAcrossRange = 2773, kAcrossUnit = 2776;
// Shown only while the shift is on.
constexpr int kShiftControls[] = {2781, 2782, 2785, 2784, 2771, 2772};

void TypeAndLeave(HWND page, int box, const char16_t* text) {
  SetFocus(GetDlgItem(page, box));
  SendDlgItemMessageW(page, box, EM_SETSEL, 0, -1);
  ui::type(GetDlgItem(page, box), text);
  SetFocus(GetDlgItem(page, kPosition));
}

std::vector<bool> ShiftControlsShown(HWND page) {
  std::vector<bool> shown;
  for (int id : kShiftControls) shown.push_back(IsWindowVisible(GetDlgItem(page, id)) != FALSE);
  return shown;
}

class PositionPageTest : public SheetFixture {
 protected:
  // Opens "Printing Preferences", shrinks the page to half on the first
  // page and opens the paper sheet, runs `on_page` on its first page and
  // leaves both sheets with OK; the steps done.
  std::size_t RunPositionPage(const std::function<void(HWND page)>& on_page) {
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          if (!Checked(page, kManualZoom)) EXPECT_TRUE(ui::click(GetDlgItem(page, kManualZoom)));
          TypeAndLeave(page, kZoom, u"50");
          EXPECT_TRUE(ui::click(GetDlgItem(page, kPaperSettings)));
        },
        [&](HWND frame) {
          // The paper sheet opens on the binding page.
          EXPECT_TRUE(ui::choose(GetDlgItem(frame, IDC_PROPSHEET_TAB), u"Position"));
          on_page(current_page(frame));
        },
        click_button(u"OK"),
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    return steps.done();
  }
};

TEST_F(PositionPageTest, APageShrunkToHalfStandsWhereThePositionPageSaysAndMovesByTheShift) {
  const Bytes whole = PrintFrame(DriverDevmode());
  ASSERT_FALSE(whole.empty());

  // Half size at the default position: the top left corner stays.
  ASSERT_EQ(RunPositionPage([](HWND) {}), 4u);
  const Bytes half = PrintFrame(StoredDevmode());

  std::vector<bool> shown_off, shown_on;
  std::u16string range, unit;
  const std::size_t done = RunPositionPage([&](HWND page) {
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kPosition), u"Bottom Right"));
    EXPECT_TRUE(Checked(page, kShiftOff));
    shown_off = ShiftControlsShown(page);
    EXPECT_TRUE(ui::click(GetDlgItem(page, kShiftOn)));
    shown_on = ShiftControlsShown(page);
    TypeAndLeave(page, kAcross, u"-20.0");
    TypeAndLeave(page, kVertical, u"10.0");
    range = window_text(GetDlgItem(page, kAcrossRange));
    unit = window_text(GetDlgItem(page, kAcrossUnit));
    SavePicture(GetParent(page), "position_page.png");
  });
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(shown_off, std::vector<bool>(6, false));
  EXPECT_EQ(shown_on, std::vector<bool>(6, true));
  EXPECT_EQ(unit, u"mm");
  EXPECT_EQ(range, u"&Horizontal\n-50.0 - 50.0 mm:");
  const Bytes moved_job = PrintFrame(StoredDevmode());
  for (const Bytes* job : {&whole, &half, &moved_job}) {
    const auto decoded = vtest::xl::DecodeJob(*job);
    EXPECT_TRUE(decoded.ok) << decoded.error;
  }

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const Box full = RenderedFrame(whole, "position_whole_job_page-1.png");
  const Box top_left = RenderedFrame(half, "position_top_left_job_page-1.png");
  const Box moved = RenderedFrame(moved_job, "position_bottom_right_shifted_job_page-1.png");
  SCOPED_TRACE(testing::Message() << "whole " << full.left << "," << full.top << "-" << full.right << ","
                                  << full.bottom << "; top left " << top_left.left << "," << top_left.top << "-"
                                  << top_left.right << "," << top_left.bottom << "; moved " << moved.left << ","
                                  << moved.top << "-" << moved.right << "," << moved.bottom);
  // At 50 dots per inch half the page is half the frame, at the top left
  // by default. Bottom right puts its corner on the whole frame's; the
  // shift of -20 mm across and 10 mm up moves it 39.4 dots to the left and
  // 19.7 dots up.
  const int width = full.right - full.left, height = full.bottom - full.top;
  EXPECT_NEAR(top_left.right - top_left.left, width / 2, 2);
  EXPECT_NEAR(top_left.bottom - top_left.top, height / 2, 2);
  EXPECT_NEAR(top_left.left, full.left, 1);
  EXPECT_NEAR(top_left.top, full.top, 1);
  EXPECT_NEAR(moved.right - moved.left, width / 2, 2);
  EXPECT_NEAR(moved.bottom - moved.top, height / 2, 2);
  EXPECT_NEAR(moved.right, full.right - 39, 1);
  EXPECT_NEAR(moved.bottom, full.bottom - 20, 1);
}

}  // namespace
}  // namespace vorlui_test
