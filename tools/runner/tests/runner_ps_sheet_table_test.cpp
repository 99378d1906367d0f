// The PostScript package's public settings (paper, orientation, copies,
// collate, duplex, color, resolution), each printed three ways: given to the
// runner by its public name, given by the keyword of the host's or the PPD's
// feature it stands for, and chosen on the driver's document sheet as an
// application opens it (DocumentPropertiesW, then OK), the DEVMODE it hands
// back printed with --devmode. The three jobs are the same but for their
// date. A setting the sheet has no control of (the resolution) is the PPD's
// option of it. What the runner refuses it refuses as it refuses the
// keyword, by the same rule, naming the setting the user gave. Ghostscript
// renders a few of the jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "ps_host.h"
#include "ps_render.h"
#include "runner_fixture.h"
#include "sheet_steps.h"
#include "vplat/user/compstui.h"
#include "vplat/user/driver.h"

namespace {

namespace fs = std::filesystem;
namespace ui = vplat::ui;
using vplat::testing::current_page;

constexpr const char16_t* kPaperTab = u"Papier/sortie";
constexpr const char16_t* kLayoutTab = u"Disposition";
constexpr const char16_t* kTreeTab = u"Paramètres détaillés";
// The tree page's list of the chosen item's options, and the copies item's
// number and collation box.
constexpr int kOptionList = 1002;
constexpr int kCopiesNumber = 1004;
constexpr int kCollateBox = 1009;

// How the sheet makes a choice.
enum class On {
  None,     // the sheet has no control of it
  TabList,  // a tab's list
  Tree,     // an item of the detailed settings' tree, an option of its list
  Copies,   // the copies typed into the tree's copies item
  Collate,  // the copies item's collation box
};

// One value of a setting: the runner's public setting, the keyword it
// stands for, and where the sheet has it. Keywords that are no public
// setting but act with them (the pages per sheet) are the same on both
// command lines.
struct Choice {
  const char* set;
  const char* keyword;
  On on;
  const char16_t* tab = nullptr;
  int control = 0;
  const char* item = nullptr;
  const char16_t* text = nullptr;
};

const Choice kChoices[] = {
    {"paper=Letter", "PageSize=Letter", On::TabList, kPaperTab, 10907, nullptr, u"Letter"},
    {"paper=Legal", "PageSize=Legal", On::TabList, kPaperTab, 10907, nullptr, u"Legal"},
    {"paper=A3", "PageSize=A3", On::TabList, kPaperTab, 10907, nullptr, u"A3"},
    {"paper=A4", "PageSize=A4", On::TabList, kPaperTab, 10907, nullptr, u"A4"},
    {"paper=A5", "PageSize=A5", On::TabList, kPaperTab, 10907, nullptr, u"A5"},
    {"paper=B4", "PageSize=B4", On::TabList, kPaperTab, 10907, nullptr, u"B4 (JIS)"},
    {"paper=B5", "PageSize=B5", On::TabList, kPaperTab, 10907, nullptr, u"B5 (JIS)"},
    {"orientation=portrait", "%Orientation=Portrait", On::Tree, kTreeTab, 0, "Orientation: ", u"Portrait"},
    {"orientation=landscape", "%Orientation=Landscape", On::Tree, kTreeTab, 0, "Orientation: ", u"Landscape"},
    {"duplex=simplex", "Duplex=None", On::TabList, kPaperTab, 10913, nullptr, u"Off"},
    {"duplex=long-edge", "Duplex=DuplexNoTumble", On::TabList, kPaperTab, 10913, nullptr, u"Long Edge"},
    {"duplex=short-edge", "Duplex=DuplexTumble", On::TabList, kPaperTab, 10913, nullptr, u"Short Edge"},
    {"color=color", "ORColorMode=Color", On::Tree, kTreeTab, 0, "Color Printing Mode: ", u"True Color (24 bpp)"},
    {"color=mono", "ORColorMode=Black", On::Tree, kTreeTab, 0, "Color Printing Mode: ", u"Monochrome"},
    // The copies have no keyword a user could type: the public setting is
    // their only name.
    {"copies=1", "copies=1", On::Copies, kTreeTab, 0, "Copies: ", u"1"},
    {"copies=2", "copies=2", On::Copies, kTreeTab, 0, "Copies: ", u"2"},
    {"copies=3", "copies=3", On::Copies, kTreeTab, 0, "Copies: ", u"3"},
    {"collate=true", "Collate=True", On::Collate, kTreeTab, 0, "Copies: ", u"true"},
    {"collate=false", "Collate=False", On::Collate, kTreeTab, 0, "Copies: ", u"false"},
    {"resolution=600", "Resolution=600dpi", On::None},
    {"resolution=1200", "Resolution=1200dpi", On::None},
    {"%PagePerSheet=1", "%PagePerSheet=1", On::TabList, kLayoutTab, 11302, nullptr, u"1"},
    {"%PagePerSheet=2", "%PagePerSheet=2", On::TabList, kLayoutTab, 11302, nullptr, u"2"},
    // The host's booklet, on a printer that makes none itself (the sample
    // printer's sheet offers its own booklet in its place).
    {"%PagePerSheet=Booklet", "%PagePerSheet=Booklet", On::TabList, kLayoutTab, 11302, nullptr, u"Booklet"},
    {"ORSignature=LeftSig", "ORSignature=LeftSig", On::TabList, kLayoutTab, 11305, nullptr, u"Left Sig"},
};

const Choice& ChoiceOf(const std::string& set) {
  for (const Choice& c : kChoices)
    if (set == c.set) return c;
  ADD_FAILURE() << "no choice " << set;
  return kChoices[0];
}

// The sheet's steps for one choice: its tab, then the choice.
std::vector<vplat::testing::SheetSteps::Step> SheetSteps(const Choice& c) {
  const std::string what = c.set;
  auto step = [c, what](HWND frame) {
    HWND page = current_page(frame);
    bool made = false;
    if (c.on == On::TabList) {
      made = ui::choose(GetDlgItem(page, c.control), c.text);
    } else if (c.on == On::Tree) {
      made = vplat::testing::choose_tree_item(page, c.item) && ui::choose(GetDlgItem(page, kOptionList), c.text);
    } else if (c.on == On::Copies) {
      // Typed over the number, taken as the user leaves the box.
      HWND number = GetDlgItem(page, kCopiesNumber);
      made = vplat::testing::choose_tree_item(page, c.item) && ui::click(number);
      SendMessageW(number, EM_SETSEL, 0, -1);
      made = made && ui::type(number, c.text) && ui::press(VK_TAB);
    } else if (c.on == On::Collate) {
      // The box of more than one copy: one copy greys it.
      HWND box = GetDlgItem(page, kCollateBox);
      const bool on = std::u16string_view(c.text) == u"true";
      made = vplat::testing::choose_tree_item(page, c.item);
      const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (made && checked != on) made = IsWindowEnabled(box) && ui::click(box);
    }
    EXPECT_TRUE(made) << "the sheet does not offer " << what;
  };
  return {vplat::testing::choose_tab(c.tab), step};
}

// The job as the printer gets it, but for the date it was made.
std::string Undated(const std::string& job) {
  static const std::regex date("%%CreationDate: \\([^)]*\\)\n");
  return std::regex_replace(job, date, "");
}

std::string Joined(const std::vector<std::string>& settings) {
  std::string out;
  for (const std::string& s : settings) out += (out.empty() ? "" : " ") + s;
  return out;
}

class RunnerPsSheetTableTest : public runner_test::InstalledPrinterFixture {
 protected:
  void SetUp() override {
    InstalledPrinterFixture::SetUp();
    options_.package = VORL_PS_PACKAGE;
    options_.document = dir_ / "two.json";
    std::ofstream(options_.document) << runner_test::kSheetTablePages;
  }

  struct Printed {
    int code = 0;
    std::string job;  // empty when it did not print
    std::string said;
  };

  // Prints with `settings` on the command line, or with the DEVMODE of
  // `devmode` (a file) and no settings.
  Printed Print(std::vector<std::string> settings, const fs::path& devmode = {}) {
    options_.settings = std::move(settings);
    options_.devmode = devmode;
    Printed p;
    p.code = run();
    vplat::close_machine();
    p.said = err_.str();
    if (p.code == 0) p.job = output();
    fs::remove(options_.output);
    return p;
  }

  // The choices made on the document sheet, as an application opens it
  // over the printer's DEVMODE (or the one in the file `over`), then OK:
  // the job printed with the DEVMODE it handed back.
  Printed PrintFromSheet(const std::vector<std::string>& sets, const fs::path& over = {}) {
    std::vector<vplat::testing::SheetSteps::Step> steps;
    for (const std::string& set : sets)
      for (auto& step : SheetSteps(ChoiceOf(set))) steps.push_back(std::move(step));
    return PrintFromSheet(std::move(steps), over);
  }
  // The same with the sheet's own steps.
  Printed PrintFromSheet(std::vector<vplat::testing::SheetSteps::Step> steps, const fs::path& over = {}) {
    const std::string package = options_.package.string();
    HANDLE printer = InstalledPrinter(package.c_str());
    if (!printer) return {};
    Bytes dm = ApplicationDevmode(printer);
    if (!over.empty()) {
      const std::string kept = runner_test::file_bytes(over);
      EXPECT_EQ(dm.size(), kept.size());
      dm.assign(kept.begin(), kept.end());
    }
    steps.push_back(vplat::testing::click_button(u"OK"));
    LONG answer = 0;
    {
      vplat::testing::SheetSteps script(std::move(steps));
      std::u16string name = vplat::from_utf8(package_.printer);
      Bytes in = dm;
      answer = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }
    ClosePrinter(printer);
    vplat::close_machine();
    if (answer != IDOK) return {2, {}, "the sheet answered " + std::to_string(answer)};
    WriteFile(dir_ / "sheet.devmode", dm);
    return Print({}, dir_ / "sheet.devmode");
  }

  // Renders the jobs' PostScript with Ghostscript into `pictures`: two
  // inked pages of each job, or its booklet's two sides. Skips the test
  // where Ghostscript is missing.
  static void RenderTwoPagesEach(const std::vector<std::string>& jobs, const fs::path& pictures) {
    if (!vplat::testing::HaveGhostscript())
      GTEST_SKIP() << "Ghostscript (gs) is not installed: the jobs were not rendered";
    std::string error;
    const auto pages = vorl_test::render_ps(jobs, pictures, 36, &error);
    ASSERT_EQ(2 * jobs.size(), pages.size()) << error;
    for (const vorl_test::PageInk& page : pages) EXPECT_GT(page.inked, 0);
  }

  // The printer's installed option, as a job from the command line leaves
  // it (a refused job leaves it as it was).
  void Equip(const std::string& option) {
    std::string& equipped = equipped_.try_emplace(options_.machine, "Option3=True").first->second;
    if (option == equipped) return;
    ASSERT_EQ(0, Print({option}).code) << err_.str();
    equipped = option;
  }
  std::map<fs::path, std::string> equipped_;

  // Prints on a printer of the sample model that makes no booklets itself,
  // whose sheet offers the host's booklet (in a machine of its own), or on
  // the sample printer.
  void OnHostBookletPrinter(bool host_booklet) {
    if (host_booklet && host_booklet_.empty()) host_booklet_ = runner_test::host_booklet_package(dir_);
    options_.package = host_booklet ? host_booklet_ : fs::path(VORL_PS_PACKAGE);
    options_.machine = dir_ / (host_booklet ? "host_booklet" : "machine");
  }
  fs::path host_booklet_;

  // Whether a setting asks for the host's booklet.
  static bool HostBooklet(const std::vector<std::string>& sets) {
    return std::find(sets.begin(), sets.end(), "%PagePerSheet=Booklet") != sets.end();
  }

  // The settings of `sets` as keywords.
  static std::vector<std::string> Keywords(const std::vector<std::string>& sets) {
    std::vector<std::string> out;
    for (const std::string& s : sets) out.push_back(ChoiceOf(s).keyword);
    return out;
  }

  // Prints `sets` through the runner, as keywords and, when the sheet has
  // all of them and `on_sheet`, from the sheet: what differs from the
  // runner's job, empty when nothing does. `job` gets the runner's.
  std::string Compare(const std::vector<std::string>& sets, std::string* job = nullptr, bool on_sheet = true) {
    const Printed runner = Print(sets);
    if (runner.code != 0) return "the runner did not print it: " + runner.said;
    if (job) *job = runner.job;
    std::string differs;
    const Printed keywords = Print(Keywords(sets));
    if (keywords.code != 0) differs += " its keywords did not print: " + keywords.said;
    else if (Undated(keywords.job) != Undated(runner.job))
      differs += " its keywords print another job" + Diff(Undated(runner.job), Undated(keywords.job)) + ";";
    if (on_sheet &&
        std::all_of(sets.begin(), sets.end(), [](const std::string& s) { return ChoiceOf(s).on != On::None; })) {
      const Printed sheet = PrintFromSheet(sets);
      if (sheet.code != 0) differs += " the sheet's choice did not print: " + sheet.said;
      else if (Undated(sheet.job) != Undated(runner.job))
        differs += " the sheet's choice prints another job" + Diff(Undated(runner.job), Undated(sheet.job)) + ";";
    }
    return differs;
  }

  // The first line where two jobs part.
  static std::string Diff(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, m;
    for (int line = 1; std::getline(x, l) && std::getline(y, m); ++line)
      if (l != m)
        return " (line " + std::to_string(line) + ": \"" + l.substr(0, 80) + "\" against \"" + m.substr(0, 80) + "\")";
    return " (one is longer)";
  }
};

// Orientation, duplex and the layout (pages per sheet, the printer's own
// booklet, the host's booklet on a printer that makes none itself), whose
// rules act on each other, each with each; the paper, the colour and the copies with their collation turn
// through their values along them. Then the resolution, which the sheet
// leaves to the PPD's option.
TEST_F(RunnerPsSheetTableTest, EveryPublicSettingPrintsAsItsKeywordAndAsTheSameChoiceOnTheSheet) {
  const char* papers[] = {"paper=Letter", "paper=Legal", "paper=A3", "paper=A4", "paper=A5", "paper=B4", "paper=B5"};
  const char* colours[] = {"color=mono", "color=color"};
  const std::vector<std::vector<std::string>> copies = {
      {"copies=1"}, {"copies=2", "collate=true"}, {"copies=3", "collate=false"}};
  std::vector<std::vector<std::string>> cases;
  for (const char* orientation : {"orientation=portrait", "orientation=landscape"})
    for (const char* duplex : {"duplex=simplex", "duplex=long-edge", "duplex=short-edge"})
      // One and two pages a sheet stand for the two kinds the binding
      // rules tell apart (1, 4, 9, 16 and 2, 6).
      for (const char* nup : {"%PagePerSheet=1", "%PagePerSheet=2", "ORSignature=LeftSig", "%PagePerSheet=Booklet"}) {
        const std::size_t i = cases.size();
        std::vector<std::string> c = copies[i % copies.size()];
        for (const char* s : {orientation, colours[i % 2], papers[i % std::size(papers)], duplex, nup}) c.push_back(s);
        // The host's booklet turns its sheets on the short edge: another
        // duplex given with it is refused (the booklet's own test below), so
        // it goes without.
        if (std::string_view(nup) == "%PagePerSheet=Booklet" && std::string_view(duplex) != "duplex=short-edge")
          std::erase(c, std::string(duplex));
        cases.push_back(std::move(c));
      }
  cases.push_back({"resolution=600"});
  cases.push_back({"resolution=1200", "orientation=landscape"});
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The sanitizer build, several times slower and the sheet most of all,
    // takes every sixth, and opens the sheet for the first of them.
    if (runner_test::kSanitized && i % 6 != 1) continue;
    OnHostBookletPrinter(HostBooklet(cases[i]));
    const std::string differs = Compare(cases[i], nullptr, !runner_test::kSanitized || i == 1);
    if (!differs.empty()) failures.push_back(Joined(cases[i]) + ":" + differs);
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases:\n" << all;
}

// What the runner refuses given by public names it refuses given by the
// keywords they stand for, by the same rule, naming each setting as the
// user gave it; what it prints so, it prints as the keywords. The printer
// may lack its duplex unit (its installed option Option3 False, which it
// keeps for later jobs).
TEST_F(RunnerPsSheetTableTest, APublicSettingIsRefusedAsItsKeywordNamingTheSettingGiven) {
  const struct {
    const char* installed;  // the printer's installed option first
    std::vector<std::string> set, keywords;
    const char* refused;  // the runner's words for `set`, none when it prints
    const char* keyword_refused;
  } cases[] = {
      {"Option3=True", {"resolution=300"}, {"Resolution=300dpi"}, "setting resolution: must be one of 600, 1200",
       "setting Resolution: must be one of 600dpi, 1200dpi"},
      {"Option3=True", {"resolution=2400"}, {"Resolution=2400dpi"}, "setting resolution: must be one of 600, 1200",
       "setting Resolution: must be one of 600dpi, 1200dpi"},
      // Landscape binds long-edge duplex on the long edge too: a binding on
      // the long edge stands with it, one on the short edge does not.
      {"Option3=True",
       {"orientation=landscape", "duplex=long-edge", "$BindMarginLocation=TopLef"},
       {"%Orientation=Landscape", "Duplex=DuplexNoTumble", "$BindMarginLocation=TopLef"},
       nullptr, nullptr},
      {"Option3=True",
       {"orientation=landscape", "duplex=long-edge", "$BindMarginLocation=TopSef"},
       {"%Orientation=Landscape", "Duplex=DuplexNoTumble", "$BindMarginLocation=TopSef"},
       "setting duplex: long-edge cannot stand with $BindMarginLocation TopSef",
       "setting $BindMarginLocation: TopSef cannot stand with Duplex DuplexNoTumble"},
      {"Option3=True",
       {"$JobType=Proof", "$StoredJobUserId=ann", "copies=2", "collate=false", "Option2=True"},
       {"$JobType=Proof", "$StoredJobUserId=ann", "copies=2", "Collate=False", "Option2=True"},
       "setting $JobType: Proof cannot stand with collate false (L’impression d’épreuves n’est pas disponible "
       "lorsque l’option Assemblage n’est pas sélectionnée.)",
       "setting $JobType: Proof cannot stand with Collate False (L’impression d’épreuves n’est pas disponible "
       "lorsque l’option Assemblage n’est pas sélectionnée.)"},
      // The copies have no keyword of their own to type.
      {"Option3=True", {"$JobType=Proof", "$StoredJobUserId=ann", "copies=1", "Option2=True"}, {},
       "setting $JobType: Proof cannot stand with copies 1 (L’impression d’épreuves n’est pas disponible lorsque le "
       "nombre de copies sélectionné est équivalent à une copie.)",
       nullptr},
      // The host writes the page size's code for the page region.
      {"Option3=True", {"PageRegion=A3"}, {},
       "setting PageRegion: the page size gives the page region; choose PageSize (or paper) instead", nullptr},
      // No duplex unit: no duplex, whichever way it is asked for.
      {"Option3=False", {"duplex=long-edge"}, {"Duplex=DuplexNoTumble"},
       "setting duplex: long-edge cannot stand with Option3 False",
       "setting Duplex: DuplexNoTumble cannot stand with Option3 False"},
      // The sheet of a printer that makes booklets itself offers no booklet
      // of the host's.
      {"Option3=False",
       {"duplex=short-edge", "%PagePerSheet=Booklet"},
       {"Duplex=DuplexTumble", "%PagePerSheet=Booklet"},
       "setting %PagePerSheet: Booklet is not offered by the driver's sheet (the printer makes booklets itself)",
       "setting %PagePerSheet: Booklet is not offered by the driver's sheet (the printer makes booklets itself)"},
      {"Option3=True", {"Option3=False", "duplex=long-edge"}, {"Option3=False", "Duplex=DuplexNoTumble"},
       "setting duplex: long-edge cannot stand with Option3 False",
       "setting Duplex: DuplexNoTumble cannot stand with Option3 False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.set) + " on a printer with " + c.installed);
    Equip(c.installed);
    const Printed runner = Print(c.set);
    if (!c.refused) {
      const Printed keywords = Print(c.keywords);
      EXPECT_EQ(0, runner.code) << runner.said;
      EXPECT_EQ(0, keywords.code) << keywords.said;
      EXPECT_TRUE(runner.code == 0 && Undated(runner.job) == Undated(keywords.job));
      continue;
    }
    EXPECT_EQ(2, runner.code);
    EXPECT_EQ("vorl-print: " + std::string(c.refused) + "\n", runner.said);
    if (!c.keyword_refused) continue;
    const Printed keywords = Print(c.keywords);
    EXPECT_EQ(2, keywords.code);
    EXPECT_EQ("vorl-print: " + std::string(c.keyword_refused) + "\n", keywords.said);
  }
  // A document whose own settings ask for duplex, on a printer without its
  // duplex unit.
  Equip("Option3=False");
  options_.document = VORL_SAMPLE_DOCUMENT;
  const Printed sample = Print({});
  EXPECT_EQ(2, sample.code);
  EXPECT_EQ("vorl-print: setting duplex: long-edge cannot stand with Option3 False\n", sample.said);
}

// Landscape pages turned on their long edge (the table above compares
// them with the sheet's); and, on a printer without its duplex unit, the
// same pages asked one-sided once the runner refused them two-sided,
// printed as its keywords and as the sheet's choice. (Without the unit the
// sheet offers no booklet of the host's: the booklet's own test below.)
// Ghostscript renders them.
TEST_F(RunnerPsSheetTableTest, DuplexPrintsAsTheDuplexUnitAllowsRendered) {
  const struct {
    const char* what;
    const char* installed;
    std::vector<std::string> refused;  // asked first, and refused
    std::vector<std::string> sets;
    bool compared;  // here, with its keywords and the sheet's choice
    const char* duplex;
  } cases[] = {
      {"landscape_long_edge", "Option3=True", {}, {"orientation=landscape", "duplex=long-edge"}, false,
       "DuplexNoTumble"},
      {"landscape_one_sided", "Option3=False", {"orientation=landscape", "duplex=long-edge"},
       {"orientation=landscape", "duplex=simplex"}, true, "None"},
  };
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "ps_sheet_table";
  for (const auto& c : cases) {
    // The sanitizer build, several times slower, takes the one-sided pages,
    // without the sheet.
    if (runner_test::kSanitized && std::string_view(c.what) != "landscape_one_sided") continue;
    SCOPED_TRACE(c.what);
    Equip(c.installed);
    if (!c.refused.empty()) EXPECT_EQ(2, Print(c.refused).code);
    std::string job;
    if (c.compared) EXPECT_EQ("", Compare(c.sets, &job, !runner_test::kSanitized));
    else job = Print(c.sets).job;
    const std::string ps = runner_test::postscript_of(job);
    EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Duplex " + std::string(c.duplex) + "\n"));
    if (!vplat::testing::HaveGhostscript()) continue;
    std::string error;
    const auto pages = vorl_test::render_ps(ps, pictures / c.what, 36, &error);
    ASSERT_EQ(2u, pages.size()) << error;
    for (const vorl_test::PageInk& page : pages) {
      EXPECT_GT(page.inked, 0);
      EXPECT_GT(page.coloured, 0);
    }
  }
  if (!vplat::testing::HaveGhostscript())
    GTEST_SKIP() << "Ghostscript (gs) is not installed: the jobs were not rendered";
}

// A booklet, the host's (%PagePerSheet, on a printer that makes none
// itself) or the printer's own (ORSignature), with each duplex, on a
// printer with and without its duplex unit, given by the public setting and
// by the Duplex keyword. The host prints its booklet on both sides, turned
// on the short edge, whatever the duplex says: any other duplex given with
// it is refused naming both as given; without the duplex unit the sheet
// offers no such booklet, and it is refused so. The printer's booklet takes
// the duplex given, as the sheet's choice does; without the duplex unit it
// is refused, as the sheet refuses it. A printer without its duplex unit
// gets no two-sided job, also from a document whose settings ask for it.
// Ghostscript renders what prints.
TEST_F(RunnerPsSheetTableTest, ABookletWithADuplexPrintsAsAskedOrIsRefusedSayingWhy) {
  const std::string booklet = " cannot stand with %PagePerSheet Booklet (a booklet is printed on both sides of its "
                              "sheets, turned on their short edge)";
  const std::string no_unit = " cannot stand with Option3 False";
  const std::string not_offered =
      "%PagePerSheet: Booklet is not offered by the driver's sheet (the printer's duplex unit is not installed)";
  const struct {
    const char* installed;
    const char* booklet;
    const char* duplex;
    const char* printed;  // the job's Duplex; none when refused
    std::string refused = {}, keyword_refused = {};
  } cases[] = {
      {"Option3=True", "%PagePerSheet=Booklet", "duplex=simplex", nullptr, "duplex: simplex" + booklet,
       "Duplex: None" + booklet},
      {"Option3=True", "%PagePerSheet=Booklet", "duplex=long-edge", nullptr, "duplex: long-edge" + booklet,
       "Duplex: DuplexNoTumble" + booklet},
      {"Option3=True", "%PagePerSheet=Booklet", "duplex=short-edge", "DuplexTumble"},
      {"Option3=True", "ORSignature=LeftSig", "duplex=simplex", "None"},
      {"Option3=True", "ORSignature=LeftSig", "duplex=long-edge", "DuplexNoTumble"},
      {"Option3=True", "ORSignature=LeftSig", "duplex=short-edge", "DuplexTumble"},
      {"Option3=False", "%PagePerSheet=Booklet", "duplex=simplex", nullptr, not_offered, not_offered},
      {"Option3=False", "%PagePerSheet=Booklet", "duplex=long-edge", nullptr, not_offered, not_offered},
      {"Option3=False", "%PagePerSheet=Booklet", "duplex=short-edge", nullptr, not_offered, not_offered},
      {"Option3=False", "ORSignature=LeftSig", "duplex=simplex", nullptr, "ORSignature: LeftSig" + no_unit,
       "ORSignature: LeftSig" + no_unit},
      {"Option3=False", "ORSignature=LeftSig", "duplex=long-edge", nullptr, "duplex: long-edge" + no_unit,
       "Duplex: DuplexNoTumble" + no_unit},
      {"Option3=False", "ORSignature=LeftSig", "duplex=short-edge", nullptr, "duplex: short-edge" + no_unit,
       "Duplex: DuplexTumble" + no_unit},
  };
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "ps_booklet_duplex";
  std::vector<std::string> jobs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::vector<std::string> sets = {c.booklet, c.duplex};
    SCOPED_TRACE(Joined(sets) + " on a printer with " + c.installed);
    // The sanitizer build, several times slower, takes every third row,
    // without the sheet.
    if (runner_test::kSanitized && i % 3 != 0) continue;
    OnHostBookletPrinter(HostBooklet(sets));
    Equip(c.installed);
    if (!c.printed) {
      const Printed runner = Print(sets);
      EXPECT_EQ(2, runner.code);
      EXPECT_EQ("vorl-print: setting " + c.refused + "\n", runner.said);
      const Printed keywords = Print(Keywords(sets));
      EXPECT_EQ(2, keywords.code);
      EXPECT_EQ("vorl-print: setting " + c.keyword_refused + "\n", keywords.said);
      continue;
    }
    std::string job;
    EXPECT_EQ("", Compare(sets, &job, !runner_test::kSanitized));
    const std::string ps = runner_test::postscript_of(job);
    EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Duplex " + std::string(c.printed) + "\n"));
    const bool two_sided = std::string_view(c.printed) != "None";
    EXPECT_EQ(two_sided, ps.find("<</Duplex true") != std::string::npos);
    const bool own = std::string_view(c.booklet) == "ORSignature=LeftSig";
    EXPECT_EQ(own, ps.find("<</ORSignature (LeftSig)>> setpagedevice") != std::string::npos);
    jobs.push_back(ps);
  }
  // The sample document asks for long-edge duplex itself.
  const fs::path two = options_.document;
  OnHostBookletPrinter(true);
  Equip("Option3=True");
  options_.document = VORL_SAMPLE_DOCUMENT;
  const Printed sample = Print({"%PagePerSheet=Booklet"});
  EXPECT_EQ(2, sample.code);
  EXPECT_EQ("vorl-print: setting duplex: long-edge" + booklet + "\n", sample.said);
  OnHostBookletPrinter(false);
  // An application's DEVMODE, Long Edge and the printer's booklet chosen on
  // the sheet while the printer had its duplex unit, printed after it lost
  // it: nobody chose them for the printer as it is, so the job is one-sided
  // and no booklet, as the host prints it through GDI, also with
  // duplex=simplex given. The sheet opened on that DEVMODE shows what
  // prints: its OK hands back the same job.
  options_.document = two;
  Equip("Option3=True");
  ASSERT_EQ(0, PrintFromSheet(std::vector<std::string>{"duplex=long-edge", "ORSignature=LeftSig"}).code);
  fs::rename(dir_ / "sheet.devmode", dir_ / "long-edge.devmode");
  Equip("Option3=False");
  const Printed kept = Print({}, dir_ / "long-edge.devmode");
  ASSERT_EQ(0, kept.code) << kept.said;
  const Printed shown = PrintFromSheet(std::vector<std::string>{}, dir_ / "long-edge.devmode");
  ASSERT_EQ(0, shown.code) << shown.said;
  EXPECT_EQ(Undated(kept.job), Undated(shown.job)) << Diff(Undated(kept.job), Undated(shown.job));
  for (const std::vector<std::string>& sets : {std::vector<std::string>{}, {"duplex=simplex"}}) {
    SCOPED_TRACE("the earlier DEVMODE with " + Joined(sets));
    const Printed earlier = sets.empty() ? kept : Print(sets, dir_ / "long-edge.devmode");
    ASSERT_EQ(0, earlier.code) << earlier.said;
    const std::string ps = runner_test::postscript_of(earlier.job);
    EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Duplex None\n"));
    EXPECT_EQ(std::string::npos, ps.find("<</Duplex true"));
    EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *ORSignature None\n"));
    jobs.push_back(ps);
  }
  RenderTwoPagesEach(jobs, pictures);
}

// The user's and the printer's stored defaults, Long Edge and the printer's
// booklet chosen on the sheet while the printer had its duplex unit; the
// unit then taken away. Nobody chose them for the printer as it is: a plain
// job prints one-sided and without the booklet, the same job as one that
// asks for that. A job that asks for two sides itself is refused by its
// name.
TEST_F(RunnerPsSheetTableTest, StoredDefaultsMadeWithTheDuplexUnitPrintOneSidedOnceItIsGone) {
  Equip("Option3=True");
  ASSERT_EQ(0, PrintFromSheet(std::vector<std::string>{"duplex=long-edge", "ORSignature=LeftSig"}).code);
  Equip("Option3=False");
  {
    HANDLE use = InstalledPrinter(VORL_PS_PACKAGE);
    ASSERT_NE(nullptr, use);
    ClosePrinter(use);
    std::u16string name = vplat::from_utf8(package_.printer);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all)) << GetLastError();
    const std::string kept = runner_test::file_bytes(dir_ / "sheet.devmode");
    Bytes dm(kept.begin(), kept.end());
    PRINTER_INFO_8W printers{reinterpret_cast<DEVMODEW*>(dm.data())};
    PRINTER_INFO_9W users{reinterpret_cast<DEVMODEW*>(dm.data())};
    EXPECT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&printers), 0)) << GetLastError();
    EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&users), 0)) << GetLastError();
    ClosePrinter(printer);
    vplat::close_machine();
  }
  const Printed plain = Print({});
  ASSERT_EQ(0, plain.code) << plain.said;
  const std::string ps = runner_test::postscript_of(plain.job);
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *Duplex None\n"));
  EXPECT_EQ(std::string::npos, ps.find("<</Duplex true"));
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *ORSignature None\n"));
  const Printed asked = Print({"duplex=simplex", "ORSignature=None"});
  ASSERT_EQ(0, asked.code) << asked.said;
  EXPECT_EQ(Undated(asked.job), Undated(plain.job)) << Diff(Undated(asked.job), Undated(plain.job));
  const Printed two_sided = Print({"duplex=long-edge"});
  EXPECT_EQ(2, two_sided.code);
  EXPECT_EQ("vorl-print: setting duplex: long-edge cannot stand with Option3 False\n", two_sided.said);
}

// The user's Printing Preferences, made on the sheet while the printer had
// every unit: a secure job, the fourth cassette, Long Edge, a staple and a
// punch. Each installable option is then marked off by the runner, as the
// printer's record of its units is corrected: it is taken whatever the
// preferences hold, the stored choices it rules out print as the printer
// can print them (the feature's default, one-sided, no staple or punch),
// the others as stored, and the printer keeps it off for later jobs. A
// secure job without the hard disk is never printed as an open one: the
// plug-in's question takes its default answer, No, and the job prints once
// it is a normal one.
TEST_F(RunnerPsSheetTableTest, AnInstalledOptionIsMarkedOffWhateverTheUsersPreferencesHold) {
  const std::vector<std::string> every_unit = {"Option1=3TrayModule", "Option2=True", "Option3=True",
                                               "OROutputOptions=Finisher2Holes"};
  ASSERT_EQ(0, Print(every_unit).code);
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "ps_units_marked_off";
  fs::create_directories(pictures);
  {
    HANDLE printer = InstalledPrinter(VORL_PS_PACKAGE);
    ASSERT_NE(nullptr, printer);
    ClosePrinter(printer);
    bool secure = false;
    const auto choose = [](int id, const char16_t* text) {
      return [id, text](HWND frame) {
        EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), id), text)) << id << " " << vplat::to_utf8(text);
      };
    };
    std::vector<vplat::testing::SheetSteps::Step> steps = {
        vplat::testing::choose_tab(kPaperTab),
        [&](HWND frame) {
          // The secure job's dialog asks for its user and PIN.
          ui::ScopedModalScript script([&](HWND d) {
            if (ui::dialog_template_id(d) != 11100 || secure) return false;
            secure = ui::type(GetDlgItem(d, 11104), u"ann") && ui::type(GetDlgItem(d, 11106), u"4321");
            ui::click(GetDlgItem(d, 10000));
            return true;
          });
          choose(10902, u"Secure Print")(frame);
          ui::pump();
        },
        choose(10909, u"Cassette 4"),
        choose(10913, u"Long Edge"),
        choose(10915, u"Upper Left Single Port"),
        choose(10917, u"Left Port"),
        [&](HWND frame) {
          std::string error;
          EXPECT_TRUE(ui::save_png(frame, pictures / "preferences.png", &error)) << error;
        },
        vplat::testing::click_button(u"OK")};
    vplat::testing::SheetSteps script(std::move(steps));
    ASSERT_EQ(CPSUI_OK, vplat::open_printing_preferences(nullptr, vplat::from_utf8(package_.printer)));
    EXPECT_TRUE(secure);
    vplat::close_machine();
  }
  const struct {
    const char* off;
    std::vector<std::string> printed, kept;
    const char* then = nullptr;  // what the job needs to print once the unit is off
  } cases[] = {
      {"Option3=False", {"*Duplex None"}, {"*InputSlot Tray4", "*ORStaple UpperLeftSinglePort", "*ORPunch LeftPort"}},
      {"Option1=2TrayModule", {"*InputSlot Tray1"}, {"*Duplex DuplexNoTumble", "*ORStaple UpperLeftSinglePort"}},
      {"OROutputOptions=Finisher", {"*ORPunch None"}, {"*ORStaple UpperLeftSinglePort", "*Duplex DuplexNoTumble"}},
      {"OROutputOptions=None", {"*ORStaple None", "*ORPunch None"}, {"*InputSlot Tray4"}},
      {"Option2=False", {}, {"*InputSlot Tray4", "*Duplex DuplexNoTumble", "*ORPunch LeftPort"}, "$JobType=Normal"},
  };
  std::vector<std::string> jobs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.off);
    // The sanitizer build, several times slower, takes every other row.
    if (runner_test::kSanitized && i % 2 != 0) continue;
    ASSERT_EQ(0, Print(every_unit).code) << err_.str();
    const Printed off = Print({c.off});
    // The printer keeps the unit off: the next job prints the same.
    const Printed later = Print(c.then ? std::vector<std::string>{c.then} : std::vector<std::string>{});
    ASSERT_EQ(0, later.code) << later.said;
    if (c.then) {
      EXPECT_EQ(1, off.code);
      EXPECT_NE(std::string::npos, off.said.find("took its default answer, No (error 1223)")) << off.said;
    } else {
      ASSERT_EQ(0, off.code) << off.said;
      EXPECT_EQ(Undated(off.job), Undated(later.job)) << Diff(Undated(off.job), Undated(later.job));
    }
    const std::string ps = runner_test::postscript_of(later.job);
    for (const std::string& line : c.printed)
      EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: " + line + "\n")) << line;
    for (const std::string& line : c.kept)
      EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: " + line + "\n")) << line;
    jobs.push_back(ps);
  }
  RenderTwoPagesEach(jobs, pictures);
}

// The scaling typed on the sheet's detailed settings, and an application's
// own dmScale, print the page's drawing scaled about its origin, the
// imageable area's corner: the sheet's 62 per cent prints as the
// application's, and rendered, the document's square is a quarter or 0.62
// of its size and as much nearer the origin as it was. The rendering
// plug-in turns the pages upside down: the origin lies at the imageable
// area's bottom right, 12 points in from A4's edges.
TEST_F(RunnerPsSheetTableTest, TheSheetsScalingAndAnApplicationsPrintThePageScaledAboutItsOrigin) {
  auto scaling = [](const char16_t* percent) {
    return std::vector<vplat::testing::SheetSteps::Step>{
        vplat::testing::choose_tab(kTreeTab), [percent](HWND frame) {
          HWND page = current_page(frame);
          HWND number = GetDlgItem(page, kCopiesNumber);
          bool made = vplat::testing::choose_tree_item(page, "Scaling: ") && ui::click(number);
          SendMessageW(number, EM_SETSEL, 0, -1);
          made = made && ui::type(number, percent) && ui::press(VK_TAB);
          EXPECT_TRUE(made) << "the sheet does not take the scaling";
        }};
  };
  const Printed plain = Print({});
  const Printed quarter = PrintFromSheet(scaling(u"25"));
  const Printed sheet = PrintFromSheet(scaling(u"62"));
  ASSERT_EQ(0, plain.code) << plain.said;
  ASSERT_EQ(0, quarter.code) << quarter.said;
  ASSERT_EQ(0, sheet.code) << sheet.said;
  HANDLE printer = InstalledPrinter(VORL_PS_PACKAGE);
  ASSERT_NE(nullptr, printer);
  Bytes dm = ApplicationDevmode(printer);
  ClosePrinter(printer);
  vplat::close_machine();
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmScale = 62;
  d->dmFields |= DM_SCALE;
  WriteFile(dir_ / "app.devmode", dm);
  const Printed application = Print({}, dir_ / "app.devmode");
  ASSERT_EQ(0, application.code) << application.said;
  EXPECT_EQ(Undated(sheet.job), Undated(application.job));
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  std::string error;
  const auto pages = vorl_test::render_ps(
      {runner_test::postscript_of(plain.job), runner_test::postscript_of(quarter.job),
       runner_test::postscript_of(sheet.job)},
      fs::path(VORL_RUNNER_TEST_PICTURES) / "ps_scaling", 72, &error);
  // Two pages a job, a point a pixel.
  ASSERT_EQ(6u, pages.size()) << error;
  auto red = [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; };
  const vorl_test::PixelBox full = vorl_test::box_of(pages[0], red);
  ASSERT_FALSE(full.empty());
  const double origin_x = 583, origin_y = 830;
  for (const auto& [page, scale] : {std::pair{2, 0.25}, std::pair{4, 0.62}}) {
    SCOPED_TRACE(scale);
    const vorl_test::PixelBox box = vorl_test::box_of(pages[static_cast<std::size_t>(page)], red);
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(scale * (full.right - full.left), box.right - box.left, 1.5);
    EXPECT_NEAR(scale * (full.bottom - full.top), box.bottom - box.top, 1.5);
    EXPECT_NEAR(origin_x + scale * (full.left - origin_x), box.left, 1.5);
    EXPECT_NEAR(origin_y + scale * (full.top - origin_y), box.top, 1.5);
  }
}

}  // namespace
