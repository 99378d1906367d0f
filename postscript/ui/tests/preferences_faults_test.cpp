// Secure Print set up in "Printing Preferences" as a user does it (the
// printers folder's sheet, Secure Print chosen, ann and 1234 typed in its
// dialog, OK, OK) while one stand-in call fails once: a read or a write of
// the printer's data, the printer's opening, the DEVMODE's saving, a text's
// conversion. Whatever fails, the sheet either keeps what the user typed,
// as the run without a fault does, or tells the user and is not answered
// as kept. A PIN is never kept in clear nor shortened.
#include <filesystem>
#include <map>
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

constexpr int kJobType = 10902;
constexpr int kSecurePrintDialog = 11100;
constexpr int kUserId = 11104;
constexpr int kPin = 11106;
constexpr int kDialogOk = 10000;

// Of the calls of a kind, every so many fail in turn (and always the first
// and the last); the sanitizer build, several times slower, fewer.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kStride = 15;
#else
constexpr unsigned long kStride = 5;
#endif

std::filesystem::path Pictured(const std::string& file) { return std::filesystem::path(TAMSUI_TEST_PICTURES) / file; }

// What a run of the flow saw.
struct FlowRun {
  LONG answer = 0;
  std::size_t done = 0;
  bool open_after_ok = false;
  std::vector<std::u16string> told;
  std::string header;         // the next job's PJL header
  std::u16string stored_pin;  // the PIN as the user's store keeps it
  // The calls of each watched kind made from the sheet's opening.
  std::vector<unsigned long> calls;
};

constexpr const char* kWatched[] = {"GetPrinterDataW", "SetPrinterDataW", "OpenPrinterW", "SetPrinterW",
                                    "WideCharToMultiByte"};

// A printer with its hard disk installed, where jobs may be stored.
class PreferencesFaultsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
    using namespace std::string_literals;
    InstallOptions("Option2\0True\0\n\0"s);
  }

  // The user's kept preferences go back to a normal job.
  void ForgetSecurePrint() {
    SheetSteps normal({choose_tab(u"Papier/sortie"),
                       [](HWND frame) {
                         EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kJobType), u"Normal"));
                         EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
                       }},
                      {});
    ASSERT_EQ(vplat::open_printing_preferences(nullptr, kPrinter), CPSUI_OK);
  }

  // The flow with `call` failing once after `skip` of its calls from the
  // sheet's opening (none when empty); message boxes pictured as `picture`
  // when given.
  FlowRun Flow(const std::string& call, unsigned long skip, const std::string& picture = {}) {
    ForgetSecurePrint();
    vplat::clear_message_boxes();
    FlowRun run;
    int typed = 0;
    const ui::ModalScript in_dialog = [&](HWND d) {
      // A message the dialog shows, pictured as the sheet's are.
      if (ui::dialog_template_id(d) == 0 && !picture.empty() && !std::filesystem::exists(Pictured(picture)))
        EXPECT_TRUE(ui::save_png(d, Pictured(picture)));
      if (ui::dialog_template_id(d) != kSecurePrintDialog) return false;
      // Typed once; a dialog that stays open after OK hears OK once more.
      if (typed++ == 0) {
        // Over what an earlier run kept.
        SetDlgItemTextW(d, kUserId, u"");
        ui::type(GetDlgItem(d, kUserId), u"ann");
        ui::pump();
        SetDlgItemTextW(d, kPin, u"");
        ui::type(GetDlgItem(d, kPin), u"1234");
      } else if (typed > 2) {
        return false;
      }
      return ui::click(GetDlgItem(d, kDialogOk));
    };
    SheetSteps user({choose_tab(u"Papier/sortie"),
                     [&](HWND frame) {
                       ui::ScopedModalScript dialog(in_dialog);
                       EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kJobType), u"Secure Print"));
                       ui::pump();
                     },
                     [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK))); },
                     [&](HWND frame) {
                       run.open_after_ok = true;
                       EXPECT_TRUE(ui::click(GetDlgItem(frame, IDCANCEL)));
                     }},
                    picture.empty() ? std::filesystem::path() : Pictured(picture));
    vplat::reset_call_counts();
    {
      std::unique_ptr<vplat::ScopedFailure> failing;
      if (!call.empty()) failing = std::make_unique<vplat::ScopedFailure>(call, 0, 1, static_cast<int>(skip));
      run.answer = vplat::open_printing_preferences(nullptr, kPrinter);
    }
    for (const char* name : kWatched) run.calls.push_back(vplat::call_count(name));
    run.done = user.done();
    for (const auto& box : vplat::message_boxes()) run.told.push_back(box.text);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    if (dc) {
      const DWORD job = vplat::testing::PrintTwoPages(dc);
      DeleteDC(dc);
      const std::string spooled = vplat::testing::SpooledJob(job);
      run.header = spooled.substr(0, spooled.find("%!PS"));
    }
    WCHAR pin[65] = {};
    if (pscommon::PrinterDataStore(OpenPrinter()).GetSecurePrintPin(pin, sizeof pin, pscommon::PrinterDataSource::User))
      run.stored_pin = pin;
    return run;
  }
};

std::string Joined(const std::vector<std::u16string>& texts) {
  std::string out;
  for (const auto& t : texts) out += vplat::to_utf8(t) + "\n";
  return out;
}

TEST_F(PreferencesFaultsTest, AFailedCallIsToldOrWhatTheUserTypedIsKeptAndThePinNeverInClear) {
  // Counted over what the first run keeps, as every later run starts.
  ASSERT_EQ(Flow("", 0).answer, CPSUI_OK);
  const FlowRun clean = Flow("", 0);
  ASSERT_EQ(clean.answer, CPSUI_OK);
  ASSERT_TRUE(clean.told.empty()) << Joined(clean.told);
  const auto key = clean.header.find("@PJL SET HOLDKEY=\"");
  ASSERT_NE(key, std::string::npos) << clean.header;
  const std::string held_key = clean.header.substr(key, clean.header.find("\r\n", key) - key);
  EXPECT_EQ(held_key, "@PJL SET HOLDKEY=\"eqwW5w==\"");
  EXPECT_NE(clean.header.find("@PJL SET USERNAME=\"ann\""), std::string::npos);
  const std::u16string stored_pin = clean.stored_pin;
  ASSERT_FALSE(stored_pin.empty());
  ASSERT_NE(stored_pin, u"1234");

  struct Row {
    std::string call;
    unsigned long skip;
  };
  std::vector<Row> rows;
  for (std::size_t k = 0; k < std::size(kWatched); ++k) {
    const unsigned long made = clean.calls[k];
    for (unsigned long i = 0; i < made; ++i)
      if (i % kStride == 0 || i + 1 == made) rows.push_back({kWatched[k], i});
  }
  // The new messages, as the user sees them.
  const std::map<std::string, std::string> pictures = {
      {"SetPrinterDataW 0", "preferences_not_kept_no_rights.png"},
      {"SetPrinterW 0", "preferences_not_saved.png"},
  };
  std::size_t told_runs = 0;
  for (const Row& row : rows) {
    const std::string name = row.call + " " + std::to_string(row.skip);
    SCOPED_TRACE(name);
    const auto pictured = pictures.find(name);
    const std::string picture = pictured == pictures.end() ? std::string() : pictured->second;
    if (!picture.empty()) std::filesystem::remove(Pictured(picture));
    const FlowRun run = Flow(row.call, row.skip, picture);
    // No PIN in clear, nor another PIN's key, printed or kept.
    EXPECT_EQ(run.header.find("HOLDKEY=\"1234\""), std::string::npos) << run.header;
    const auto at = run.header.find("@PJL SET HOLDKEY=\"");
    if (at != std::string::npos) EXPECT_EQ(run.header.substr(at, held_key.size() + 2), held_key + "\r\n");
    EXPECT_TRUE(run.stored_pin.empty() || run.stored_pin == stored_pin) << vplat::to_utf8(run.stored_pin);
    if (run.answer == CPSUI_OK) {
      // Answered as kept: kept as the user typed it.
      EXPECT_EQ(run.header, clean.header) << Joined(run.told);
      EXPECT_FALSE(run.open_after_ok);
    } else {
      // Not kept: the user was told why.
      EXPECT_FALSE(run.told.empty()) << "answered " << run.answer << " without a word";
      ++told_runs;
    }
    if (!picture.empty()) EXPECT_TRUE(std::filesystem::exists(Pictured(picture)));
  }
  EXPECT_GT(told_runs, 0u);
}

// The printer's capability read at OK, the user's id or PIN written, the
// DEVMODE saved: each failure is told in its own words and not answered as
// kept (the sheet stays open after its OK, or the printers folder answers
// the failure). A text whose check at the dialog's OK cannot be made is
// told so, and the next OK keeps it whole.
TEST_F(PreferencesFaultsTest, AWriteOrReadAtOkThatFailsIsToldInItsWordsAndNotAnsweredAsKept) {
  // Counted over what the first run keeps, as every later run starts.
  ASSERT_EQ(Flow("", 0).answer, CPSUI_OK);
  const FlowRun clean = Flow("", 0);
  ASSERT_EQ(clean.answer, CPSUI_OK);
  const unsigned long reads = clean.calls[0];
  const unsigned long conversions = clean.calls[4];
  ASSERT_GT(reads, 0u);
  ASSERT_GT(conversions, 4u);
  const struct {
    std::string call;
    unsigned long skip;
    std::u16string said;
    bool kept = false;  // the dialog's second OK keeps what was typed
  } rows[] = {
      // The last read of the flow: whether the printer takes its PIN
      // scrambled.
      {"GetPrinterDataW", reads - 1,
       u"Ces réglages ne peuvent pas être conservés (erreur 8). Cliquez sur OK pour réessayer, ou sur Annuler pour "
       u"fermer la fenêtre sans eux."},
      {"SetPrinterDataW", 0,
       u"Ces réglages ne peuvent pas être conservés : vous n'avez pas le droit de les modifier (erreur 5). Cliquez sur "
       u"Annuler pour fermer la fenêtre sans eux."},
      {"SetPrinterW", 0, u"Printer settings could not be saved (error 5)."},
      // The user id's check at the dialog's OK (the last four conversions
      // are the two fields' checks there): not the rule's words, and the
      // dialog stays open for OK to check again.
      {"WideCharToMultiByte", conversions - 4,
       u"Ce texte ne peut pas être vérifié (erreur 87). Cliquez sur OK pour réessayer.", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    const std::string picture = "preferences_" + row.call + ".png";
    std::filesystem::remove(Pictured(picture));
    const FlowRun run = Flow(row.call, row.skip, picture);
    EXPECT_EQ(run.answer == CPSUI_OK, row.kept);
    EXPECT_EQ(run.told, std::vector<std::u16string>{row.said});
    EXPECT_TRUE(std::filesystem::exists(Pictured(picture)));
    // The sheet's own refusals keep it open; the printers folder's comes
    // once the sheet is gone.
    EXPECT_EQ(run.open_after_ok, !row.kept && row.call != "SetPrinterW");
    EXPECT_EQ(run.header.find("HOLDKEY=\"1234\""), std::string::npos) << run.header;
    if (row.kept) EXPECT_EQ(run.header, clean.header);
  }
}

}  // namespace
