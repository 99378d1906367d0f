// Every option of every feature of the sample printer's PPD, chosen as a
// user chooses it in the document sheet (on its tab, or in the tree of the
// detailed settings): the job printed with what the sheet wrote carries the
// option's code, or the sheet says why not and the user can take the way
// it leaves. And every constraint of the PPD leaves the user a way to the
// choice it blocks. The PPD is read by the tests' own reader; the jobs are
// read by their feature comments.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "ppd_table.h"
#include "ps_render.h"
#include "ps_host.h"
#include "sheet_steps.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::tree_lines;
using namespace std::string_literals;

// Where a user finds a feature of the PPD: the tab and the control, or
// (no tab) the item of the detailed settings' tree under the feature's
// name; the printer's installable options are on its device sheet.
struct Place {
  const char* feature;
  const char16_t* tab;
  int control;
  int before = 0;                     // a control clicked first (a radio button)
  const char16_t* before_choice = nullptr;  // or chosen in, with this text
  int before_list = 0;
};
constexpr Place kPlaces[] = {
    {"PageSize", u"Papier/sortie", 10907},   {"InputSlot", u"Papier/sortie", 10909},
    {"MediaType", u"Papier/sortie", 10911},  {"Duplex", u"Papier/sortie", 10913},
    {"ORColorMode", u"Papier/sortie", 10935}, {"ORStaple", u"Papier/sortie", 10915},
    {"ORPunch", u"Papier/sortie", 10917},    // The number of holes once a punch position is chosen.
    {"ORNumPunchHoles", u"Papier/sortie", 10919, 0, u"Left Port", 10917},
    {"ORFold", u"Papier/sortie", 10921},     {"OutputBin", u"Papier/sortie", 10923},
    {"ORSignature", u"Disposition", 11305},  {"ORSigSize", u"Disposition", 11307},
    {"ORSigVol", u"Disposition", 11309},     {"OROutputMode", u"Graphique", 12203},
    {"ORBrightness", u"Graphique", 12205},   {"ORRGBCCorrection", u"Graphique", 12209},
    // The basic correction in the expert's mode.
    {"ORRGBBCorrection", u"Graphique", 12213, 12207}, {"OREngineScreen", u"Graphique", 12215},
};

const Place* PlaceOf(const std::string& feature) {
  for (const Place& p : kPlaces)
    if (feature == p.feature) return &p;
  return nullptr;
}

std::u16string Wide(const std::string& s) { return vplat::from_utf8(s); }

// Chooses `option` in the tree item of the feature named `name`.
Step ChooseInTree(const std::string& name, const std::string& option, bool* found) {
  return [name, option, found](HWND frame) {
    *found = vplat::testing::choose_tree_item(current_page(frame), name + ": ") &&
             vplat::ui::choose(GetDlgItem(current_page(frame), 1002), Wide(option));
  };
}

// Collation is the copies item's check box, there for more than one copy.
constexpr int kItemNumber = 1004;
constexpr int kItemCheckBox = 1009;
Step CollateInTree(bool on, bool* found) {
  return [on, found](HWND frame) {
    HWND page = current_page(frame);
    HWND box = GetDlgItem(page, kItemCheckBox);
    HWND copies = GetDlgItem(page, kItemNumber);
    // Two copies typed in, the number taken as the user leaves the box.
    *found = vplat::testing::choose_tree_item(page, "Copies: ") && vplat::ui::click(copies);
    SendMessageW(copies, EM_SETSEL, 0, -1);
    *found = *found && vplat::ui::type(copies, u"2") && vplat::ui::press(VK_TAB) && IsWindowEnabled(box);
    if (*found && (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) *found = vplat::ui::click(box);
  };
}

class OptionTableSheetTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
    std::string error;
    ppd_ = vorl_test::read_ppd(TAMSUI_TEST_PPD, &error);
    ASSERT_FALSE(ppd_.features.empty()) << error;
  }

  // The printer's installable options as its device sheet keeps them.
  void Equip(const std::map<std::string, std::string>& options) {
    std::string records;
    for (const auto& [feature, option] : options) records += feature + '\0' + option + '\0' + '\n';
    records += '\0';
    DWORD size = static_cast<DWORD>(records.size());
    HANDLE printer = OpenPrinter();
    ASSERT_EQ(SetPrinterDataW(printer, w(u"FeatureKeyword"), REG_BINARY, reinterpret_cast<LPBYTE>(records.data()),
                              size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer, w(u"FeatureKeywordSize"), REG_DWORD, reinterpret_cast<LPBYTE>(&size),
                              sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The steps that choose `option` of `feature` where the user finds it;
  // `found` tells whether the sheet offered it there.
  std::vector<Step> Choose(const vorl_test::PpdFeature& f, const vorl_test::PpdOption& o, bool* found) {
    if (const Place* p = PlaceOf(f.keyword)) {
      const int id = p->control;
      const std::u16string text = Wide(o.display);
      return {choose_tab(p->tab), [p, id, text, found](HWND frame) {
                HWND page = current_page(frame);
                if (p->before) vplat::ui::click(GetDlgItem(page, p->before));
                if (p->before_list) vplat::ui::choose(GetDlgItem(page, p->before_list), p->before_choice);
                *found = vplat::ui::choose(GetDlgItem(page, id), text);
              }};
    }
    if (f.keyword == "Collate") return {choose_tab(u"Paramètres détaillés"), CollateInTree(o.keyword == "True", found)};
    return {choose_tab(u"Paramètres détaillés"), ChooseInTree(f.display, o.display, found)};
  }

  // The two test pages printed with the DEVMODE the sheet wrote: the
  // job's PostScript, empty when it did not print.
  std::string PrintWithSheetSettings() {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    const std::string spooled = job ? vplat::testing::SpooledJob(job) : std::string();
    const std::size_t at = spooled.find("%!PS");
    return at == std::string::npos ? std::string() : spooled.substr(at);
  }

  vorl_test::PpdTable ppd_;
};

// The printer fully equipped: its trays, disk, duplex unit and a finisher
// that staples, punches and folds.
const std::map<std::string, std::string> kEquipped = {
    {"Option1", "3TrayModule"}, {"Option2", "True"}, {"Option3", "True"}, {"OROutputOptions", "Finisher2and4Holes"}};

// What the sheet answers for an option it does not take as it is, and why.
struct Refusal {
  const char* feature;
  const char* option;
  const char* why;
};
constexpr Refusal kRefusals[] = {
    {"Resolution", "", "the plug-in gives the printer's resolution no item: the application's print quality chooses it"},
    {"ORRGBCorrection", "None", "the plug-in never offers no correction; Black and White takes the perceptual one"},
    {"ORRGBInputProfile", "", "the image-quality tab's detail buttons stay hidden: the printer's default is kept"},
    {"ORColorTemperature", "", "the image-quality tab's detail buttons stay hidden: the printer's default is kept"},
    {"ORCMYKCorrectionTarget", "", "the image-quality tab's detail buttons stay hidden: the printer's default is kept"},
};

const Refusal* RefusalOf(const std::string& feature, const std::string& option) {
  for (const Refusal& r : kRefusals)
    if (feature == r.feature && (r.option[0] == '\0' || option == r.option)) return &r;
  return nullptr;
}

#ifdef VORL_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Row {
  const vorl_test::PpdFeature* feature;
  const vorl_test::PpdOption* option;
};

// The first row of each feature, taken out of `rows`.
std::vector<Row> TakeBatch(std::vector<Row>& rows) {
  std::vector<Row> batch;
  for (auto it = rows.begin(); it != rows.end();) {
    if (std::none_of(batch.begin(), batch.end(), [&](const Row& r) { return r.feature == it->feature; })) {
      batch.push_back(*it);
      it = rows.erase(it);
    } else {
      ++it;
    }
  }
  return batch;
}

TEST_F(OptionTableSheetTest, EveryOptionChosenInTheSheetReachesThePrintedJob) {
  Equip(kEquipped);
  std::vector<std::string> failures;
  std::vector<Row> pending, refused;
  for (const vorl_test::PpdFeature& f : ppd_.features) {
    // The page region has no place of its own: the page size's rows print
    // it.
    if (f.installable || f.keyword == "PageRegion") continue;
    for (std::size_t i = 0; i < f.options.size(); ++i) {
      // The sanitizer build, several times slower, takes each feature's
      // second option, one that is not its default.
      if (kSanitized && i != std::min<std::size_t>(1, f.options.size() - 1)) continue;
      const vorl_test::PpdOption& o = f.options[i];
      (RefusalOf(f.keyword, o.keyword) ? refused : pending).push_back({&f, &o});
    }
  }
  ASSERT_FALSE(pending.empty());
  // What the table says is not offered is looked for where the user would
  // look, one option of each feature a visit: the job keeps the printer's
  // default.
  while (!refused.empty()) {
    std::vector<Row> batch = TakeBatch(refused);
    std::unique_ptr<bool[]> found(new bool[batch.size()]());
    std::vector<Step> steps;
    for (std::size_t i = 0; i < batch.size(); ++i)
      for (Step& step : Choose(*batch[i].feature, *batch[i].option, &found[i])) steps.push_back(std::move(step));
    steps.push_back(click_button(u"OK"));
    const LONG answer = Document(steps);
    const auto features = vorl_test::job_features(answer == CPSUI_OK ? PrintWithSheetSettings() : "");
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const vorl_test::PpdFeature& f = *batch[i].feature;
      const auto it = features.find(f.keyword);
      if (found[i] || it == features.end() || it->second != f.default_option)
        failures.push_back(f.keyword + "=" + batch[i].option->keyword + ": expected not offered (" +
                           RefusalOf(f.keyword, batch[i].option->keyword)->why + "), but " +
                           (found[i] ? "offered" : "the job has " + (it == features.end() ? "none" : it->second)));
    }
  }
  // Many features' choices in one visit of the sheet, one option of each,
  // so that the table costs a few sheets and jobs. A choice the job does
  // not carry is made again alone, where a failure is its own.
  std::vector<Row> alone;
  while (!pending.empty() || !alone.empty()) {
    std::vector<Row> batch;
    const bool single = pending.empty();
    if (single) {
      batch.push_back(alone.back());
      alone.pop_back();
    } else {
      batch = TakeBatch(pending);
    }
    vplat::clear_message_boxes();
    std::unique_ptr<bool[]> found(new bool[batch.size()]());
    std::vector<Step> steps;
    for (std::size_t i = 0; i < batch.size(); ++i)
      for (Step& step : Choose(*batch[i].feature, *batch[i].option, &found[i])) steps.push_back(std::move(step));
    steps.push_back(click_button(u"OK"));
    const LONG answer = Document(steps);
    std::string said;
    for (const auto& box : vplat::message_boxes()) said += " [" + vplat::to_utf8(box.text) + "]";
    const auto features = vorl_test::job_features(answer == CPSUI_OK ? PrintWithSheetSettings() : "");
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const Row& r = batch[i];
      const auto it = features.find(r.feature->keyword);
      if (found[i] && it != features.end() && it->second == r.option->keyword) continue;
      if (!single) {
        alone.push_back(r);
        continue;
      }
      const std::string row = r.feature->keyword + "=" + r.option->keyword;
      failures.push_back(row + (found[i] ? ": the job has " + (it == features.end() ? "none" : it->second)
                                         : ": not offered where the user looks") +
                         said);
    }
  }
  std::string all;
  for (const std::string& failure : failures) all += failure + "\n";
  EXPECT_TRUE(failures.empty()) << all;
}

// Each *UIConstraints line of the PPD blocks a choice while another holds:
// the user can change that other (on the document sheet, or the printer's
// installed options on its device sheet) to an option the sheet offers, and
// then make the blocked choice, which the printed job carries.
TEST_F(OptionTableSheetTest, EveryConstraintLeavesTheUserAWayToTheChoiceItBlocks) {
  ASSERT_FALSE(ppd_.constraints.empty());
  std::vector<std::string> failures;
  for (std::size_t line = 0; line < ppd_.constraints.size(); ++line) {
    // The sanitizer build takes every eighth line, and Black and White's.
    const vorl_test::PpdConstraint& c = ppd_.constraints[line];
    if (kSanitized && line % 8 != 0 && c.feature1 != "ORColorMode" && c.feature2 != "ORColorMode") continue;
    const std::string pair = "*" + c.feature1 + " " + c.option1 + " *" + c.feature2 + " " + c.option2;
    SCOPED_TRACE(pair);
    const vorl_test::PpdFeature* blocker = ppd_.find(c.feature1);
    const vorl_test::PpdFeature* blocked = ppd_.find(c.feature2);
    ASSERT_NE(blocker, nullptr);
    ASSERT_NE(blocked, nullptr);
    // The choice blocked: the option named, else the first that is not off.
    const vorl_test::PpdOption* choice = nullptr;
    for (const vorl_test::PpdOption& o : blocked->options)
      if (c.option2.empty() ? !vorl_test::PpdTable::is_off(o.keyword) : o.keyword == c.option2) {
        choice = &o;
        break;
      }
    ASSERT_NE(choice, nullptr);
    // The state the constraint blocks it in, and the ways out of it: every
    // other option of the blocker (an off one when the line names none)
    // after which nothing blocks the choice, the printer otherwise at its
    // defaults and installed options taken to what the choice needs.
    std::map<std::string, std::string> state;
    if (!c.option1.empty()) state[c.feature1] = c.option1;
    bool reached = false;
    std::string tried;
    for (const vorl_test::PpdOption& way : blocker->options) {
      if (c.option1.empty() ? !vorl_test::PpdTable::is_off(way.keyword) : way.keyword == c.option1) continue;
      std::map<std::string, std::string> chosen = state;
      chosen[c.feature1] = way.keyword;
      // What else blocks the choice is taken out of the way the same way:
      // the first option of its feature that does not block.
      for (int round = 0; round < 3; ++round) {
        for (const vorl_test::PpdConstraint& other : ppd_.blocking(c.feature2, choice->keyword, chosen)) {
          if (other.feature1 == c.feature1) continue;
          for (const vorl_test::PpdOption& o : ppd_.find(other.feature1)->options) {
            std::map<std::string, std::string> next = chosen;
            next[other.feature1] = o.keyword;
            if (ppd_.blocking(c.feature2, choice->keyword, next).size() <
                ppd_.blocking(c.feature2, choice->keyword, chosen).size()) {
              chosen = next;
              break;
            }
          }
        }
      }
      if (!ppd_.blocking(c.feature2, choice->keyword, chosen).empty()) continue;
      // The installed options on the device sheet's side, the document's
      // choices on the document sheet.
      std::map<std::string, std::string> installed = {{"Option3", "True"}};
      std::vector<Step> steps;
      std::size_t flag = 0;
      std::unique_ptr<bool[]> found(new bool[chosen.size() + 1]());
      for (const auto& [feature, option] : chosen) {
        const vorl_test::PpdFeature* f = ppd_.find(feature);
        if (f->installable) {
          installed[feature] = option;
          continue;
        }
        for (Step& s : Choose(*f, *f->find(option), &found[flag++])) steps.push_back(std::move(s));
      }
      // An installed option blocked is taken on the device sheet once the
      // document no longer needs what it lacks.
      if (blocked->installable) installed[c.feature2] = choice->keyword;
      else for (Step& s : Choose(*blocked, *choice, &found[flag++])) steps.push_back(std::move(s));
      steps.push_back(click_button(u"OK"));
      Equip(installed);
      vplat::clear_message_boxes();
      const LONG answer = Document(steps);
      const bool offered = std::all_of(found.get(), found.get() + flag, [](bool b) { return b; });
      const auto features = vorl_test::job_features(answer == CPSUI_OK ? PrintWithSheetSettings() : "");
      // The job carries the choice, or for an installed option the way.
      const std::string shown = blocked->installable ? c.feature1 : c.feature2;
      const std::string wanted = blocked->installable ? way.keyword : choice->keyword;
      const auto it = features.find(shown);
      tried += " " + c.feature1 + "=" + way.keyword + (offered ? "" : " (not offered)") + " gives " + shown + "=" +
               (it == features.end() ? "nothing" : it->second) + ";";
      if (offered && it != features.end() && it->second == wanted) {
        reached = true;
        break;
      }
    }
    if (!reached) failures.push_back(pair + ": no way to " + c.feature2 + "=" + choice->keyword + ":" + tried);
  }
  std::string all;
  for (const std::string& failure : failures) all += failure + "\n";
  EXPECT_TRUE(failures.empty()) << all;
}

// Black and White chosen on the paper tab is taken without a notice, and
// the job prints grey where the same pages print in colour by default.
TEST_F(OptionTableSheetTest, BlackAndWhiteChosenOnTheTabPrintsGrey) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::filesystem::path pictures = std::filesystem::path(TAMSUI_TEST_PICTURES) / "black_and_white";
  const struct {
    const char* what;
    const char16_t* mode;
    const char* picture;
    bool coloured;
  } cases[] = {{"colour", u"Color", "colour_mode_tab_colour.png", true},
               {"black_and_white", u"Black and White", "colour_mode_tab_black_and_white.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    bool chosen = false;
    ASSERT_EQ(CPSUI_OK, Document({choose_tab(u"Papier/sortie"),
                                  [&](HWND frame) {
                                    chosen = vplat::ui::choose(GetDlgItem(current_page(frame), 10935), c.mode);
                                  },
                                  SavePicture(c.picture),
                                  click_button(u"OK")}));
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(vplat::message_boxes().empty());
    std::string error;
    const auto pages = vorl_test::render_ps(PrintWithSheetSettings(), pictures / c.what, 40, &error);
    ASSERT_EQ(pages.size(), 2u) << error;
    for (const auto& page : pages) {
      EXPECT_GT(page.inked, 0);
      EXPECT_EQ(page.coloured > 0, c.coloured) << page.coloured;
    }
  }
}

}  // namespace
