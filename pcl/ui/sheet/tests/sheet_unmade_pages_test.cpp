// The sheet's own pages and dialogs that cannot be made, met as a user meets
// them: "Printing Preferences" opened from the printers folder and an
// application's document sheet, with a page's template missing or one of
// the windows of a page failing as the sheet makes it, and a dialog or the
// paper sheet of a page that cannot be made. Each is told, with its error;
// the sheet closes as its Cancel does (nothing the user chose is kept), or,
// for a dialog that never opened, the page stays as it was and keeps what
// the user chose on it. The next job prints what was kept.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

using Step = SheetSteps::Step;

constexpr int kDuplex = 1012;
constexpr int kPaperSettings = 1354;  // opens the paper sheet
constexpr int kFontOptions = 3311;    // opens the font options dialog
constexpr int kFontOptionsDialog = 869;
constexpr int kBasicPage = 520, kPaperSourcePage = 521, kColourPage = 505, kWatermarkPage = 524, kOtherPage = 504;
constexpr int kBindingPage = 2590;  // the paper sheet's first page

// The ways a user opens the sheet; the rows of a table take them in turn.
enum class Way { kPrintersFolder, kApplication };

const char* Name(Way way) { return way == Way::kPrintersFolder ? "printing preferences" : "application"; }
Way WayOf(std::size_t row) { return row % 2 == 0 ? Way::kPrintersFolder : Way::kApplication; }

// Of each kind of failure the tables take a spread of so many; the sanitizer
// build, several times slower, fewer.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kSpread = 2;
#else
constexpr unsigned long kSpread = 4;
#endif

Step ChooseLongEdge() {
  return [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kDuplex), u"Long Edge")); };
}

Step ClickOk() {
  return [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK))); };
}

// Each duplex line of a job's PJL header.
std::vector<std::string> DuplexLines(const Bytes& stream) {
  std::vector<std::string> lines;
  const std::string text(stream.begin(), stream.end());
  for (std::size_t at = text.find("@PJL SET DUPLEX="); at != std::string::npos;
       at = text.find("@PJL SET DUPLEX=", at + 1))
    lines.push_back(text.substr(at, text.find('\n', at) - at));
  return lines;
}

class UnmadePagesTest : public SheetFixture {
 protected:
  // The sheet opened the `way` a user opens it, `fault` failing from the
  // start (empty: none): the sheet's answer, and in `kept` the DEVMODE it
  // keeps (the printers folder's, or the application's answered one).
  LONG Open(Way way, const std::string& fault, Bytes& kept) {
    std::unique_ptr<vplat::ScopedFailure> failing;
    if (!fault.empty()) failing = std::make_unique<vplat::ScopedFailure>(fault);
    if (way == Way::kPrintersFolder) {
      const LONG answer = vplat::open_printing_preferences(nullptr, printer_);
      kept = StoredDevmode();
      return answer;
    }
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    kept = DriverDevmode(printer);
    const LONG answer = ApplicationSheet(printer, nullptr, kept);
    ClosePrinter(printer);
    return answer;
  }

  // What each way answers for a sheet ended with OK or Cancel, and for one
  // never shown.
  static LONG Ok(Way way) { return way == Way::kPrintersFolder ? CPSUI_OK : IDOK; }
  static LONG Cancelled(Way way) { return way == Way::kPrintersFolder ? CPSUI_CANCEL : IDCANCEL; }

  static std::vector<std::u16string> Told() {
    std::vector<std::u16string> texts;
    for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
    vplat::clear_message_boxes();
    return texts;
  }
};

std::u16string NotShown(int error) {
  return u"These settings cannot be shown (error " + vplat::from_utf8(std::to_string(error)) +
         u"). The window closes without changing any of them.";
}

// A page of the sheet that cannot be made: the sheet is not shown (its
// templates are read before it shows) or closes as its Cancel does (a tab's
// page whose windows fail as the user chooses the tab). Either way the user
// is told, with the error, and the DEVMODE kept is the one the sheet opened
// on: the duplex chosen before the failure is not kept, and the next job
// prints on one side.
TEST_F(UnmadePagesTest, APageThatCannotBeMadeIsToldAndTheSheetKeepsNothing) {
  const char* const pictures[] = {"unmade_page_template.png", "unmade_tab_window.png"};
  for (const char* picture : pictures) std::filesystem::remove(Picture(picture));
  // How many windows the sheet makes up to its first wait, and for the paper
  // source page.
  unsigned long to_first_wait = 0, for_tab = 0;
  {
    SheetSteps user({[&](HWND frame) {
                       to_first_wait = vplat::call_count("CreateWindowExW");
                       choose_tab(u"Paper Source")(frame);
                       for_tab = vplat::call_count("CreateWindowExW") - to_first_wait;
                     },
                     [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(frame, IDCANCEL))); }},
                    {});
    vplat::reset_call_counts();
    Bytes kept;
    ASSERT_EQ(Open(Way::kPrintersFolder, "", kept), CPSUI_CANCEL);
    ASSERT_EQ(user.done(), 2u);
  }
  ASSERT_GT(to_first_wait, 8u);
  ASSERT_GT(for_tab, 4u);
  struct Row {
    std::string fault;         // failing from the start
    unsigned long window = 0;  // else the window that fails, of the sheet or of the tab
    bool at_start = true;      // the sheet is never shown
    int error;
  };
  std::vector<Row> rows;
  for (int id : {kBasicPage, kPaperSourcePage, kColourPage, kWatermarkPage, kOtherPage})
    rows.push_back({"DialogTemplate/" + std::to_string(id), 0, true, 1814});
  // The sheet's windows up to its first page's, spread from the first to
  // the one before the last (the last, the pages' tooltip window, the sheet
  // goes without); then the windows of the chosen tab.
  for (unsigned long i = 0; i < kSpread; ++i) rows.push_back({"", i * (to_first_wait - 2) / (kSpread - 1), true, 8});
  for (unsigned long i = 0; i < kSpread; ++i) rows.push_back({"", i * (for_tab - 1) / (kSpread - 1), false, 8});

  const Bytes untouched = DriverDevmode();
  ASSERT_FALSE(untouched.empty());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const Row& row = rows[n];
    const Way way = WayOf(n);
    SCOPED_TRACE(
        std::string(Name(way)) + ": " + (row.fault.empty() ? "window " : row.fault + " ") +
        (row.fault.empty() ? std::to_string(row.window) + (row.at_start ? " of the sheet" : " of the tab") : ""));
    vplat::clear_message_boxes();
    std::string picture;
    if (row.fault.ends_with(std::to_string(kBasicPage))) picture = "unmade_page_template.png";
    if (!row.at_start && row.window == 0) picture = "unmade_tab_window.png";
    std::unique_ptr<vplat::ScopedFailure> early;
    if (row.fault.empty() && row.at_start)
      early = std::make_unique<vplat::ScopedFailure>("CreateWindowExW", 0, 1, static_cast<int>(row.window));
    SheetSteps user({ChooseLongEdge(),
                     [&](HWND frame) {
                       vplat::ScopedFailure failing("CreateWindowExW", 0, 1, static_cast<int>(row.window));
                       choose_tab(u"Paper Source")(frame);
                     },
                     ClickOk()},
                    picture.empty() ? std::filesystem::path() : Picture(picture));
    Bytes kept;
    const LONG answer = Open(way, row.fault, kept);
    early.reset();
    EXPECT_EQ(Told(), std::vector<std::u16string>{NotShown(row.error)});
    if (row.at_start) {
      EXPECT_EQ(user.done(), 0u) << "the sheet showed";
      EXPECT_LT(answer, 0);
    } else {
      EXPECT_EQ(user.done(), 2u) << "the sheet went on without the tab";
      EXPECT_EQ(answer, Cancelled(way));
    }
    if (way == Way::kPrintersFolder) EXPECT_BYTES_EQ(kept, untouched);
    EXPECT_TRUE(ui::unscripted_dialogs().empty());
    ui::clear_unscripted_dialogs();
  }
  for (const char* picture : pictures)
    EXPECT_TRUE(std::filesystem::exists(Picture(picture))) << picture;
  SIZE printable{};
  EXPECT_EQ(DuplexLines(PrintThreePages(StoredDevmode(), printable)), std::vector<std::string>{"@PJL SET DUPLEX=OFF"});
}

// A dialog or the paper sheet of a page that cannot be made never opens:
// the user is told, with the error, and the page stays as it was, working;
// the sheet's OK keeps what the user chose on it, which the next job
// prints. A paper sheet's tab that cannot be made closes the paper sheet as
// its Cancel does, and the document sheet goes on.
TEST_F(UnmadePagesTest, ADialogThatCannotBeMadeIsToldAndThePageKeepsWorking) {
  const char* const pictures[] = {"unmade_dialog_template.png", "unmade_paper_sheet_tab.png"};
  for (const char* picture : pictures) std::filesystem::remove(Picture(picture));
  const struct {
    const char* name;
    Step open;  // opens the dialog or sheet with the fault armed
    int error;
    const char* picture;
  } rows[] = {
      {"the font options dialog's template",
       [](HWND frame) {
         choose_tab(u"Other Settings")(frame);
         vplat::ScopedFailure missing("DialogTemplate/" + std::to_string(kFontOptionsDialog));
         EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kFontOptions)));
       },
       1814, "unmade_dialog_template.png"},
      {"the paper sheet's margins tab",
       [](HWND frame) {
         bool chosen = false;
         ui::ScopedModalScript paper([&](HWND sheet) {
           if (!ui::find_id(sheet, IDC_PROPSHEET_TAB)) {
             SavePicture(sheet, "unmade_paper_sheet_tab.png");
             return false;
           }
           if (chosen) return false;
           chosen = true;
           vplat::ScopedFailure failing("CreateWindowExW", 0, 1, 0);
           choose_tab(u"Paper Margins")(sheet);
           return true;
         });
         EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kPaperSettings)));
         EXPECT_TRUE(chosen);
       },
       8, ""},
      {"a window of the font options dialog",
       [](HWND frame) {
         choose_tab(u"Other Settings")(frame);
         vplat::ScopedFailure failing("CreateWindowExW", 0, 1, 2);
         EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kFontOptions)));
       },
       8, ""},
      {"the paper sheet's first page",
       [](HWND frame) {
         vplat::ScopedFailure missing("DialogTemplate/" + std::to_string(kBindingPage));
         EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kPaperSettings)));
       },
       1814, ""},
  };
  // The sanitizer build takes the first two, one each way.
  for (std::size_t n = 0; n < std::size(rows) && n < kSpread; ++n) {
    const auto& row = rows[n];
    const Way way = WayOf(n);
    SCOPED_TRACE(std::string(Name(way)) + ": " + row.name);
    vplat::clear_message_boxes();
    bool working = false;
    // Long edge, or short edge where the sheet opens on long edge already:
    // what the sheet keeps is the user's choice of this sheet.
    bool long_edge = true;
    SheetSteps user({[&](HWND frame) {
                       HWND list = GetDlgItem(current_page(frame), kDuplex);
                       long_edge = vplat::testing::window_text(list) != u"Long Edge";
                       EXPECT_TRUE(ui::choose(list, long_edge ? u"Long Edge" : u"Short Edge"));
                     },
                     row.open,
                     [&](HWND frame) {
                       // The sheet is up, on a page of its own.
                       working = current_page(frame) && IsWindowVisible(current_page(frame));
                       EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
                     }},
                    *row.picture ? Picture(row.picture) : std::filesystem::path());
    Bytes kept;
    EXPECT_EQ(Open(way, "", kept), Ok(way));
    EXPECT_EQ(user.done(), 3u);
    EXPECT_TRUE(working);
    EXPECT_EQ(Told(), std::vector<std::u16string>{NotShown(row.error)});
    ASSERT_GE(kept.size(), sizeof(DEVMODEW));
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(kept.data())->dmDuplex, long_edge ? DMDUP_VERTICAL : DMDUP_HORIZONTAL);
    SIZE printable{};
    const Bytes stream = PrintThreePages(kept, printable);
    EXPECT_EQ(DuplexLines(stream), std::vector<std::string>{"@PJL SET DUPLEX=ON"});
    EXPECT_NE(std::string(stream.begin(), stream.end()).find(long_edge ? "BINDING=LONGEDGE" : "BINDING=SHORTEDGE"),
              std::string::npos);
  }
  for (const char* picture : pictures)
    EXPECT_TRUE(std::filesystem::exists(Picture(picture))) << picture;
}

}  // namespace
}  // namespace vorlui_test
