// The binding page of the paper sheet as a user meets it in an application's
// document sheet: the sheet opens on it, its two pictures mark the bound
// edge the user chooses, and the room typed there reaches the next job's
// rendered page, moving or shrinking the printed area; Cancel keeps the
// settings as they were.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::tab_titles;

constexpr int kPaperSettings = 1354;
constexpr int kBindingTemplate = 2590;
constexpr int kEdge = 1006, kShrink = 1201, kFront = 1204, kBack = 1010;
constexpr int kFrontRange = 1202, kBackRange = 1203, kFrontUnit = 1208, kBackUnit = 1209;
constexpr int kPortraitSheet = 1199, kLandscapeSheet = 1205;
constexpr int kMetric = 1757, kUs = 1758;

void TypeAndLeave(HWND page, int box, const char16_t* text) {
  SetFocus(GetDlgItem(page, box));
  SendDlgItemMessageW(page, box, EM_SETSEL, 0, -1);
  ui::type(GetDlgItem(page, box), text);
  SetFocus(GetDlgItem(page, kEdge));
}

// The edge of the picture's sheet that its blue band marks: 'L', 'R', 'T'
// or 'B'; 'N' for a sheet without a band, '?' for no sheet or a band that
// lies along no edge. The sheet is the box of the dark frame.
char MarkedEdge(HWND picture) {
  HBITMAP shot = ui::snapshot(picture);
  if (!shot) return '?';
  BITMAP info{};
  GetObjectW(shot, sizeof(info), &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  Box sheet{info.bmWidth, info.bmHeight, 0, 0}, band = sheet;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      Box* box = nullptr;
      if (r < 40 && g < 40 && b < 40) box = &sheet;                // the frame
      if (r < 40 && g > 40 && g < 100 && b > 160) box = &band;      // the band
      if (!box) continue;
      *box = {std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1),
              std::max(box->bottom, y + 1)};
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  if (sheet.right <= sheet.left) return '?';
  if (band.right <= band.left) return 'N';
  const int width = sheet.right - sheet.left, height = sheet.bottom - sheet.top;
  const bool across = band.right - band.left >= width - 2, down = band.bottom - band.top >= height - 2;
  if (down && band.left <= sheet.left + 1) return 'L';
  if (down && band.right >= sheet.right - 1) return 'R';
  if (across && band.top <= sheet.top + 1) return 'T';
  if (across && band.bottom >= sheet.bottom - 1) return 'B';
  return '?';
}

// Both pictures' marked edges, portrait first.
std::string MarkedEdges(HWND page) {
  return {MarkedEdge(GetDlgItem(page, kPortraitSheet)), MarkedEdge(GetDlgItem(page, kLandscapeSheet))};
}

class BindingPageTest : public SheetFixture {
 protected:
  // The application's document sheet on `devmode` (DocumentPropertiesW):
  // the first page's paper button, `on_page` on the paper sheet's first
  // page, which the sheet is left with `leave_with`, and the document sheet
  // with OK. The sheet's answer; `done` the steps taken.
  LONG RunBindingPage(Bytes& devmode, const char16_t* leave_with, const std::function<void(HWND frame)>& on_page,
                      std::size_t& done) {
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    EXPECT_NE(printer, nullptr);
    if (!printer) return -1;
    SheetSteps steps({
        [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kPaperSettings))); },
        on_page,
        click_button(leave_with),
        click_button(u"OK"),
    });
    const LONG answer = ApplicationSheet(printer, nullptr, devmode);
    ClosePrinter(printer);
    done = steps.done();
    return answer;
  }
};

// The paper sheet opens on the binding page, before the position and the
// margins; both its pictures follow the chosen edge, the landscape sheet
// marking the edge of the page that lies on the sheet's edge.
TEST_F(BindingPageTest, ThePaperSheetOpensOnTheBindingPageWhosePicturesFollowTheEdge) {
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  int first_template = 0;
  std::vector<std::u16string> tabs;
  struct Shown {
    const char16_t* edge;
    std::string marked;
  };
  std::vector<Shown> shown;
  std::string at_open;
  std::u16string front_range, back_range, front_unit, back_unit, inch_unit, inch_front;
  std::size_t done = 0;
  const LONG answer = RunBindingPage(devmode, u"OK", [&](HWND frame) {
    HWND page = current_page(frame);
    first_template = ui::dialog_template_id(page);
    tabs = tab_titles(frame);
    at_open = MarkedEdges(page);
    SavePicture(frame, "binding_page_none.png");
    for (const char16_t* edge : {u"Left", u"Right", u"Top", u"Bottom", u"Top (Landscape)", u"Left (Landscape)"}) {
      EXPECT_TRUE(ui::choose(GetDlgItem(page, kEdge), edge));
      shown.push_back({edge, MarkedEdges(page)});
    }
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kEdge), u"Left"));
    TypeAndLeave(page, kFront, u"12");
    front_range = window_text(GetDlgItem(page, kFrontRange));
    back_range = window_text(GetDlgItem(page, kBackRange));
    front_unit = window_text(GetDlgItem(page, kFrontUnit));
    back_unit = window_text(GetDlgItem(page, kBackUnit));
    SavePicture(frame, "binding_page_left.png");
    // Inches show the same length in tenths of an inch.
    EXPECT_TRUE(ui::click(GetDlgItem(page, kUs)));
    inch_unit = window_text(GetDlgItem(page, kFrontUnit));
    inch_front = window_text(GetDlgItem(page, kFront));
    EXPECT_TRUE(ui::click(GetDlgItem(page, kMetric)));
  }, done);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(first_template, kBindingTemplate);
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Binding", u"Position", u"Paper Margins"}));
  EXPECT_EQ(at_open, "NN");
  // A landscape page lies with its top on the sheet's left edge.
  const std::vector<std::pair<std::u16string, std::string>> expected = {
      {u"Left", "LT"}, {u"Right", "RB"}, {u"Top", "TR"}, {u"Bottom", "BL"},
      {u"Top (Landscape)", "LT"}, {u"Left (Landscape)", "BL"}};
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(vplat::to_utf8(expected[i].first));
    EXPECT_EQ(shown[i].edge, expected[i].first);
    EXPECT_EQ(shown[i].marked, expected[i].second);
  }
  EXPECT_EQ(front_range, u"&Front Side\n0 - 30 mm:");
  EXPECT_EQ(back_range, u"&Back Side\n0 - 30 mm:");
  EXPECT_EQ(front_unit, u"mm");
  EXPECT_EQ(back_unit, u"mm");
  EXPECT_EQ(inch_unit, u"in");
  EXPECT_EQ(inch_front, u"0.5");
}

// The room typed for the left edge moves the printed area away from it, or
// with the shrink box on, moves only its left side; the next job's page
// shows it. Cancel leaves the DEVMODE as the application gave it.
TEST_F(BindingPageTest, TheRoomAtTheBoundEdgeReachesThePrintedPageAndCancelKeepsTheSettings) {
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const Bytes original = DriverDevmode();
  ASSERT_FALSE(original.empty());
  const Box full = RenderedFrame(PrintFrame(original), "binding_none_job_page-1.png");

  const auto choose_left_and_room = [](bool shrink) {
    return [shrink](HWND frame) {
      HWND page = current_page(frame);
      EXPECT_TRUE(ui::choose(GetDlgItem(page, kEdge), u"Left"));
      TypeAndLeave(page, kFront, u"20");
      TypeAndLeave(page, kBack, u"5");
      if (shrink != Checked(page, kShrink)) EXPECT_TRUE(ui::click(GetDlgItem(page, kShrink)));
    };
  };

  {
    // What the document sheet answers when the paper sheet is left alone,
    // and when its changes are cancelled: the same, and printed as before.
    Bytes untouched = original, cancelled = original;
    std::size_t done = 0;
    EXPECT_EQ(RunBindingPage(untouched, u"Cancel", [](HWND) {}, done), IDOK);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(RunBindingPage(cancelled, u"Cancel", choose_left_and_room(true), done), IDOK);
    EXPECT_EQ(done, 4u);
    // Each opening of the sheet names a new temporary file for its
    // settings (the text at bytes 930-1187); every other byte is kept.
    ASSERT_EQ(cancelled.size(), untouched.size());
    constexpr std::size_t kSnapshotPath = 930, kSnapshotPathEnd = 1188;
    for (std::size_t i = 0; i < cancelled.size(); ++i)
      if (i < kSnapshotPath || i >= kSnapshotPathEnd) EXPECT_EQ(cancelled[i], untouched[i]) << "byte " << i;
    const Box kept = RenderedFrame(PrintFrame(cancelled), "binding_cancelled_job_page-1.png");
    EXPECT_EQ(kept.left, full.left);
    EXPECT_EQ(kept.right, full.right);
  }

  struct Case {
    bool shrink;
    const char* picture;
  } cases[] = {{false, "binding_left_moved_job_page-1.png"}, {true, "binding_left_shrunk_job_page-1.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shrink ? "shrink" : "move");
    Bytes devmode = original;
    std::size_t done = 0;
    EXPECT_EQ(RunBindingPage(devmode, u"OK", choose_left_and_room(c.shrink), done), IDOK);
    EXPECT_EQ(done, 4u);
    EXPECT_NE(devmode, original);
    const Box bound = RenderedFrame(PrintFrame(devmode), c.picture);
    SCOPED_TRACE(testing::Message() << "whole " << full.left << "," << full.top << "-" << full.right << ","
                                    << full.bottom << "; bound " << bound.left << "," << bound.top << "-"
                                    << bound.right << "," << bound.bottom);
    // 20 mm at 50 dots per inch is 39.4 dots from the sheet's left edge.
    EXPECT_LT(full.left, 20);
    EXPECT_NEAR(bound.left, 39, 1);
    EXPECT_NEAR(bound.top, full.top, 1);
    if (c.shrink) {
      // The page shrinks to the narrower area keeping its shape: its right
      // side stays, its height shrinks as its width does.
      const double scale = double(bound.right - bound.left) / (full.right - full.left);
      EXPECT_LT(scale, 0.95);
      EXPECT_NEAR(bound.right, full.right, 1);
      EXPECT_NEAR(bound.bottom - bound.top, scale * (full.bottom - full.top), 2);
    } else {
      EXPECT_NEAR(bound.bottom, full.bottom, 1);
      // The whole area moved: its right side lies beyond the frame's.
      EXPECT_GT(bound.right, full.right);
    }
  }
}

// One click on the front room's up arrow adds a millimetre, the unit the
// arrows count in, whether the page shows millimetres or inches, and in
// inches also to a room typed in the box a moment before.
TEST_F(BindingPageTest, AClickUpAddsAMillimetreInEitherUnit) {
  LoadDriverSettings();
  if (HasFatalFailure()) return;
  constexpr int kFrontSpin = 1029;
  struct Case {
    const char* what;
    int unit;
    const char16_t* typed;  // left in the focused box; null: none
    std::int32_t front;     // tenths of a millimetre after the click
  } cases[] = {
      {"millimetres", kMetric, nullptr, 110},
      {"inches", kUs, nullptr, 110},
      {"inches typed", kUs, u"0.6", 160},  // 15 mm
  };
  const Bytes original = DriverDevmode();
  ASSERT_FALSE(original.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes devmode = original;
    std::u16string shown;
    std::size_t done = 0;
    EXPECT_EQ(RunBindingPage(devmode, u"OK", [&](HWND frame) {
      HWND page = current_page(frame);
      EXPECT_TRUE(ui::choose(GetDlgItem(page, kEdge), u"Left"));
      TypeAndLeave(page, kFront, u"10");
      EXPECT_TRUE(ui::click(GetDlgItem(page, c.unit)));
      if (c.typed) {
        SetFocus(GetDlgItem(page, kFront));
        SendDlgItemMessageW(page, kFront, EM_SETSEL, 0, -1);
        EXPECT_TRUE(ui::type(GetDlgItem(page, kFront), c.typed));
      }
      HWND spin = GetDlgItem(page, kFrontSpin);
      RECT r{};
      GetClientRect(spin, &r);
      EXPECT_TRUE(ui::click_at(spin, POINT{r.right / 2, r.bottom / 4}));
      shown = window_text(GetDlgItem(page, kFront));
      if (c.unit == kUs && !c.typed) SavePicture(frame, "binding_page_inch_step.png");
      EXPECT_TRUE(ui::click(GetDlgItem(page, kMetric)));
    }, done), IDOK);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(SettingsView(devmode, {}).Int(vorl::DDMID::FrontShift).value_or(-1), c.front) << vplat::to_utf8(shown);
  }
}

}  // namespace
}  // namespace vorlui_test
