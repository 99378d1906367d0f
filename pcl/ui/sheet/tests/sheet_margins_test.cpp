// The paper margins page as a user meets it: opened from the first document
// page's "Paper Size Settings" in "Printing Preferences", margins typed for
// A4, OK twice, and the next job printed inside those margins.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/message_box_services.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPaperSettings = 1354;
constexpr int kPerPaper = 1658;
constexpr int kPaperList = 1361;
constexpr int kLeft = 1666, kRight = 1681, kTop = 1676, kBottom = 1686;

std::u16string ListText(HWND list) {
  const auto row = SendMessageW(list, LB_GETCURSEL, 0, 0);
  char16_t text[64] = {};
  if (row >= 0) SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

// Types into a box (its text selected as the Tab key selects it) and
// leaves it for the paper list.
void TypeAndLeave(HWND page, int box, const char16_t* text) {
  if (GetFocus() == GetDlgItem(page, box)) SendDlgItemMessageW(page, box, EM_SETSEL, 0, -1);
  ui::type(GetDlgItem(page, box), text);
  SetFocus(GetDlgItem(page, kPaperList));
}

// The paper sheet opens on the binding page: its margins tab chosen, the
// margins page.
HWND MarginsTab(HWND frame) {
  EXPECT_TRUE(ui::choose(GetDlgItem(frame, IDC_PROPSHEET_TAB), u"Paper Margins"));
  return current_page(frame);
}

// The sanitizer build, several times slower, takes the first row of the
// tables of sheets.
#ifdef VORL_SANITIZED_BUILD
constexpr std::size_t kTableRows = 1;
#else
constexpr std::size_t kTableRows = 3;
#endif

LRESULT CALLBACK PlainWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class MarginsPageTest : public SheetFixture {
 protected:
  void TearDown() override {
    if (folder_) DestroyWindow(folder_);
    SheetFixture::TearDown();
  }

  // The printers folder's window, which its sheets are opened over.
  HWND PrintersFolder() {
    if (folder_) return folder_;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindow;
    wc.lpszClassName = u"MarginsTestFolder";
    RegisterClassW(&wc);
    folder_ = CreateWindowExW(0, u"MarginsTestFolder", u"Printers", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    return folder_;
  }

  // Opens the paper sheet from the first page and runs `on_margins` on its
  // page, then `finish` on the margins page and OK on the first page; the
  // printing preferences, or with `defaults` the printing defaults, of the
  // printers folder (over its window, or with `owned` false over none).
  std::size_t RunMarginsPage(const std::function<void(HWND page)>& on_margins, const char16_t* leave_with,
                             bool defaults = false, bool owned = true) {
    SheetSteps steps({
        [&](HWND frame) { ui::click(GetDlgItem(current_page(frame), kPaperSettings)); },
        [&](HWND frame) { on_margins(MarginsTab(frame)); },
        click_button(leave_with),
        click_button(u"OK"),
    });
    HWND owner = owned ? PrintersFolder() : nullptr;
    EXPECT_EQ(defaults ? vplat::open_printing_defaults(owner, printer_)
                       : vplat::open_printing_preferences(owner, printer_),
              CPSUI_OK);
    return steps.done();
  }

  // The left margin the paper sheet's margins page shows for the document's
  // paper, in the printing preferences.
  std::u16string ShownLeftMargin() {
    std::u16string left;
    RunMarginsPage([&](HWND page) { left = window_text(GetDlgItem(page, kLeft)); }, u"Cancel");
    return left;
  }

  HWND folder_ = nullptr;
};

TEST_F(MarginsPageTest, MarginsTypedForThePaperReachTheNextJobsPrintableArea) {
  std::u16string shown_paper, left_before, range;
  bool read_only_before = false;
  const std::size_t done = RunMarginsPage(
      [&](HWND page) {
        SavePicture(GetParent(page), "margins_page_before.png");
        shown_paper = ListText(GetDlgItem(page, kPaperList));
        left_before = window_text(GetDlgItem(page, kLeft));
        read_only_before = (GetWindowLongW(GetDlgItem(page, kLeft), GWL_STYLE) & ES_READONLY) != 0;
        range = window_text(GetDlgItem(page, 1665));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        TypeAndLeave(page, kLeft, u"20.0");
        TypeAndLeave(page, kTop, u"25.0");
        TypeAndLeave(page, kRight, u"15.0");
        TypeAndLeave(page, kBottom, u"30.0");
        SavePicture(GetParent(page), "margins_page_after.png");
      },
      u"OK");
  EXPECT_EQ(done, 4u);
  // The page opened on the document's paper, showing the model's margins of
  // it, read-only while the margins per paper are off.
  EXPECT_EQ(shown_paper, u"Letter");
  EXPECT_EQ(left_before, u"4.2");
  EXPECT_TRUE(read_only_before);
  EXPECT_NE(range.find(u"0.0"), std::u16string::npos) << vplat::to_utf8(range);
  EXPECT_NE(range.find(u"110.0"), std::u16string::npos) << vplat::to_utf8(range);

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  ASSERT_EQ(devmode.size(), 1532u);
  EXPECT_EQ(devmode[1461], 1);  // the margins per paper are on
  EXPECT_EQ(devmode[1524], 1);  // and kept in the user's store

  // The job's DEVMODE carries the margins in its tail: the printable area of
  // Letter at 600 dpi less 20 + 15 mm across and 25 + 30 mm along.
  SIZE printable{};
  const Bytes stream = PrintThreePages(devmode, printable);
  ASSERT_FALSE(stream.empty());
  EXPECT_NEAR(printable.cx, (2159 - 350) * 600 / 254, 2);
  EXPECT_NEAR(printable.cy, (2794 - 550) * 600 / 254, 2);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 3, out);
  ASSERT_TRUE(failure.empty()) << failure;
  vplat::DibPicture page;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
  // The rectangle drawn 100 dots into the printable area lies 20 mm and
  // 100 dots from the sheet's left edge, 25 mm and 100 dots from its top.
  const Box box = DarkBox(page);
  EXPECT_NEAR(box.left, (200 * 50 + 127) / 254 + 100 * 50 / 600, 2);
  EXPECT_NEAR(box.top, (250 * 50 + 127) / 254 + 100 * 50 / 600, 2);
  std::filesystem::copy_file(out / "page-1.png", Picture("margins_job_page-1.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

// The printing defaults are no sheet whose host keeps margins for the user:
// the margins go to printer data, and the next job takes them from there.
TEST_F(MarginsPageTest, ThePrintingDefaultsKeepTheMarginsInPrinterData) {
  const std::size_t done = RunMarginsPage(
      [&](HWND page) {
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        TypeAndLeave(page, kLeft, u"30.0");
        TypeAndLeave(page, kTop, u"10.0");
      },
      u"OK", true);
  EXPECT_EQ(done, 4u);
  Bytes devmode = StoredDevmode();
  ASSERT_EQ(devmode.size(), 1532u);
  EXPECT_EQ(devmode[1461], 1);  // the margins per paper are on
  EXPECT_EQ(devmode[1524], 0);  // and kept in printer data
  // Letter less 30 + 4.6 mm across and 10 + 4.6 mm along, at 600 dpi.
  SIZE printable{};
  ASSERT_FALSE(PrintThreePages(devmode, printable).empty());
  EXPECT_NEAR(printable.cx, (2159 - 346) * 600 / 254, 2);
  EXPECT_NEAR(printable.cy, (2794 - 146) * 600 / 254, 2);
}

// What the page refuses: a margin above the model's 110 mm, and margins
// that leave nothing of the paper's width; each keeps the old value and says
// why.
TEST_F(MarginsPageTest, AMarginOutOfRangeOrLeavingNoPaperIsRefusedWithItsMessage) {
  vplat::clear_message_boxes();
  std::u16string after_range, after_fit;
  RunMarginsPage(
      [&](HWND page) {
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        TypeAndLeave(page, kLeft, u"120.0");
        after_range = window_text(GetDlgItem(page, kLeft));
        // 110 + 110 mm across A4's 210 mm.
        TypeAndLeave(page, kLeft, u"110.0");
        TypeAndLeave(page, kRight, u"110.0");
        after_fit = window_text(GetDlgItem(page, kRight));
      },
      u"OK");
  std::vector<std::u16string> texts;
  for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Left Margin must lie between 0.0 and 110.0.",
                                                 u"The margins leave no room to print on this paper."}));
  // Both boxes show what the user's store held: the default 4.6 mm.
  EXPECT_EQ(after_range, u"4.6");
  EXPECT_EQ(after_fit, u"4.6");
}

// A step of an up-down control is kept like a typed margin, and Defaults
// forget what was kept: the margins per paper go off, and switched on again
// they start from the default margin.
TEST_F(MarginsPageTest, AStepIsKeptAndDefaultsForgetTheKeptMargins) {
  std::u16string stepped, kept, after_defaults;
  RunMarginsPage(
      [&](HWND page) {
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        RECT r{};
        GetClientRect(GetDlgItem(page, 1667), &r);
        EXPECT_TRUE(ui::click_at(GetDlgItem(page, 1667), POINT{r.right / 2, r.bottom / 4}));
        stepped = window_text(GetDlgItem(page, kLeft));
      },
      u"OK");
  RunMarginsPage(
      [&](HWND page) {
        kept = window_text(GetDlgItem(page, kLeft));
        EXPECT_TRUE(ui::click(GetDlgItem(page, 1090)));
      },
      u"OK");
  RunMarginsPage(
      [&](HWND page) {
        EXPECT_FALSE(Checked(page, kPerPaper));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        after_defaults = window_text(GetDlgItem(page, kLeft));
      },
      u"Cancel");
  EXPECT_EQ(stepped, u"4.7");
  EXPECT_EQ(kept, u"4.7");
  EXPECT_EQ(after_defaults, u"4.6");
}

// A user who may not change the printer keeps a margin of the paper in the
// printing preferences, whether the printers folder opens them over its
// window or over none: the same sheet keeps the user's settings in the
// user's store either way, and the printer's margins, which the
// administrator gave in the printing defaults, stay as they were. The next
// sheet shows the user's margin and the next job prints inside it.
TEST_F(MarginsPageTest, AUsersMarginIsKeptForTheUserWhetherTheSheetHasAnOwnerOrNot) {
  // The administrator's 12.5 mm on the left of Letter, in printer data.
  RunMarginsPage(
      [&](HWND page) {
        EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
        TypeAndLeave(page, kLeft, u"12.5");
      },
      u"OK", true);
  const Bytes printers_margins = PrinterData(u"PaperMarginArray1");
  ASSERT_FALSE(printers_margins.empty());
  UseWithoutAdministering();
  const struct {
    bool owned;
    const char16_t* typed;
    int tenths;
  } rows[] = {{false, u"7.5", 75}, {true, u"8.5", 85}};
  for (std::size_t n = 0; n < std::size(rows) && n < kTableRows; ++n) {
    const auto& row = rows[n];
    SCOPED_TRACE(row.owned ? "over the printers folder's window" : "over no window");
    vplat::clear_message_boxes();
    std::u16string before;
    const std::size_t done = RunMarginsPage(
        [&](HWND page) {
          before = window_text(GetDlgItem(page, kLeft));
          if (!Checked(page, kPerPaper)) EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
          TypeAndLeave(page, kLeft, row.typed);
        },
        u"OK", false, row.owned);
    EXPECT_EQ(done, 4u);
    EXPECT_TRUE(vplat::message_boxes().empty());
    EXPECT_NE(before, row.typed);
    EXPECT_EQ(ShownLeftMargin(), row.typed);
    EXPECT_EQ(PrinterData(u"PaperMarginArray1"), printers_margins) << "the printer's margins changed";
    Bytes devmode = StoredDevmode();
    ASSERT_EQ(devmode.size(), 1532u);
    EXPECT_EQ(devmode[1461], 1);  // the margins per paper are on
    EXPECT_EQ(devmode[1524], 1);  // and kept in the user's store
    // Letter less the typed left and the default 4.6 mm right, at 600 dpi.
    SIZE printable{};
    ASSERT_FALSE(PrintThreePages(devmode, printable).empty());
    EXPECT_NEAR(printable.cx, (2159 - row.tenths - 46) * 600 / 254, 2);
  }
}

// A margin whose store cannot write it is not answered as kept: the user is
// told why, in words of the user's rights when the store refuses it, and the
// margins stay open until the user cancels them, or tries OK again once the
// store takes them. Cancelled, the store keeps what it held, which the next
// sheet shows and the next job prints. The user's store of the printing
// preferences and the printer's of the printing defaults alike.
TEST_F(MarginsPageTest, AMarginThatCannotBeWrittenIsToldAndKeptOnlyOnceWritten) {
  const struct {
    bool defaults;
    const char* call;  // the store's write
    DWORD error;
    const char16_t* told;
    const char16_t* then;  // the margins' button after the notice
    const char* picture;
  } rows[] = {
      {false, "RegSetValueExW", ERROR_ACCESS_DENIED,
       u"These settings cannot be kept: you do not have the right to change them (error 5). Click Cancel to close "
       u"the window without them.",
       u"Cancel", "margins_refused_user_store.png"},
      {true, "SetPrinterDataW", ERROR_ACCESS_DENIED,
       u"These settings cannot be kept: you do not have the right to change them (error 5). Click Cancel to close "
       u"the window without them.",
       u"Cancel", "margins_refused_printer_data.png"},
      {false, "RegSetValueExW", ERROR_DISK_FULL,
       u"These settings cannot be kept (error 112). Click OK to try again, or Cancel to close the window without "
       u"them.",
       u"OK", "margins_not_written.png"},
  };
  for (std::size_t n = 0; n < std::size(rows) && n < kTableRows; ++n) {
    const auto& row = rows[n];
    SCOPED_TRACE(std::string(row.call) + " " + std::to_string(row.error));
    std::filesystem::remove(Picture(row.picture));
    vplat::clear_message_boxes();
    bool open_after_ok = false;
    SheetSteps steps({
        [&](HWND frame) { ui::click(GetDlgItem(current_page(frame), kPaperSettings)); },
        [&](HWND frame) {
          HWND page = MarginsTab(frame);
          if (!Checked(page, kPerPaper)) EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
          TypeAndLeave(page, kLeft, u"9.5");
          ui::ScopedModalScript notice([&](HWND box) {
            if (ui::dialog_template_id(box) == 0) SavePicture(box, row.picture);
            return false;
          });
          vplat::ScopedFailure refused(row.call, row.error);
          EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
        },
        [&](HWND frame) {
          open_after_ok = vplat::testing::chosen_tab(frame) == u"Paper Margins";
          click_button(row.then)(frame);
        },
        click_button(u"OK"),
    });
    HWND owner = PrintersFolder();
    EXPECT_EQ(row.defaults ? vplat::open_printing_defaults(owner, printer_)
                           : vplat::open_printing_preferences(owner, printer_),
              CPSUI_OK);
    EXPECT_EQ(steps.done(), 4u);
    EXPECT_TRUE(open_after_ok) << "the OK closed the margins it could not keep";
    std::vector<std::u16string> texts;
    for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, std::vector<std::u16string>{row.told});
    EXPECT_TRUE(std::filesystem::exists(Picture(row.picture)));
    std::u16string shown;
    RunMarginsPage([&](HWND page) { shown = window_text(GetDlgItem(page, kLeft)); }, u"Cancel", row.defaults);
    const bool kept = std::u16string(row.then) == u"OK";
    EXPECT_EQ(shown == u"9.5", kept);
    // Letter less 9.5 mm and the default 4.6 mm when kept, at 600 dpi.
    SIZE printable{};
    ASSERT_FALSE(PrintThreePages(StoredDevmode(), printable).empty());
    EXPECT_EQ(std::abs(printable.cx - (2159 - 95 - 46) * 600 / 254) <= 2, kept);
  }
}

// How an edge picture looks: whether its sheet stands upright and which of
// its edges is marked ('l', 't', 'r', 'b'; '?' when none or no sheet).
struct EdgeLook {
  bool upright = false;
  char edge = '?';
};

EdgeLook LookAt(const vplat::DibPicture& picture) {
  struct Extent {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    void Add(int x, int y) {
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  } sheet, band;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const std::uint8_t* bgra = &picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      const bool white = bgra[0] == 255 && bgra[1] == 255 && bgra[2] == 255;
      const bool blue = bgra[0] > 150 && bgra[2] < 60;
      if (white || blue) sheet.Add(x, y);
      if (blue) band.Add(x, y);
    }
  EdgeLook look;
  if (sheet.right < 0 || band.right < 0) return look;
  look.upright = sheet.bottom - sheet.top > sheet.right - sheet.left;
  const bool narrow = (band.right - band.left) * 2 < sheet.right - sheet.left;
  const bool low = (band.bottom - band.top) * 2 < sheet.bottom - sheet.top;
  if (narrow && band.left == sheet.left) look.edge = 'l';
  else if (narrow && band.right == sheet.right) look.edge = 'r';
  else if (low && band.top == sheet.top) look.edge = 't';
  else if (low && band.bottom == sheet.bottom) look.edge = 'b';
  return look;
}

// Beside each box a picture of the sheet, in the page's orientation, with
// the box's edge marked.
TEST_F(MarginsPageTest, EachBoxShowsItsEdgeOnASheetOfThePagesOrientation) {
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    std::vector<EdgeLook> looks;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          if (landscape) EXPECT_TRUE(ui::click(GetDlgItem(page, 3837)));
          EXPECT_TRUE(ui::click(GetDlgItem(page, kPaperSettings)));
        },
        [&](HWND frame) {
          HWND page = MarginsTab(frame);
          SavePicture(frame, landscape ? "margins_page_landscape.png" : "margins_page_portrait.png");
          for (int control = 1661; control <= 1664; ++control) {
            const auto file = Picture("margin_edge_" + std::to_string(control) + (landscape ? "_o2.png" : "_o1.png"));
            vplat::DibPicture picture;
            EXPECT_TRUE(ui::save_png(GetDlgItem(page, control), file));
            EXPECT_TRUE(vplat::read_png(file, picture));
            looks.push_back(LookAt(picture));
          }
        },
        click_button(u"Cancel"),
        click_button(u"Cancel"),
    });
    (void)vplat::open_printing_preferences(PrintersFolder(), printer_);
    ASSERT_EQ(looks.size(), 4u);
    const char edges[] = {'l', 't', 'r', 'b'};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(1661 + static_cast<int>(i));
      EXPECT_EQ(looks[i].edge, edges[i]);
      EXPECT_EQ(looks[i].upright, !landscape);
    }
  }
}

}  // namespace
}  // namespace vorlui_test
