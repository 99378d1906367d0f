// The first two document pages as a user fills them in: collation, paper
// size, source, orientation, duplex and pages per sheet chosen in "Printing
// Preferences", OK, and the next job printed with what was kept.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPaperSize = 1006;
constexpr int kLandscape = 3837;
constexpr int kPagesPerSheet = 1351;
constexpr int kPageOrder = 1007;
constexpr int kDuplex = 1012;
constexpr int kPaperSource = 1016;
constexpr int kCollate = 1031;
constexpr int kCopies = 1011;

// The texts of a combo box's items, for a failure's message.
std::string Items(HWND combo) {
  std::string out;
  const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(std::max<LRESULT>(n, 0)); ++i) {
    char16_t text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out += vplat::to_utf8(text) + "|";
  }
  return out;
}


// The tips of the six summary icons (tools 7000-7005 of the page).
std::vector<std::u16string> SummaryTips(HWND page) {
  std::vector<std::u16string> tips(6);
  HWND tooltip = ui::find(nullptr, ui::Match{std::nullopt, u"tooltips_class32", std::nullopt});
  if (!tooltip) return {};
  const auto count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
    char16_t text[80] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.lpszText = text;
    if (SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&info)) && info.hwnd == page &&
        info.uId >= 7000 && info.uId < 7006)
      tips[info.uId - 7000] = text;
  }
  return tips;
}

class DocumentPagesTest : public SheetFixture {};

TEST_F(DocumentPagesTest, TheChoicesOfTheFirstTwoPagesReachTheNextPrintedJob) {
  std::u16string summary;
  std::vector<std::u16string> icon_tips;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        SavePicture(frame, "document_page1_before.png");
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"A5")) << Items(GetDlgItem(page, kPaperSize));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kLandscape)));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), u"2")) << Items(GetDlgItem(page, kPagesPerSheet));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPageOrder), u"Left to Right")) << Items(GetDlgItem(page, kPageOrder));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kDuplex), u"Long Edge")) << Items(GetDlgItem(page, kDuplex));
        summary = window_text(GetDlgItem(page, 3838));
        icon_tips = SummaryTips(page);
        SavePicture(frame, "document_page1_after.png");
      },
      [&](HWND frame) {
        choose_tab(u"Paper Source")(frame);
        HWND page = current_page(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSource), u"Cassette 1")) << Items(GetDlgItem(page, kPaperSource));
        if (!Checked(page, kCollate)) EXPECT_TRUE(ui::click(GetDlgItem(page, kCollate)));
        EXPECT_TRUE(Checked(page, kCollate));
        SavePicture(frame, "document_page2.png");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 3u);
  EXPECT_EQ(summary, u"A5 (layout)");
  // The summary icons name what they stand for: the orientation and the
  // collation; the others show nothing.
  EXPECT_EQ(icon_tips, (std::vector<std::u16string>{u"Orientation: Landscape", u"Collate: On", u"", u"", u"", u""}));

  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(dm->dmCollate, DMCOLLATE_TRUE);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);

  SIZE printable{};
  const Bytes stream = PrintThreePages(devmode, printable);
  ASSERT_FALSE(stream.empty());
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::string header;
  for (const auto& line : decoded.job.header) header += line.text + "\n";
  std::string pages;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::BeginPage) pages += op.str() + "\n";
  SCOPED_TRACE("PJL header:\n" + header + "pages:\n" + pages);
  EXPECT_NE(header.find("@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE"), std::string::npos);
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@NUPC=1\""), std::string::npos);  // the library's code of two pages a side
  // Three pages two to a side: two sides of A5 from cassette 1, the sheet
  // portrait under the two landscape pages.
  std::vector<const vtest::xl::Operation*> begins;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::BeginPage) begins.push_back(&op);
  ASSERT_EQ(begins.size(), 2u);
  for (const auto* op : begins) {
    EXPECT_EQ(op->str(), "BeginPage Orientation=ubyte(0) MediaSource=ubyte(4) MediaSize=ubyte(16)");
  }

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 2, out);
  ASSERT_TRUE(failure.empty()) << failure;
  for (const char* name : {"page-1.png", "page-2.png"}) {
    SCOPED_TRACE(name);
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(out / name, page));
    // The page's rectangle lies in the upper half of the portrait sheet,
    // wider than tall as the landscape page has it.
    EXPECT_GT(page.height(), page.width());
    const Box box = DarkBox(page);
    ASSERT_GT(box.right, box.left);
    EXPECT_LT(box.bottom, page.height() / 2);
    EXPECT_GT(box.right - box.left, box.bottom - box.top);
    std::filesystem::copy_file(out / name, Picture(std::string("document_pages_job_") + name),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The copies an application asks for are what the first page shows, in a
// box as long as the model's highest count (999), and what the user types
// there is what the application gets back.
TEST_F(DocumentPagesTest, ThePageShowsTheApplicationsCopiesAndHandsBackTheTypedOnes) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::u16string name = printer_;
  Bytes in(1532);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(in.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmCopies = 7;
  dm->dmFields |= DM_COPIES;
  std::u16string shown;
  LRESULT limit = 0;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        shown = window_text(GetDlgItem(page, kCopies));
        limit = SendDlgItemMessageW(page, kCopies, EM_GETLIMITTEXT, 0, 0);
        EXPECT_TRUE(ui::type(GetDlgItem(page, kCopies), u"12"));
        SetFocus(GetDlgItem(page, kPaperSize));
      },
      click_button(u"OK"),
  });
  Bytes out(1532);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(out.data()), dm,
                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(shown, u"7");
  EXPECT_EQ(limit, 3);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, 12);
}

// Defaults on the first page and on the colour page also bring back the
// colour of the print that the other-settings list had changed, since the
// colour mode is no longer black and white.
TEST_F(DocumentPagesTest, DefaultsOnTheFirstAndColourPagesBringBackThePrintColour) {
  for (const char16_t* tab : {u"Basic", u"Color"}) {
    SCOPED_TRACE(vplat::to_utf8(tab));
    SheetSteps steps({
        choose_tab(u"Other Settings"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          HWND rows = GetDlgItem(page, 3300);
          const auto n = SendMessageW(rows, LB_GETCOUNT, 0, 0);
          for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
            char16_t text[128] = {};
            SendMessageW(rows, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            if (std::u16string_view(text).substr(0, 11) != u"Print Color") continue;
            RECT r{};
            SendMessageW(rows, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            EXPECT_TRUE(ui::click_at(rows, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
          }
          EXPECT_TRUE(ui::choose(GetDlgItem(page, 3303), u"Black and White")) << Items(GetDlgItem(page, 3303));
        },
        choose_tab(tab),
        [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), 1090))); },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 5u);
    const Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmColor, DMCOLOR_COLOR);
  }
}

}  // namespace
}  // namespace vorlui_test
