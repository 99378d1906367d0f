// The plug-in's own tabs and dialogs that cannot be made, met as a user
// meets them: "Printing Preferences" opened from the printers folder and an
// application's document sheet, with a tab's template missing or one of the
// windows of a tab failing as the sheet makes it, and the Secure Print
// dialog that cannot be made. Each is told, with its error; the sheet closes
// as its Cancel does, and a Secure Print that could not ask for its user
// falls back to a normal job as the dialog's Cancel makes it. The next job
// prints what was kept.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ps_host.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPageSize = 10907;
constexpr int kJobType = 10902;
constexpr int kSecurePrintDialog = 11100;
constexpr int kDelayedPrintDialog = 11102;
constexpr int kOutputTab = 10900, kImageQualityTab = 12200, kOptionsTab = 11300;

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

// Where a picture of the tests is kept.
std::filesystem::path Pictured(const std::string& file) { return std::filesystem::path(TAMSUI_TEST_PICTURES) / file; }

// Saves a window's picture under the tests' picture folder.
void Keep(HWND window, const std::string& file) {
  std::filesystem::create_directories(TAMSUI_TEST_PICTURES);
  EXPECT_TRUE(ui::save_png(window, Pictured(file)));
}

std::u16string ItemText(HWND page, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(page, id, text, 255);
  return text;
}

std::u16string NotShown(int error) {
  return u"Ces réglages ne peuvent pas être affichés (erreur " + vplat::from_utf8(std::to_string(error)) +
         u"). La fenêtre se ferme sans en modifier aucun.";
}

std::vector<std::u16string> Told() {
  std::vector<std::u16string> texts;
  for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
  vplat::clear_message_boxes();
  return texts;
}

// A printer with its hard disk installed, where jobs may be stored.
class UnmadePagesTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
    using namespace std::string_literals;
    InstallOptions("Option2\0True\0\n\0"s);
    vplat::clear_message_boxes();
  }

  // The sheet opened the `way` a user opens it, `fault` failing from the
  // start (empty: none): its answer; the DEVMODE an application got back
  // stays in devmode_.
  LONG Open(Way way, const std::string& fault) {
    std::unique_ptr<vplat::ScopedFailure> failing;
    if (!fault.empty()) failing = std::make_unique<vplat::ScopedFailure>(fault);
    if (way == Way::kPrintersFolder) return vplat::open_printing_preferences(nullptr, kPrinter);
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    std::vector<BYTE> defaults(8192), answered(8192);
    LONG answer = DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(defaults.data()),
                                      nullptr, DM_OUT_BUFFER);
    if (answer == IDOK)
      answer = DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(answered.data()),
                                   reinterpret_cast<DEVMODEW*>(defaults.data()),
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    ClosePrinter(printer);
    devmode_ = answer == IDOK ? answered : defaults;
    return answer;
  }

  // The job the user's next document prints: with the printers folder's
  // DEVMODE (the user's own), or the one the application got back. Its PJL
  // header and its PostScript.
  std::string Print(Way way) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr,
                       way == Way::kPrintersFolder ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    EXPECT_NE(job, 0u);
    return vplat::testing::SpooledJob(job);
  }

  static LONG Cancelled(Way way) { return way == Way::kPrintersFolder ? CPSUI_CANCEL : IDCANCEL; }
  static LONG Ok(Way way) { return way == Way::kPrintersFolder ? CPSUI_OK : IDOK; }

  // A held job type whose dialog cannot be made: A5 chosen on the sheet
  // opened the `way` a user opens it, then `job_type` while `call` fails
  // once after `skip` of its calls; the dialog `dialog` (its `button`
  // pressed should it show anyway) must not show. The first window shown
  // instead is kept as `picture` (none when empty). The job type falls back
  // to a normal job, the user is told `told`, and the sheet's OK keeps the
  // A5: the next job prints on A5 and not held (`not_held`: header words it
  // must not carry).
  void ChooseUnmadeJobType(Way way, const char16_t* job_type, int dialog, int button, const std::string& call,
                           unsigned long skip, const std::vector<std::u16string>& told, const char* picture,
                           std::initializer_list<const char*> not_held) {
    bool asked = false, pictured = false;
    std::u16string shown_type;
    SheetSteps user({choose_tab(u"Papier/sortie"),
                     [&](HWND frame) {
                       HWND page = current_page(frame);
                       EXPECT_TRUE(ui::choose(GetDlgItem(page, kPageSize), u"A5"));
                       ui::pump();
                       ui::ScopedModalScript script([&](HWND shown) {
                         if (ui::dialog_template_id(shown) == dialog) {
                           asked = true;
                           return ui::click(GetDlgItem(shown, button));
                         }
                         if (*picture && !pictured) Keep(shown, picture);
                         pictured = true;
                         return false;
                       });
                       vplat::ScopedFailure failing(call, 0, 1, static_cast<int>(skip));
                       EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), job_type));
                       ui::pump();
                     },
                     [&](HWND frame) {
                       shown_type = ItemText(current_page(frame), kJobType);
                       EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
                     }},
                    {});
    EXPECT_EQ(Open(way, ""), Ok(way));
    EXPECT_EQ(user.done(), 3u);
    EXPECT_FALSE(asked) << "the dialog was made";
    EXPECT_EQ(Told(), told);
    EXPECT_EQ(shown_type, u"Normal");
    const std::string job = Print(way);
    const std::string header = job.substr(0, job.find("%!PS"));
    for (const char* word : not_held) EXPECT_EQ(header.find(word), std::string::npos) << header;
    EXPECT_NE(job.find("*PageSize A5"), std::string::npos) << "the sheet's OK did not keep the A5";
  }
};

// A tab that cannot be made: the sheet is not shown (the tabs' templates are
// read before it shows) or closes as its Cancel does (a tab whose windows
// fail as the user chooses it). Either way the user is told, with the
// error, and nothing is kept: the A5 chosen before the failure is not what
// the next job prints.
TEST_F(UnmadePagesTest, ATabThatCannotBeMadeIsToldAndTheSheetKeepsNothing) {
  const char* const pictures[] = {"unmade_tab_template.png", "unmade_tab_window.png"};
  for (const char* picture : pictures) std::filesystem::remove(Pictured(picture));
  // How many windows the sheet makes up to its first wait, and for the
  // layout tab.
  unsigned long to_first_wait = 0, for_tab = 0;
  {
    SheetSteps user({[&](HWND frame) {
                       to_first_wait = vplat::call_count("CreateWindowExW");
                       choose_tab(u"Disposition")(frame);
                       for_tab = vplat::call_count("CreateWindowExW") - to_first_wait;
                     },
                     [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(frame, IDCANCEL))); }},
                    {});
    vplat::reset_call_counts();
    ASSERT_EQ(Open(Way::kPrintersFolder, ""), CPSUI_CANCEL);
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
  for (int id : {kOutputTab, kImageQualityTab, kOptionsTab})
    rows.push_back({"DialogTemplate/" + std::to_string(id), 0, true, 1814});
  // The sheet's windows up to its first tab's, spread from the first to the
  // last; then the windows of the chosen tab.
  for (unsigned long i = 0; i < kSpread; ++i) rows.push_back({"", i * (to_first_wait - 1) / (kSpread - 1), true, 8});
  for (unsigned long i = 0; i < kSpread; ++i) rows.push_back({"", i * (for_tab - 1) / (kSpread - 1), false, 8});

  for (std::size_t n = 0; n < rows.size(); ++n) {
    const Row& row = rows[n];
    const Way way = WayOf(n);
    SCOPED_TRACE(std::string(Name(way)) + ": " +
                 (row.fault.empty()
                      ? "window " + std::to_string(row.window) + (row.at_start ? " of the sheet" : " of the tab")
                      : row.fault));
    std::string picture;
    if (row.fault.ends_with(std::to_string(kOutputTab))) picture = "unmade_tab_template.png";
    if (!row.at_start && row.window == 0) picture = "unmade_tab_window.png";
    std::unique_ptr<vplat::ScopedFailure> early;
    if (row.fault.empty() && row.at_start)
      early = std::make_unique<vplat::ScopedFailure>("CreateWindowExW", 0, 1, static_cast<int>(row.window));
    SheetSteps user({[](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPageSize), u"A5")); },
                     [&](HWND frame) {
                       vplat::ScopedFailure failing("CreateWindowExW", 0, 1, static_cast<int>(row.window));
                       choose_tab(u"Disposition")(frame);
                     },
                     [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK))); }},
                    picture.empty() ? std::filesystem::path() : Pictured(picture));
    const LONG answer = Open(way, row.fault);
    early.reset();
    EXPECT_EQ(Told(), std::vector<std::u16string>{NotShown(row.error)});
    if (row.at_start) {
      EXPECT_EQ(user.done(), 0u) << "the sheet showed";
      EXPECT_LT(answer, 0);
    } else {
      EXPECT_EQ(user.done(), 2u) << "the sheet went on without the tab";
      EXPECT_EQ(answer, Cancelled(way));
    }
  }
  for (const char* picture : pictures)
    EXPECT_TRUE(std::filesystem::exists(Pictured(picture))) << picture;
  const std::string job = Print(Way::kPrintersFolder);
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(job.find("*PageSize A5"), std::string::npos) << "the A5 of a sheet that closed was kept";
}

// Secure Print chosen while its dialog cannot be made (its template, its
// own object, a window of it): no dialog asks for the user and the
// password, so the user is told why, with the error, and the job type falls
// back to a normal job as the dialog's Cancel makes it. The sheet goes on,
// and its OK keeps the rest: the next job prints on A5, not held.
TEST_F(UnmadePagesTest, SecurePrintWhoseDialogCannotBeMadeIsToldAndFallsBackToANormalJob) {
  const char* const pictures[] = {"unmade_secure_print_template.png", "unmade_secure_print_object.png"};
  for (const char* picture : pictures) std::filesystem::remove(Pictured(picture));
  // The allocations and windows the choice makes until its dialog waits.
  unsigned long allocations = 0, windows = 0;
  {
    vplat::testing::SheetSteps steps({
        choose_tab(u"Papier/sortie"),
        [&](HWND frame) {
          const unsigned long heap = vplat::call_count("HeapAlloc"), made = vplat::call_count("CreateWindowExW");
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kSecurePrintDialog) return false;
            allocations = vplat::call_count("HeapAlloc") - heap;
            windows = vplat::call_count("CreateWindowExW") - made;
            return ui::click(GetDlgItem(dialog, 10001));
          });
          EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kJobType), u"Secure Print"));
          ui::pump();
        },
        vplat::testing::click_button(u"Cancel"),
    });
    ASSERT_EQ(Open(Way::kPrintersFolder, ""), CPSUI_CANCEL);
    Told();
  }
  ASSERT_GT(allocations, 0u);
  ASSERT_GT(windows, 4u);
  // The dialog's Cancel, which a dialog that could not make one of its
  // controls presses itself.
  const std::u16string turned_normal =
      u"L'impression sécurisée/impr. de contrôle n'est pas disponible car l'ID "
      u"utilisateur n'est pas spécifiée.\n"
      u"Le type de travail va être changé en impression normale. ";
  const struct Row {
    std::string call;
    unsigned long skip;  // counted from the choice of Secure Print
    std::vector<std::u16string> told;
    const char* picture;
  } rows[] = {
      {"DialogTemplate/" + std::to_string(kSecurePrintDialog), 0, {NotShown(1814)}, "unmade_secure_print_template.png"},
      // The dialog's own object, the first allocation after the choice;
      // then one of its controls, the last before it waits.
      {"HeapAlloc", 0, {NotShown(8)}, "unmade_secure_print_object.png"},
      {"CreateWindowExW", windows / 2, {NotShown(8)}, ""},
      {"HeapAlloc", allocations - 1, {NotShown(8), turned_normal}, ""},
      {"CreateWindowExW", windows - 1, {NotShown(8)}, ""},
  };
  // The sanitizer build takes the first rows, each way.
  for (std::size_t n = 0; n < std::size(rows) && n < kSpread + 1; ++n) {
    const Row& row = rows[n];
    const Way way = WayOf(n);
    SCOPED_TRACE(std::string(Name(way)) + ": " + row.call + " " + std::to_string(row.skip));
    ChooseUnmadeJobType(way, u"Secure Print", kSecurePrintDialog, 10001, row.call, row.skip, row.told, row.picture,
                        {"HOLD"});
  }
  for (const char* picture : pictures)
    EXPECT_TRUE(std::filesystem::exists(Pictured(picture))) << picture;
}

// Delayed Print chosen while its dialog cannot be made (its template, its
// own object): no dialog showed the start time, so the user is told why,
// with the error, and the job type falls back to a normal job, as for
// Secure and Proof Print: never held until a time nobody saw. The sheet's
// OK keeps the rest.
TEST_F(UnmadePagesTest, DelayedPrintWhoseDialogCannotBeMadeIsToldAndFallsBackToANormalJob) {
  // The sample model's printer, taking a start time.
  ASSERT_TRUE(
      pscommon::PrinterDataStore(OpenPrinter()).SetSupportCapability(0x33A70 | pscommon::kCapabilityDelayedPrint));
  const char* const picture = "unmade_delayed_print_template.png";
  std::filesystem::remove(Pictured(picture));
  const struct Row {
    std::string call;
    std::u16string told;
  } rows[] = {
      {"DialogTemplate/" + std::to_string(kDelayedPrintDialog), NotShown(1814)},
      // The dialog's own object, the first allocation after the choice.
      {"HeapAlloc", NotShown(8)},
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    const Row& row = rows[n];
    const Way way = WayOf(n);
    SCOPED_TRACE(std::string(Name(way)) + ": " + row.call);
    ChooseUnmadeJobType(way, u"Delayed Print", kDelayedPrintDialog, 10000, row.call, 0, {row.told},
                        n == 0 ? picture : "", {"PRTM", "HOLD"});
  }
  EXPECT_TRUE(std::filesystem::exists(Pictured(picture)));
}

}  // namespace
