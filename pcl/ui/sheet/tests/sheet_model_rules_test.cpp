// Every constraint rule of the sample model as the sheet shows it: a value a
// rule refuses is left out of its list, a value a rule asks about is
// chosen and the question comes. The rules on the printer's own pages are
// driven in "Printing Preferences" (the installed options set on the device
// sheet first, as a user sets them); staple, punch and fold, which no page
// of this model offers, on the engine's test page over the same rules. The
// answers to the questions about envelopes and two-sided printing, and about
// a booklet's duplex, reach the job's header as the page shows them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control_page.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPaper = 1006, kDuplex = 1012, kPagesPerSheet = 1351, kPageOrder = 1007, kJobType = 1699,
              kLayoutButton = 1352, kFavourites = 1013;
constexpr int kSource = 1016;
constexpr int kLayoutDialog = 529, kLayoutOk = 1092;
constexpr int kOptionList = 1046, kOptionValue = 3742;
// The engine's test page: its staple, punch and fold lists.
constexpr int kStaple = 1540, kPunch = 1541, kFold = 1542;
constexpr std::int32_t kEnvelope10 = 20;  // the paper id of Envelope #10

std::vector<std::u16string> Rows(HWND combo) {
  std::vector<std::u16string> rows;
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::u16string row(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row.data()));
    row.resize(std::char_traits<char16_t>::length(row.c_str()));
    rows.push_back(row);
  }
  return rows;
}

std::string Utf8(const std::vector<std::u16string>& rows) {
  std::string out;
  for (const auto& row : rows) out += vplat::to_utf8(row) + "|";
  return out;
}

// Where a rule is driven.
enum class Where { kBasic, kPaperSource, kLayoutDialog, kTestPage };

struct RuleCase {
  const char* rule;
  std::vector<std::pair<const char16_t*, const char16_t*>> installed;  // set on the device sheet first
  Where where;
  std::vector<std::pair<int, const char16_t*>> first;  // choices made before the rule's
  int control;
  const char16_t* value;  // the value the rule concerns
  // A refused value is missing from the list; a value the rule asks about
  // brings this question.
  std::u16string question;
};

class ModelRulesTest : public ControlPageTest {
 protected:
  // Sets an installed option on the device options page of the device sheet.
  void SetInstalled(const char16_t* option, const char16_t* value) {
    SheetSteps steps({
        choose_tab(u"Device Options"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          HWND list = GetDlgItem(page, kOptionList);
          const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
          for (LRESULT i = 0; i < n; ++i) {
            std::u16string row(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
            row.resize(std::char_traits<char16_t>::length(row.c_str()));
            if (row.starts_with(std::u16string(option) + u"\t")) EXPECT_TRUE(ui::choose(list, row));
          }
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kOptionValue), value)) << vplat::to_utf8(option);
        },
        click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 3u);
  }

  // Drives one rule: the lists of the page after the earlier choices, by
  // control, and the rule's value chosen when the case asks about it.
  using Lists = std::map<int, std::vector<std::u16string>>;
  Lists Drive(const RuleCase& c) {
    Lists rows;
    const auto on_page = [&](HWND page) {
      for (const auto& [control, value] : c.first) EXPECT_TRUE(ui::choose(GetDlgItem(page, control), value));
      for (const int list : {kDuplex, kPageOrder, kJobType, kSource, kStaple, kPunch, kFold})
        if (HWND control = GetDlgItem(page, list)) rows[list] = Rows(control);
      if (!c.question.empty()) EXPECT_TRUE(ui::choose(GetDlgItem(page, c.control), c.value));
    };
    if (c.where == Where::kTestPage) {
      RunPage(on_page);
      return rows;
    }
    SheetSteps steps({
        choose_tab(c.where == Where::kPaperSource ? u"Paper Source" : u"Basic"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          if (c.where != Where::kLayoutDialog) return on_page(page);
          for (const auto& [control, value] : c.first) EXPECT_TRUE(ui::choose(GetDlgItem(page, control), value));
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
            HWND button = ui::find_text(dialog, c.value);
            // A refused button is there, greyed.
            if (c.question.empty())
              EXPECT_TRUE(button && !IsWindowEnabled(button));
            else
              EXPECT_TRUE(ui::click(button));
            return ui::click(GetDlgItem(dialog, kLayoutOk));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
    return rows;
  }
};

TEST_F(ModelRulesTest, EveryRuleOfTheSampleModelShowsOnTheSheet) {
  // A question names what its settings are now and what they become.
  const auto question = [](const std::u16string& change, const std::u16string& now, const std::u16string& after) {
    return u"Setting " + change + u" changes these settings.\nNow:\n" + now + u"After the change:\n" + after +
           u"Do you want to go on?";
  };
  // What the rows choose and the installed options they change stay as the
  // rows go: the rows on the printer's own state come first.
  const RuleCase cases[] = {
      {"lcf-needs-option", {}, Where::kPaperSource, {}, kSource, u"Large Capacity Feeder", {}},
      {"cassette-3-needs-feeder", {}, Where::kPaperSource, {}, kSource, u"Cassette 3", {}},
      {"cassette-4-needs-feeder", {}, Where::kPaperSource, {}, kSource, u"Cassette 4", {}},
      {"booklet-is-two-sided", {}, Where::kLayoutDialog, {}, 0, u"Booklet",
       question(u"Layout to Booklet", u"Duplex Printing: Off\n", u"Duplex Printing: Short Edge\n")},
      // The poster's tiles come along without a rule of their own asking.
      {"poster-is-one-up", {}, Where::kLayoutDialog, {{kPagesPerSheet, u"2"}}, 0, u"Poster",
       question(u"Layout to Poster", u"Pages per Sheet: 2\nPoster: Off\n", u"Pages per Sheet: 1\nPoster: 2 x 2\n")},
      {"staple-needs-stapler", {}, Where::kTestPage, {}, kStaple, u"Top Left", {}},
      {"punch-needs-unit", {}, Where::kTestPage, {}, kPunch, u"2 Holes", {}},
      {"fold-needs-unit", {}, Where::kLayoutDialog, {}, 0, u"By folds", {}},
      {"no-staple-on-envelopes", {}, Where::kTestPage, {}, kStaple, u"Top Left",
       question(u"Staple to Top Left", u"Paper Size: Envelope #10\n", u"Paper Size: Letter\n")},
      // Envelopes and two-sided printing, each chosen after the other; both
      // questions are answered Cancel, which keeps the choice made first.
      {"envelopes-one-sided", {}, Where::kBasic, {{kDuplex, u"Long Edge"}}, kPaper, u"Envelope #10",
       question(u"Paper Size to Envelope #10", u"Duplex Printing: Long Edge\n", u"Duplex Printing: Off\n")},
      {"two-sided-not-on-envelopes", {}, Where::kBasic, {{kDuplex, u"Off"}, {kPaper, u"Envelope #10"}}, kDuplex,
       u"Long Edge", question(u"Duplex Printing to Long Edge", u"Paper Size: Envelope #10\n", u"Paper Size: Letter\n")},
      {"stored-jobs-need-storage", {{u"Hard disk", u"Not installed"}}, Where::kBasic, {}, kJobType, u"Secure Print",
       {}},
      {"box-needs-hard-disk", {{u"RAM disk", u"Installed"}}, Where::kBasic, {}, kJobType, u"Box Print", {}},
      {"duplex-needs-unit", {{u"Duplex unit", u"Not installed"}}, Where::kBasic, {}, kDuplex, u"Long Edge", {}},
      {"two-up-order", {}, Where::kBasic, {{kPagesPerSheet, u"2"}}, kPageOrder, u"Right, then Down", {}},
      {"two-up-order-none", {}, Where::kBasic, {{kPagesPerSheet, u"2"}}, kPageOrder, u"None", {}},
      {"many-up-order", {}, Where::kBasic, {{kPagesPerSheet, u"4"}}, kPageOrder, u"Left to Right", {}},
  };
  // A refusal on a page already seen in the same state is read from that
  // visit.
  std::optional<std::pair<Where, ModelRulesTest::Lists>> seen;
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.rule);
    if (!c.installed.empty() || !c.question.empty() || !c.first.empty()) seen.reset();
    for (const auto& [option, value] : c.installed) SetInstalled(option, value);
    if (c.where == Where::kTestPage && !c.question.empty()) {
      // The stapler is there; the paper is an envelope.
      ASSERT_EQ(View().SetNumber(DDMID::Stapler, 1), SettingStatus::Ok);
      ASSERT_EQ(View().SetNumber(DDMID::PaperSize, kEnvelope10), SettingStatus::Ok);
    }
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({IDCANCEL});
    if (!seen || seen->first != c.where) seen.emplace(c.where, Drive(c));
    const std::vector<std::u16string>& rows = seen->second[c.control];
    if (!c.question.empty()) seen.reset();
    std::vector<std::u16string> questions;
    for (const auto& box : vplat::message_boxes()) questions.push_back(box.text);
    if (c.question.empty()) {
      // Refused: the value is not offered, and nobody is asked.
      if (c.control) EXPECT_EQ(std::find(rows.begin(), rows.end(), c.value), rows.end()) << Utf8(rows);
      EXPECT_TRUE(questions.empty()) << Utf8(questions);
    } else {
      EXPECT_EQ(questions, std::vector<std::u16string>{c.question});
    }
  }
}

// A booklet chosen in the layout dialog, the question answered OK: back on
// the page, the duplex list shows the edge the rule chose.
TEST_F(ModelRulesTest, ThePageShowsTheDuplexTheBookletsRuleChose) {
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDOK});
  std::u16string before, after;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        before = window_text(GetDlgItem(page, kDuplex));
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
          EXPECT_TRUE(ui::click(ui::find_text(dialog, u"Booklet")));
          return ui::click(GetDlgItem(dialog, kLayoutOk));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
        after = window_text(GetDlgItem(page, kDuplex));
        SavePicture(page, "model_rules_booklet_duplex_page.png");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(before, u"Off");
  EXPECT_EQ(after, u"Short Edge");
  // What the page shows is what the sheet's OK keeps.
  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex, DMDUP_HORIZONTAL);
}

// The header lines a job's duplex is printed by, in order.
std::string DuplexLines(const Bytes& stream) {
  const auto decoded = vtest::xl::DecodeJob(stream);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  std::string lines;
  for (const auto& line : decoded.job.header)
    if (line.text.starts_with("@PJL SET DUPLEX=") || line.text.starts_with("@PJL SET BINDING="))
      lines += line.text + "\n";
  return lines;
}

// What the duplex shows stands in the header as the printer takes it.
std::string HeaderFor(const std::u16string& duplex) {
  if (duplex == u"Off") return "@PJL SET DUPLEX=OFF\n";
  if (duplex == u"Long Edge") return "@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n";
  return "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n";
}

// Envelope #10, then two-sided printing: the question offers the default
// paper. Cancel keeps the envelope and prints it on one side; OK prints on
// both sides of the default paper.
TEST_F(ModelRulesTest, TwoSidedChosenOnAnEnvelopeAsksForPaperAndTheAnswerReachesTheJob) {
  struct Case {
    int answer;
    const char16_t *duplex, *paper;
  } cases[] = {{IDCANCEL, u"Off", u"Envelope #10"}, {IDOK, u"Long Edge", u"Letter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == IDOK ? "OK" : "Cancel");
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    std::u16string duplex_after, paper_after;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kDuplex), u"Off"));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaper), u"Envelope #10"));
          ui::ScopedModalScript box([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) == 0 && c.answer == IDOK)
              SavePicture(dialog, "model_rules_envelope_question.png");
            return false;
          });
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kDuplex), u"Long Edge"));
          duplex_after = window_text(GetDlgItem(page, kDuplex));
          paper_after = window_text(GetDlgItem(page, kPaper));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(vplat::message_boxes().size(), 1u);
    EXPECT_EQ(duplex_after, c.duplex);
    EXPECT_EQ(paper_after, c.paper);
    const Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex,
              c.answer == IDOK ? DMDUP_VERTICAL : DMDUP_SIMPLEX);

    SIZE printable{};
    const Bytes stream = PrintThreePages(devmode, printable);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(DuplexLines(stream), HeaderFor(c.duplex));
    const auto decoded = vtest::xl::DecodeJob(stream);
    for (const auto& op : decoded.job.ops)
      if (c.answer != IDOK) EXPECT_FALSE(op.has(vorlgfx::XLAttribute::DuplexPageMode)) << op.str();
    // One rendering proves the one-sided envelope job.
    if (c.answer == IDOK) continue;
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    std::filesystem::path out;
    ASSERT_EQ(Render(stream, 50, 3, out), "");
    std::filesystem::copy_file(out / "page-1.png", Picture("model_rules_envelope_one_sided_page-1.png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A booklet turns on its short edge. Another duplex chosen on the Basic
// page afterwards asks whether the booklet may go: OK prints that duplex
// without the booklet, Cancel keeps the booklet and its short edge. The
// "Booklet" favourite brings the short edge along. Whatever happens, the
// job's header says what the page shows.
TEST_F(ModelRulesTest, ADuplexChosenAfterABookletAsksAndTheJobSaysWhatThePageShows) {
  struct Case {
    const char* what;
    const char16_t* duplex;  // chosen after the booklet; null: the favourite instead
    int answer;
    const char16_t* shown;
    std::u16string question;
  };
  const auto asks = [](const char16_t* duplex) {
    return std::u16string(u"Setting Duplex Printing to ") + duplex +
           u" changes these settings.\nNow:\nLayout: Booklet\nAfter the change:\nLayout: Normal\n"
           u"Do you want to go on?";
  };
  const Case cases[] = {
      {"long edge, OK", u"Long Edge", IDOK, u"Long Edge", asks(u"Long Edge")},
      {"off, OK", u"Off", IDOK, u"Off", asks(u"Off")},
      {"long edge, Cancel", u"Long Edge", IDCANCEL, u"Short Edge", asks(u"Long Edge")},
      {"the Booklet favourite", nullptr, IDOK, u"Short Edge", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    std::u16string shown;
    std::vector<std::u16string> questions;
    std::size_t seen = 0;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          if (!c.duplex) {
            EXPECT_TRUE(ui::choose(GetDlgItem(page, kFavourites), u"Booklet"));
          } else {
            // The booklet's own question answered OK, then the duplex's.
            EXPECT_TRUE(ui::choose(GetDlgItem(page, kDuplex), u"Off"));
            vplat::answer_message_boxes({IDOK});
            ui::ScopedModalScript script([&](HWND dialog) {
              if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
              EXPECT_TRUE(ui::click(ui::find_text(dialog, u"Booklet")));
              return ui::click(GetDlgItem(dialog, kLayoutOk));
            });
            EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
            EXPECT_EQ(window_text(GetDlgItem(page, kDuplex)), u"Short Edge");
            seen = vplat::message_boxes().size();
            vplat::answer_message_boxes({c.answer});
            ui::ScopedModalScript box([&](HWND dialog) {
              if (ui::dialog_template_id(dialog) == 0 && c.answer == IDCANCEL)
                SavePicture(dialog, "model_rules_booklet_duplex_question.png");
              return false;
            });
            EXPECT_TRUE(ui::choose(GetDlgItem(page, kDuplex), c.duplex));
          }
          const auto boxes = vplat::message_boxes();
          for (std::size_t i = seen; i < boxes.size(); ++i) questions.push_back(boxes[i].text);
          shown = window_text(GetDlgItem(page, kDuplex));
          if (c.answer == IDCANCEL) SavePicture(frame, "model_rules_booklet_kept_page.png");
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(questions, c.question.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.question});
    SIZE printable{};
    const Bytes stream = PrintThreePages(StoredDevmode(), printable);
    ASSERT_FALSE(stream.empty());
    const std::string header = DuplexLines(stream);
    EXPECT_EQ(header, HeaderFor(shown));
    if (c.answer != IDCANCEL) continue;
    // The booklet kept: its header beside its sheet, rendered.
    std::ofstream(Picture("model_rules_booklet_kept_header.txt")) << header;
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    std::filesystem::path out;
    ASSERT_EQ(Render(stream, 50, 2, out), "");
    std::filesystem::copy_file(out / "page-1.png", Picture("model_rules_booklet_kept_sheet-1.png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A poster chosen over a stamp and two pages per sheet: the question says
// what the settings are now and what they become, the stamp's line among
// them; the box is looked at in a picture.
TEST_F(ModelRulesTest, APosterOverAStampSaysWhatItsSettingsAreAndBecome) {
  constexpr int kStampList = 1361;
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDOK});
  std::u16string stamp_after;
  SheetSteps steps({
      choose_tab(u"Watermarks"),
      [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kStampList), u"Draft")); },
      choose_tab(u"Basic"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), u"2"));
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) == 0) {
            SavePicture(dialog, "model_rules_poster_question.png");
            return false;
          }
          if (ui::dialog_template_id(dialog) != kLayoutDialog) return false;
          EXPECT_TRUE(ui::click(ui::find_text(dialog, u"Poster")));
          return ui::click(GetDlgItem(dialog, kLayoutOk));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kLayoutButton)));
      },
      choose_tab(u"Watermarks"),
      [&](HWND frame) { stamp_after = window_text(GetDlgItem(current_page(frame), kStampList)); },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 7u);
  std::vector<std::u16string> questions;
  for (const auto& box : vplat::message_boxes()) questions.push_back(box.text);
  EXPECT_EQ(questions, std::vector<std::u16string>{
                           u"Setting Layout to Poster changes these settings.\nNow:\nPages per Sheet: 2\nPoster: Off\n"
                           u"Stamp : Draft\nAfter the change:\nPages per Sheet: 1\nPoster: 2 x 2\nStamp : None\n"
                           u"Do you want to go on?"});
  EXPECT_NE(stamp_after, u"Draft") << "OK took the stamp away, as the question said";
}

}  // namespace
}  // namespace vorlui_test
