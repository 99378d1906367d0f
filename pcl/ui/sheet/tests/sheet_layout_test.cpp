// The layout dialog as a user meets it in an application's document sheet
// (DocumentPropertiesW): "Layout..." on the first page, a poster or a
// booklet chosen, OK; the next job prints the layout chosen, and Cancel
// keeps what was there. The booklet's pictures follow the binding and the
// creep; the normal layout hides the booklet's controls. A poster zoomed
// past its sheets is told when the zoom is left.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kLayoutButton = 1352, kLayoutDialog = 529;
constexpr int kNormal = 1513, kPoster = 1514, kBooklet = 1515;
constexpr int kPosterSize = 1476, kCutLines = 1477, kNote = 1519;
constexpr int kLeftBinding = 1496, kRightBinding = 1497, kCreep = 1505, kSetsText = 1777;
constexpr int kWholeBooklet = 1507, kInSets = 1517, kByFolds = 1518;
constexpr int kBookletPicture = 1531, kFoldedPicture = 1508;
constexpr int kOk = 1092, kCancel = 1091;
// Shown only for a booklet; the note for a poster and a booklet. (The
// fold's state text 1503 is also the booklet's, but its own handler shows
// it again whenever the model has the fold.)
constexpr int kBookletOnly[] = {1498, 1504, kBookletPicture, kFoldedPicture, kSetsText};

std::vector<bool> Shown(HWND dialog, const int* ids, std::size_t n) {
  std::vector<bool> shown;
  for (std::size_t i = 0; i < n; ++i) shown.push_back(IsWindowVisible(GetDlgItem(dialog, ids[i])) != FALSE);
  return shown;
}
std::vector<bool> BookletControlsShown(HWND dialog) {
  return Shown(dialog, kBookletOnly, std::size(kBookletOnly));
}

// Where the dark pixels of a picture control lie: the number of dark
// pixels in its left and in its right half.
struct Halves {
  int left = 0, right = 0;
};
Halves DarkHalves(HWND control) {
  Halves h;
  HBITMAP shot = ui::snapshot(control);
  if (!shot) return h;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  RECT r{};
  GetClientRect(control, &r);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 90) (x < r.right / 2 ? h.left : h.right)++;
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return h;
}

// The share of dark pixels in the middle half of a rendered page.
double DarkShare(const vplat::DibPicture& page) {
  const int w = page.width(), hgt = page.height();
  int dark = 0, all = 0;
  for (int y = hgt / 4; y < 3 * hgt / 4; ++y)
    for (int x = w / 4; x < 3 * w / 4; ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * w + x) * 4];
      dark += (p[0] + p[1] + p[2]) / 3 < 100 ? 1 : 0;
      ++all;
    }
  return all ? static_cast<double>(dark) / all : 0;
}

class LayoutDialogTest : public SheetFixture {
 protected:
  // Opens an application's document sheet on `devmode`, clicks "Layout..."
  // on its first page and drives the dialog with `in_dialog`, which answers
  // the button that closes it; then OK on the sheet. The sheet's answer.
  LONG RunLayout(Bytes& devmode, const std::function<int(HWND)>& in_dialog) {
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_NE(printer, nullptr);
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
            ++dialogs_seen_;
            caption_ = window_text(dialog);
            return ui::click(GetDlgItem(dialog, in_dialog(dialog)));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
        },
        click_button(u"OK"),
    });
    const LONG answer = ApplicationSheet(printer, nullptr, devmode);
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 2u);
    return answer;
  }

  // One page whose top left quarter is filled black.
  Bytes PrintQuarter(const Bytes& devmode) const {
    return PrintOnePage(devmode, u"Quarter", [](HDC dc) {
      HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
      const RECT r{0, 0, GetDeviceCaps(dc, HORZRES) / 2, GetDeviceCaps(dc, VERTRES) / 2};
      const bool filled = FillRect(dc, &r, black) != 0;
      DeleteObject(black);
      return filled;
    });
  }

  static std::size_t Pages(const Bytes& stream) {
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    std::size_t pages = 0;
    for (const auto& op : decoded.job.ops)
      if (op.op() == vorlgfx::XLOperator::BeginPage) ++pages;
    return pages;
  }

  // The stream's sheets rendered at 50 dpi, each kept as a picture named
  // `name` with its number.
  std::vector<vplat::DibPicture> Rendered(const Bytes& stream, std::size_t pages, const std::string& name) const {
    std::filesystem::path out;
    const std::string failure = Render(stream, 50, static_cast<int>(pages), out);
    EXPECT_EQ(failure, "");
    std::vector<vplat::DibPicture> sheets(pages);
    for (std::size_t i = 0; i < pages && failure.empty(); ++i) {
      const std::string file = "page-" + std::to_string(i + 1) + ".png";
      EXPECT_TRUE(vplat::read_png(out / file, sheets[i])) << file;
      std::filesystem::copy_file(out / file, Picture(name + "-" + std::to_string(i + 1) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return sheets;
  }

  int dialogs_seen_ = 0;
  std::u16string caption_;
};

// A poster of 2 x 2 sheets chosen in the dialog: the one page prints on
// four sheets, the page's black quarter filling the first of them.
TEST_F(LayoutDialogTest, APosterChosenInTheDialogPrintsThePageOverFourSheets) {
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  const Bytes plain = PrintQuarter(devmode);
  ASSERT_EQ(Pages(plain), 1u);

  vplat::clear_message_boxes();
  std::vector<bool> normal_shown, poster_shown;
  bool note_shown = false, poster_checked = false;
  std::u16string note;
  bool cut_lines = false;
  const LONG answer = RunLayout(devmode, [&](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, kNormal));
    normal_shown = BookletControlsShown(dialog);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kNote)));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kPoster)));
    poster_checked = Checked(dialog, kPoster);
    poster_shown = BookletControlsShown(dialog);
    note_shown = IsWindowVisible(GetDlgItem(dialog, kNote)) != FALSE;
    note = window_text(GetDlgItem(dialog, kNote));
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kPosterSize), u"2 x 2"));
    cut_lines = Checked(dialog, kCutLines);
    SavePicture(dialog, "layout_dialog_poster.png");
    return kOk;
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(dialogs_seen_, 1);
  // The dialog is titled by the model's name of its button.
  EXPECT_EQ(caption_, u"Page Layout");
  EXPECT_TRUE(poster_checked);
  EXPECT_EQ(normal_shown, std::vector<bool>(std::size(kBookletOnly), false));
  EXPECT_EQ(poster_shown, std::vector<bool>(std::size(kBookletOnly), false));
  EXPECT_TRUE(note_shown);
  // Cut lines are printed unless switched off, as before the dialog.
  EXPECT_TRUE(cut_lines);
  EXPECT_EQ(note.rfind(u"A poster prints", 0), 0u) << vplat::to_utf8(note);
  for (const auto& box : vplat::message_boxes()) ADD_FAILURE() << vplat::to_utf8(box.text);

  const Bytes poster = PrintQuarter(devmode);
  ASSERT_EQ(Pages(poster), 4u);
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const std::vector<vplat::DibPicture> sheets = Rendered(poster, 4, "layout_poster_job_page");
  ASSERT_EQ(sheets.size(), 4u);
  std::vector<double> shares;
  for (const auto& sheet : sheets) shares.push_back(DarkShare(sheet));
  SCOPED_TRACE(testing::Message() << "dark shares " << shares[0] << " " << shares[1] << " " << shares[2] << " "
                                  << shares[3]);
  // The quarter, enlarged twice, is the whole first sheet; the others show
  // paper.
  EXPECT_GT(shares[0], 0.95);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_LT(shares[i], 0.05);
}

// Cancel in the dialog keeps the layout that was there, whatever was
// clicked in it; the dialog opened again shows that layout.
TEST_F(LayoutDialogTest, CancelInTheDialogKeepsTheLayoutThatWasThere) {
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  ASSERT_EQ(RunLayout(devmode,
                      [&](HWND dialog) {
                        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kPoster)));
                        EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kPosterSize), u"3 x 3"));
                        return kOk;
                      }),
            IDOK);
  bool poster_again = false;
  std::u16string size_again;
  ASSERT_EQ(RunLayout(devmode,
                      [&](HWND dialog) {
                        poster_again = Checked(dialog, kPoster);
                        size_again = window_text(GetDlgItem(dialog, kPosterSize));
                        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kNormal)));
                        return kCancel;
                      }),
            IDOK);
  EXPECT_EQ(dialogs_seen_, 2);
  EXPECT_TRUE(poster_again);
  EXPECT_EQ(size_again, u"3 x 3");
  EXPECT_EQ(Pages(PrintQuarter(devmode)), 9u);
}

// A booklet: its controls and pictures appear, and the pictures turn with
// the binding and change with the creep; the job prints two pages on each
// side of one sheet.
TEST_F(LayoutDialogTest, BookletPicturesFollowTheBindingAndTheCreepAndTheJobPrintsABooklet) {
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  vplat::clear_message_boxes();
  std::vector<bool> shown;
  Halves open_left, open_right, folded_left, folded_right;
  HICON icon_plain = nullptr, icon_creep = nullptr;
  std::vector<bool> by_folds;
  const LONG answer = RunLayout(devmode, [&](HWND dialog) {
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kBooklet)));
    EXPECT_TRUE(Checked(dialog, kBooklet));
    shown = BookletControlsShown(dialog);
    EXPECT_TRUE(Checked(dialog, kLeftBinding));
    open_left = DarkHalves(GetDlgItem(dialog, kBookletPicture));
    folded_left = DarkHalves(GetDlgItem(dialog, kFoldedPicture));
    icon_plain = reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, kFoldedPicture, STM_GETICON, 0, 0));
    SavePicture(dialog, "layout_dialog_booklet_left.png");
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kRightBinding)));
    open_right = DarkHalves(GetDlgItem(dialog, kBookletPicture));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCreep)));
    folded_right = DarkHalves(GetDlgItem(dialog, kFoldedPicture));
    icon_creep = reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, kFoldedPicture, STM_GETICON, 0, 0));
    SavePicture(dialog, "layout_dialog_booklet_right_creep.png");
    // The third way of printing a booklet needs the folding unit, which the
    // printer lacks: its button is greyed, and the choice stays.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kByFolds)));
    EXPECT_FALSE(ui::click(GetDlgItem(dialog, kByFolds)));
    by_folds = {Checked(dialog, kWholeBooklet), Checked(dialog, kInSets), Checked(dialog, kByFolds)};
    return kOk;
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(shown, std::vector<bool>(std::size(kBookletOnly), true));
  SCOPED_TRACE(testing::Message() << "open booklet left " << open_left.left << "/" << open_left.right << ", right "
                                  << open_right.left << "/" << open_right.right << "; folded left "
                                  << folded_left.left << "/" << folded_left.right << ", right "
                                  << folded_right.left << "/" << folded_right.right);
  // The spine lies on the binding's side.
  EXPECT_GT(open_left.left, open_left.right);
  EXPECT_GT(open_right.right, open_right.left);
  // The folded sheets' fold too.
  EXPECT_GT(folded_left.left, folded_left.right);
  EXPECT_GT(folded_right.right, folded_right.left);
  EXPECT_NE(icon_plain, icon_creep);
  EXPECT_EQ(by_folds, (std::vector<bool>{true, false, false}));

  // The sheet turns on its short edge, where it is folded: the duplex
  // setting the booklet leaves and the job's header say the same.
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex, DMDUP_HORIZONTAL);

  SIZE printable{};
  const Bytes booklet = PrintThreePages(devmode, printable);
  ASSERT_FALSE(booklet.empty());
  const auto header = vtest::xl::DecodeJob(booklet);
  ASSERT_TRUE(header.ok) << header.error;
  std::vector<std::string> sides_lines;
  for (const auto& line : header.job.header)
    if (line.text.starts_with("@PJL SET DUPLEX=") || line.text.starts_with("@PJL SET BINDING="))
      sides_lines.push_back(line.text);
  EXPECT_EQ(sides_lines, (std::vector<std::string>{"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"}));
  // Three pages and a blank fill one sheet: its two sides, the front with
  // the blank last page and the first, the back with the second (blank)
  // and the third.
  ASSERT_EQ(Pages(booklet), 2u);
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const std::vector<vplat::DibPicture> sides = Rendered(booklet, 2, "layout_booklet_job_page");
  ASSERT_EQ(sides.size(), 2u);
  // Each side carries one page's mark (the first's and the third's),
  // turned a quarter to stand in one half of the upright sheet: the wide
  // rectangle drawn stands tall.
  for (const auto& side : sides) {
    const Box mark = DarkBox(side);
    SCOPED_TRACE(testing::Message() << "mark " << mark.left << "," << mark.top << "-" << mark.right << ","
                                    << mark.bottom << " on " << side.width() << " x " << side.height());
    EXPECT_GT(mark.bottom - mark.top, mark.right - mark.left);
    EXPECT_GT(mark.bottom, mark.top);
    EXPECT_LT(mark.bottom, side.height() / 2);
  }

  // Bound on the right the front's upper half holds the first page turned
  // one way (its top left corner, where the mark is, at the sheet's top
  // right); bound on the left the same half holds it turned the other way,
  // the mark at the half's bottom left.
  ASSERT_EQ(RunLayout(devmode,
                      [&](HWND dialog) {
                        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kLeftBinding)));
                        return kOk;
                      }),
            IDOK);
  const Bytes left = PrintThreePages(devmode, printable);
  ASSERT_EQ(Pages(left), 2u);
  const std::vector<vplat::DibPicture> left_sides = Rendered(left, 2, "layout_booklet_left_job_page");
  ASSERT_EQ(left_sides.size(), 2u);
  const Box right_front = DarkBox(sides[0]), left_front = DarkBox(left_sides[0]);
  SCOPED_TRACE(testing::Message() << "front mark bound right " << right_front.left << "," << right_front.top << "-"
                                  << right_front.right << "," << right_front.bottom << ", bound left "
                                  << left_front.left << "," << left_front.top << "-" << left_front.right << ","
                                  << left_front.bottom);
  const int width = sides[0].width(), height = sides[0].height();
  EXPECT_GT(right_front.left, 3 * width / 4);
  EXPECT_LT(right_front.bottom, height / 4);
  EXPECT_LT(left_front.right, width / 4);
  EXPECT_GT(left_front.top, height / 4);
  EXPECT_LT(left_front.bottom, height / 2);
}

// With the normal layout the booklet's frames are hidden and so is every
// control in them: none floats where a frame was. A booklet shows them all,
// and the normal layout chosen again hides them again.
TEST_F(LayoutDialogTest, TheNormalLayoutHidesTheBookletsFramesWithTheirControls) {
  // The binding's frame and buttons; the creep's frame, check boxes, box,
  // arrows, unit and range texts.
  constexpr int kBookletFrames[] = {1498, kLeftBinding, kRightBinding, 1504,  kCreep, 1506,
                                    1509, 1510,         1511,          1533};
  std::vector<bool> normal, booklet, normal_again;
  bool normal_enabled = false;
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  vplat::answer_message_boxes({IDOK});
  ASSERT_EQ(RunLayout(devmode,
                      [&](HWND dialog) {
                        EXPECT_TRUE(Checked(dialog, kNormal));
                        normal = Shown(dialog, kBookletFrames, std::size(kBookletFrames));
                        for (const int id : kBookletFrames)
                          normal_enabled = normal_enabled || IsWindowEnabled(GetDlgItem(dialog, id));
                        SavePicture(dialog, "layout_dialog_normal.png");
                        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kBooklet)));
                        booklet = Shown(dialog, kBookletFrames, std::size(kBookletFrames));
                        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kNormal)));
                        normal_again = Shown(dialog, kBookletFrames, std::size(kBookletFrames));
                        return kOk;
                      }),
            IDOK);
  EXPECT_EQ(normal, std::vector<bool>(std::size(kBookletFrames), false));
  EXPECT_FALSE(normal_enabled);
  EXPECT_EQ(booklet, std::vector<bool>(std::size(kBookletFrames), true));
  EXPECT_EQ(normal_again, std::vector<bool>(std::size(kBookletFrames), false));
}

// On the first page: a poster of 2 x 2 sheets chosen in the layout dialog,
// and zoom by hand.
void ChoosePosterZoomedByHand(HWND page) {
  constexpr int kZoomSwitch = 1184;
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kPoster)));
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kPosterSize), u"2 x 2"));
    return ui::click(GetDlgItem(dialog, kOk));
  });
  EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
  if (!Checked(page, kZoomSwitch)) EXPECT_TRUE(ui::click(GetDlgItem(page, kZoomSwitch)));
}

// A poster of 2 x 2 sheets zoomed by hand to 250 %: leaving the zoom box
// for another control tells that the output no longer fits its sheets, and
// the zoom stays as typed; leaving it for the zoom's own switch tells
// nothing.
TEST_F(LayoutDialogTest, APosterZoomedPastItsSheetsIsToldWhenTheZoomIsLeft) {
  constexpr int kZoomSwitch = 1184, kZoomBox = 1010, kCopiesBox = 1011;
  const auto type_zoom = [](HWND page, const char16_t* zoom, int leave_for) {
    SetFocus(GetDlgItem(page, kZoomBox));
    SendDlgItemMessageW(page, kZoomBox, EM_SETSEL, 0, -1);
    EXPECT_TRUE(ui::type(GetDlgItem(page, kZoomBox), zoom));
    SetFocus(GetDlgItem(page, leave_for));
  };
  vplat::clear_message_boxes();
  std::vector<std::u16string> told_after_copies, told_after_switch;
  std::u16string zoom_again;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        ChoosePosterZoomedByHand(page);
        vplat::clear_message_boxes();
        {
          ui::ScopedModalScript notice([&](HWND box) {
            if (ui::dialog_template_id(box) == 0) SavePicture(box, "layout_poster_zoom_notice.png");
            return false;
          });
          type_zoom(page, u"250", kCopiesBox);
        }
        for (const auto& box : vplat::message_boxes()) told_after_copies.push_back(box.text);
        vplat::clear_message_boxes();
        type_zoom(page, u"260", kZoomSwitch);
        for (const auto& box : vplat::message_boxes()) told_after_switch.push_back(box.text);
        type_zoom(page, u"250", kCopiesBox);
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(told_after_copies,
            std::vector<std::u16string>{u"With Zoom set to 250 the output does not fit the paper it is printed on:\n"
                                        u"Paper Size: Letter\nOutput Size: Same as Paper Size\nPoster: 2 x 2\n"
                                        u"Zoom by hand: On\n"});
  EXPECT_TRUE(told_after_switch.empty());
  SheetSteps again({
      [&](HWND frame) { zoom_again = window_text(GetDlgItem(current_page(frame), kZoomBox)); },
      click_button(u"Cancel"),
  });
  vplat::open_printing_preferences(nullptr, printer_);
  EXPECT_EQ(zoom_again, u"250");
}

// The same poster, a zoom of 250 typed and the box left with the focus still
// in it, each way a user leaves it: another tab, Apply, another control of
// the page, OK. Each leave tells it once, and the click that left it is
// done: the tab shown, the settings applied, the box clicked in, the sheet
// closed.
TEST_F(LayoutDialogTest, APosterZoomedPastItsSheetsIsToldOnceWhicheverWayTheZoomIsLeft) {
  constexpr int kZoomBox = 1010, kCopiesBox = 1011;
  const std::u16string notice = u"With Zoom set to 250 the output does not fit the paper it is printed on:\n"
                                u"Paper Size: Letter\nOutput Size: Same as Paper Size\nPoster: 2 x 2\n"
                                u"Zoom by hand: On\n";
  struct Leave {
    const char* what;
    std::function<void(HWND frame)> leave;
    std::function<bool(HWND frame)> done;
  };
  const auto apply_button = [](HWND frame) { return ui::find(frame, {std::nullopt, u"Button", u"Apply"}); };
  const Leave leaves[] = {
      {"the Paper Source tab", vplat::testing::choose_tab(u"Paper Source"),
       [](HWND frame) { return vplat::testing::chosen_tab(frame) == u"Paper Source"; }},
      {"Apply", click_button(u"Apply"), [&](HWND frame) { return !IsWindowEnabled(apply_button(frame)); }},
      {"the copies box", vplat::testing::click_control(kCopiesBox),
       [](HWND frame) { return GetFocus() == GetDlgItem(current_page(frame), kCopiesBox); }},
  };
  const auto told = [&] {
    std::vector<std::u16string> texts;
    for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
    return texts;
  };
  const auto type_zoom = [](HWND frame) {
    HWND page = current_page(frame);
    SendDlgItemMessageW(page, kZoomBox, EM_SETSEL, 0, -1);
    EXPECT_TRUE(ui::type(GetDlgItem(page, kZoomBox), u"250"));
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kZoomBox));
    vplat::clear_message_boxes();
  };
  std::vector<std::vector<std::u16string>> told_by_leave;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        ChoosePosterZoomedByHand(page);
        for (const Leave& leave : leaves) {
          type_zoom(frame);
          ui::ScopedModalScript picture([&](HWND box) {
            if (ui::dialog_template_id(box) == 0 && leave.what == leaves[0].what)
              SavePicture(box, "layout_poster_zoom_notice_tab.png");
            return false;
          });
          leave.leave(frame);
          told_by_leave.push_back(told());
          EXPECT_TRUE(leave.done(frame)) << leave.what;
          if (current_page(frame) != page) vplat::testing::choose_tab(u"Basic")(frame);
        }
        type_zoom(frame);
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  told_by_leave.push_back(told());
  ASSERT_EQ(told_by_leave.size(), std::size(leaves) + 1);
  for (std::size_t i = 0; i < told_by_leave.size(); ++i) {
    SCOPED_TRACE(i < std::size(leaves) ? leaves[i].what : "OK");
    EXPECT_EQ(told_by_leave[i], std::vector<std::u16string>{notice});
  }
}

}  // namespace
}  // namespace vorlui_test
