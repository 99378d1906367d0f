// The PCL package's settings, each printed two ways: given to the runner
// (--set), and chosen on the driver's document sheet as an application
// opens it (DocumentPropertiesW, then OK, every question taking its default
// answer), the DEVMODE it hands back printed with --devmode. The two
// DEVMODEs, PJL headers and PCL XL operators are the same. A setting the
// sample sheet has no control of is checked against the printer model's
// list. What the runner refuses, the sheet does not keep either. GhostPCL
// renders a few of the jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "document.h"
#include "driver_module.h"
#include "pclcommon/settings/settings_view.h"
#include "render_tool.h"
#include "runner_fixture.h"
#include "sheet_steps.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vorldata/setting_table.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace {

namespace fs = std::filesystem;
namespace ui = vplat::ui;
using vplat::testing::current_page;

// The Basic page's controls, the layout dialog it opens, the Paper Source
// page's collation, the Watermarks page's list of stamps, and the Other
// Settings page's list of settings with the combo box of the chosen one and
// the font options dialog it opens.
constexpr int kPaperSize = 1006, kPortrait = 3836, kLandscape = 3837, kCopies = 1011, kDuplex = 1012;
constexpr int kPagesPerSheet = 1351, kPageOrder = 1007, kPageBorders = 3834, kColourMode = 1615, kJobType = 1699;
constexpr int kLayoutButton = 1352, kLayoutDialog = 529, kDialogOk = 1092;
constexpr int kNormal = 1513, kPoster = 1514, kBooklet = 1515, kPosterSize = 1476, kCutLines = 1477;
constexpr int kLeftBinding = 1496, kRightBinding = 1497, kWholeBooklet = 1507, kBookletInSets = 1517;
constexpr int kFoldSheets = 1501;
constexpr int kCollate = 1031;
constexpr int kStamps = 1361, kAnnotationButton = 1091, kAnnotationDialog = 536, kAnnotationItems = 1578;
constexpr int kPrintItem = 1369, kTopLeft = 1603, kBottomCentre = 1607, kAnnotationColour = 1587,
              kAnnotationSize = 1583;
constexpr int kSettingRows = 3300, kRowValue = 3303;
constexpr int kFontOptionsButton = 3311, kFontOptionsDialog = 869, kTrueTypeDownloaded = 1036,
              kTrueTypeSubstituted = 1037;
// The job modes' dialogs, which the job mode's settings button opens, and
// their boxes.
constexpr int kJobModeButton = 3833, kSecureDialog = 533, kSampleDialog = 3340, kBoxDialog = 3400, kTimedDialog = 3377;
constexpr int kUserBox = 1549, kPinBox = 1550, kJobNameBox = 1552, kBoxNumberBox = 1557, kBoxCodeBox = 1558,
              kHourBox = 3371, kMinuteBox = 3374;

// Where a choice is made: a page of the sheet, or a dialog that a button
// of a page opens and its OK closes.
enum class Where { Basic, PaperSource, Watermarks, Other, Layout, FontOptions, Annotation, SecureDialog, SampleDialog,
                   BoxDialog, TimedDialog };
struct Place {
  const char16_t* tab;
  int dialog = 0;  // the dialog's template; 0 the page itself
  int opener = 0;  // the page's button that opens it
  int rows = 0;    // its list of settings, a row each
};
const Place& PlaceOf(Where w) {
  static const Place kPlaces[] = {
      {u"Basic"},
      {u"Paper Source"},
      {u"Watermarks"},
      {u"Other Settings", 0, 0, kSettingRows},
      {u"Basic", kLayoutDialog, kLayoutButton},
      {u"Other Settings", kFontOptionsDialog, kFontOptionsButton},
      {u"Watermarks", kAnnotationDialog, kAnnotationButton, kAnnotationItems},
      {u"Basic", kSecureDialog, kJobModeButton},
      {u"Basic", kSampleDialog, kJobModeButton},
      {u"Basic", kBoxDialog, kJobModeButton},
      {u"Basic", kTimedDialog, kJobModeButton},
  };
  return kPlaces[static_cast<int>(w)];
}

// How the choice is made there.
enum class On {
  Combo,  // the item of `text` of a combo box
  Click,  // a radio button
  Check,  // a check box: `text` "checked" or "clear"
  Typed,  // typed into an edit box, then left
  List,   // the item of a list box that begins with `text`
  Row,       // a row of the place's list of settings (`row`), its value `text` in a combo box
  RowCheck,  // a row of that list, its check box as `text` says
  RowClick,  // a row of that list, then a radio button
};

struct Choice {
  const char* set;
  Where where;
  On on;
  int control = 0;
  const char16_t* text = nullptr;
  const char16_t* row = nullptr;
  const char* after = nullptr;  // the choices that offer it, made first (separated by blanks)
};

// The watermark by its name in the page's list; its other fields are the
// stamp editor's, which the runner's stamp tests check field by field. Of
// the annotation a sample of its items, places, colours and sizes.
const Choice kChoices[] = {
    {"paper=Letter", Where::Basic, On::Combo, kPaperSize, u"Letter"},
    {"paper=Legal", Where::Basic, On::Combo, kPaperSize, u"Legal"},
    {"paper=A3", Where::Basic, On::Combo, kPaperSize, u"A3"},
    {"paper=A4", Where::Basic, On::Combo, kPaperSize, u"A4"},
    {"paper=A5", Where::Basic, On::Combo, kPaperSize, u"A5"},
    {"paper=B4", Where::Basic, On::Combo, kPaperSize, u"B4 (JIS)"},
    {"paper=B5", Where::Basic, On::Combo, kPaperSize, u"B5 (JIS)"},
    {"orientation=portrait", Where::Basic, On::Click, kPortrait},
    {"orientation=landscape", Where::Basic, On::Click, kLandscape},
    {"copies=1", Where::Basic, On::Typed, kCopies, u"1"},
    {"copies=2", Where::Basic, On::Typed, kCopies, u"2"},
    {"copies=999", Where::Basic, On::Typed, kCopies, u"999"},
    {"collate=true", Where::PaperSource, On::Check, kCollate, u"checked", nullptr, "copies=2"},
    {"collate=false", Where::PaperSource, On::Check, kCollate, u"clear", nullptr, "copies=2"},
    {"duplex=simplex", Where::Basic, On::Combo, kDuplex, u"Off"},
    {"duplex=long-edge", Where::Basic, On::Combo, kDuplex, u"Long Edge"},
    {"duplex=short-edge", Where::Basic, On::Combo, kDuplex, u"Short Edge"},
    {"color=color", Where::Basic, On::Combo, kColourMode, u"Color"},
    {"color=mono", Where::Basic, On::Combo, kColourMode, u"Grayscale"},
    {"color_mode=0", Where::Basic, On::Combo, kColourMode, u"Auto Color"},
    {"color_mode=1", Where::Basic, On::Combo, kColourMode, u"Grayscale"},
    {"color_mode=2", Where::Basic, On::Combo, kColourMode, u"Color"},
    {"print_color=1", Where::Other, On::Row, kRowValue, u"Black and White", u"Print Color"},
    {"print_color=2", Where::Other, On::Row, kRowValue, u"Color", u"Print Color"},
    // A held job with what its dialog sets (before the job modes alone, which
    // the runner refuses without it): the secrets go to the runner in files.
    {"secure_pin=7391", Where::SecureDialog, On::Typed, kPinBox, u"7391", nullptr, "job_mode=1 secure_user=alice"},
    {"secure_user=alice", Where::SecureDialog, On::Typed, kUserBox, u"alice", nullptr, "job_mode=1"},
    {"secure_user=bob", Where::SampleDialog, On::Typed, kUserBox, u"bob", nullptr, "job_mode=2"},
    {"job_name=Quarterly", Where::BoxDialog, On::Typed, kJobNameBox, u"Quarterly", nullptr, "job_mode=3 box_number=5"},
    {"box_code=12345678901234567890", Where::BoxDialog, On::Typed, kBoxCodeBox, u"12345678901234567890", nullptr,
     "job_mode=3 box_number=5 job_name=Quarterly"},
    {"box_number=5", Where::BoxDialog, On::Typed, kBoxNumberBox, u"5", nullptr, "job_mode=3"},
    {"delay_minute=59", Where::TimedDialog, On::Typed, kMinuteBox, u"59", nullptr, "job_mode=4 delay_hour=23"},
    {"delay_hour=23", Where::TimedDialog, On::Typed, kHourBox, u"23", nullptr, "job_mode=4"},
    {"job_mode=0", Where::Basic, On::Combo, kJobType, u"Normal"},
    {"job_mode=1", Where::Basic, On::Combo, kJobType, u"Secure Print"},
    {"job_mode=2", Where::Basic, On::Combo, kJobType, u"Sample Print"},
    {"job_mode=3", Where::Basic, On::Combo, kJobType, u"Box Print"},
    {"job_mode=4", Where::Basic, On::Combo, kJobType, u"Delayed Print"},
    {"pages_per_sheet=1", Where::Basic, On::Combo, kPagesPerSheet, u"1"},
    {"pages_per_sheet=2", Where::Basic, On::Combo, kPagesPerSheet, u"2"},
    {"pages_per_sheet=4", Where::Basic, On::Combo, kPagesPerSheet, u"4"},
    {"pages_per_sheet=8", Where::Basic, On::Combo, kPagesPerSheet, u"8"},
    {"pages_per_sheet=16", Where::Basic, On::Combo, kPagesPerSheet, u"16"},
    {"pages_per_sheet=32", Where::Basic, On::Combo, kPagesPerSheet, u"32"},
    {"nup_order=0", Where::Basic, On::Combo, kPageOrder, u"None", nullptr, "pages_per_sheet=4"},
    {"nup_order=1", Where::Basic, On::Combo, kPageOrder, u"Left to Right", nullptr, "pages_per_sheet=2"},
    {"nup_order=2", Where::Basic, On::Combo, kPageOrder, u"Right to Left", nullptr, "pages_per_sheet=2"},
    {"nup_order=3", Where::Basic, On::Combo, kPageOrder, u"Right, then Down", nullptr, "pages_per_sheet=4"},
    {"nup_order=4", Where::Basic, On::Combo, kPageOrder, u"Down, then Right", nullptr, "pages_per_sheet=4"},
    {"nup_order=5", Where::Basic, On::Combo, kPageOrder, u"Left, then Down", nullptr, "pages_per_sheet=8"},
    {"nup_order=6", Where::Basic, On::Combo, kPageOrder, u"Down, then Left", nullptr, "pages_per_sheet=16"},
    {"page_borders=1", Where::Basic, On::Check, kPageBorders, u"checked", nullptr, "pages_per_sheet=2"},
    {"page_borders=0", Where::Basic, On::Check, kPageBorders, u"clear", nullptr, "pages_per_sheet=2"},
    {"page_layout=0", Where::Layout, On::Click, kNormal},
    {"page_layout=1", Where::Layout, On::Click, kPoster},
    {"page_layout=2", Where::Layout, On::Click, kBooklet},
    {"poster_tiles=514", Where::Layout, On::Combo, kPosterSize, u"2 x 2", nullptr, "page_layout=1"},
    {"poster_tiles=771", Where::Layout, On::Combo, kPosterSize, u"3 x 3", nullptr, "page_layout=1"},
    {"poster_tiles=1028", Where::Layout, On::Combo, kPosterSize, u"4 x 4", nullptr, "page_layout=1"},
    {"poster_cut_lines=1", Where::Layout, On::Check, kCutLines, u"checked", nullptr, "page_layout=1"},
    {"poster_cut_lines=0", Where::Layout, On::Check, kCutLines, u"clear", nullptr, "page_layout=1"},
    {"booklet_binding=0", Where::Layout, On::Click, kLeftBinding, nullptr, nullptr, "page_layout=2"},
    {"booklet_binding=1", Where::Layout, On::Click, kRightBinding, nullptr, nullptr, "page_layout=2"},
    {"booklet_mode=0", Where::Layout, On::Click, kWholeBooklet, nullptr, nullptr, "page_layout=2"},
    {"booklet_mode=1", Where::Layout, On::Click, kBookletInSets, nullptr, nullptr, "page_layout=2"},
    {"fold_sheets=5", Where::Layout, On::Typed, kFoldSheets, u"5", nullptr, "page_layout=2"},
    {"watermark_name=Draft", Where::Watermarks, On::List, kStamps, u"Draft"},
    {"watermark_name=Confidential", Where::Watermarks, On::List, kStamps, u"Confidential"},
    {"annotation_page=1", Where::Annotation, On::RowCheck, kPrintItem, u"checked", u"Page Number"},
    {"annotation_user=1", Where::Annotation, On::RowCheck, kPrintItem, u"checked", u"User"},
    {"annotation_date=1", Where::Annotation, On::RowCheck, kPrintItem, u"checked", u"Date"},
    {"annotation_place_page=515", Where::Annotation, On::RowClick, kBottomCentre, nullptr, u"Page Number",
     "annotation_page=1"},
    {"annotation_place_page=257", Where::Annotation, On::RowClick, kTopLeft, nullptr, u"Page Number",
     "annotation_page=1"},
    {"annotation_color=255", Where::Annotation, On::Combo, kAnnotationColour, u"Red", nullptr, "annotation_page=1"},
    {"annotation_size=12", Where::Annotation, On::Combo, kAnnotationSize, u"12", nullptr, "annotation_page=1"},
    {"truetype_font=1", Where::FontOptions, On::Click, kTrueTypeDownloaded},
    {"truetype_font=0", Where::FontOptions, On::Click, kTrueTypeSubstituted},
};

const Choice& ChoiceOf(const std::string& set) {
  for (const Choice& c : kChoices)
    if (set == c.set) return c;
  ADD_FAILURE() << "no choice " << set;
  return kChoices[0];
}

bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

// Sets a check box as `text` says, by a click when it shows otherwise.
bool SetCheck(HWND window, int id, const char16_t* text) {
  const bool on = std::u16string_view(text) == u"checked";
  return Checked(window, id) == on || ui::click(GetDlgItem(window, id));
}

// Selects the row of a list whose text begins with `name`, as a click on it.
bool ChooseRow(HWND list, std::u16string_view name) {
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[128] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (std::u16string_view(text).substr(0, name.size()) != name) continue;
    SendMessageW(list, LB_SETCURSEL, i, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    return true;
  }
  return false;
}

// Makes one choice in the page or dialog `window`.
bool Choose(HWND window, const Choice& c) {
  switch (c.on) {
    case On::Combo:
      return ui::choose(GetDlgItem(window, c.control), c.text);
    case On::Click:
      return ui::click(GetDlgItem(window, c.control));
    case On::Check:
      return SetCheck(window, c.control, c.text);
    case On::Typed: {
      HWND box = GetDlgItem(window, c.control);
      const bool clicked = ui::click(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
      return clicked && ui::type(box, c.text) && ui::press(VK_TAB);
    }
    case On::List:
      return ChooseRow(GetDlgItem(window, c.control), c.text);
    case On::Row:
    case On::RowCheck:
    case On::RowClick: {
      if (!ChooseRow(GetDlgItem(window, PlaceOf(c.where).rows), c.row)) return false;
      if (c.on == On::RowCheck) return SetCheck(window, c.control, c.text);
      if (c.on == On::RowClick) return ui::click(GetDlgItem(window, c.control));
      return ui::choose(GetDlgItem(window, c.control), c.text);
    }
  }
  return false;
}

// The choices of a case: each setting, after those that offer it.
std::vector<std::string> WithWhatOffersIt(const Choice& c) {
  std::vector<std::string> out;
  std::istringstream after(c.after ? c.after : "");
  for (std::string one; after >> one;) out.push_back(one);
  out.push_back(c.set);
  return out;
}

std::string Joined(const std::vector<std::string>& settings) {
  std::string out;
  for (const std::string& s : settings) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The public fields of two DEVMODEs that differ, and where their driver
// parts differ first; empty when they are the same. The sheet names the
// form of the paper, which the runner leaves to the driver (the job is the
// same), and notes in its DEVMODE where it kept its own settings file: both
// are left out.
std::string DevmodeDifference(std::vector<std::uint8_t> a, std::vector<std::uint8_t> b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  if (a.size() < sizeof(DEVMODEW)) return "no DEVMODE";
  for (const vorl::DDMID id : {vorl::DDMID::SnapshotFilePath, vorl::DDMID::SettingsInUserStore}) {
    vorl::DmaStatus status{};
    const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
    std::uint32_t size = row ? static_cast<std::uint32_t>(row->max_size) : 0;
    if (row && !size && !vorl::GetDataTypeSize(row->type, size)) continue;
    if (row && row->offset + size <= a.size())
      for (std::vector<std::uint8_t>* dm : {&a, &b}) std::fill_n(dm->begin() + static_cast<long>(row->offset), size, 0);
  }
  const auto* x = reinterpret_cast<const DEVMODEW*>(a.data());
  const auto* y = reinterpret_cast<const DEVMODEW*>(b.data());
  std::string out;
  auto field = [&](const char* name, long p, long q) {
    if (p != q) out += std::string(" ") + name + " " + std::to_string(p) + "/" + std::to_string(q);
  };
  field("dmFields", static_cast<long>(x->dmFields & ~DM_FORMNAME), static_cast<long>(y->dmFields & ~DM_FORMNAME));
  field("dmOrientation", x->dmOrientation, y->dmOrientation);
  field("dmPaperSize", x->dmPaperSize, y->dmPaperSize);
  field("dmCopies", x->dmCopies, y->dmCopies);
  field("dmCollate", x->dmCollate, y->dmCollate);
  field("dmDuplex", x->dmDuplex, y->dmDuplex);
  field("dmColor", x->dmColor, y->dmColor);
  field("dmPrintQuality", x->dmPrintQuality, y->dmPrintQuality);
  field("dmTTOption", x->dmTTOption, y->dmTTOption);
  for (std::size_t i = sizeof(DEVMODEW); i < a.size(); ++i)
    if (a[i] != b[i]) {
      out += " driver part from byte " + std::to_string(i) + ": " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
      break;
    }
  return out;
}

// A job as the comparison reads it: its PJL header and one line per
// operator; an error when it does not decode.
std::vector<std::string> JobLines(const std::string& job, std::string& error) {
  const auto decoded = vtest::xl::DecodeJob(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(job.data()), job.size()));
  if (!decoded.ok) error = decoded.error;
  std::vector<std::string> lines;
  for (const auto& line : decoded.job.header) lines.push_back(line.text);
  for (const std::string& op : vtest::xl::Listing(decoded.job.ops)) lines.push_back(op);
  return lines;
}

class RunnerPclSheetTableTest : public runner_test::InstalledPrinterFixture {
 protected:
  void SetUp() override {
    InstalledPrinterFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
    options_.document = dir_ / "two.json";
    std::ofstream(options_.document) << runner_test::kSheetTablePages;
  }

  struct Printed {
    int code = 0;
    std::string job;  // empty when it did not print
    std::string said;
    Bytes devmode;    // the job's DEVMODE
  };

  // Prints with `settings` on the command line, or with the DEVMODE of the
  // file `devmode` and no settings, at one fixed time.
  Printed Print(std::vector<std::string> settings, const fs::path& devmode = {}) {
    options_.settings = WithSecretFiles(std::move(settings));
    options_.devmode = devmode;
    Printed p;
    {
      const vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 3, 16, 9, 30, 0, 0}, 0);
      p.code = run();
    }
    vplat::close_machine();
    p.said = err_.str();
    if (p.code == 0) p.job = output();
    fs::remove(options_.output);
    return p;
  }

  // The settings as the runner takes them: a secret (a PIN, a box's code)
  // from a file, never from the command line.
  std::vector<std::string> WithSecretFiles(std::vector<std::string> settings) const {
    for (std::string& s : settings) {
      const std::string key = s.substr(0, s.find('='));
      if (key != "secure_pin" && key != "box_code") continue;
      std::ofstream(dir_ / key) << s.substr(key.size() + 1) << "\n";
      s = key + "=@" + (dir_ / key).string();
    }
    return settings;
  }

  // Reads the driver setting `id` of a job's DEVMODE, as the driver's
  // modules read it; -1 when it cannot.
  std::function<long(const Bytes&)> Driver(vorl::DDMID id) {
    return [this, id](const Bytes& dm) -> long {
      HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
      if (printer) ClosePrinter(printer);
      long value = -1;
      {
        const runner::DriverModule driver(package_.ui);
        Bytes copy = dm;
        if (driver.loaded()) value = SettingsView(copy, {}).Int(id).value_or(-1);
      }
      vplat::close_machine();
      return value;
    };
  }

  // The runner's DEVMODE for `settings`, as it builds it for the job.
  Bytes RunnerDevmode(const std::vector<std::string>& settings) {
    HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
    if (printer) ClosePrinter(printer);
    std::map<std::string, runner::SettingValue> given;
    std::string error;
    for (const std::string& s : WithSecretFiles(settings))
      if (auto parsed = runner::parse_setting(s, error)) given[parsed->first] = parsed->second;
    const auto dm = runner::job_devmode(package_, given, error);
    vplat::close_machine();
    EXPECT_TRUE(dm) << error;
    return dm ? *dm : Bytes();
  }

  // The sheet's steps for `sets`: each choice on its page, and each run of
  // choices in one dialog in one visit of it, left with OK.
  static std::vector<vplat::testing::SheetSteps::Step> Steps(const std::vector<std::string>& sets) {
    std::vector<vplat::testing::SheetSteps::Step> steps;
    std::vector<const Choice*> in_dialog;
    auto flush_dialog = [&] {
      if (in_dialog.empty()) return;
      const Place& place = PlaceOf(in_dialog.front()->where);
      steps.push_back(vplat::testing::choose_tab(place.tab));
      steps.push_back([in_dialog, &place](HWND frame) {
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != place.dialog) return false;
          for (const Choice* c : in_dialog) EXPECT_TRUE(Choose(dialog, *c)) << "the dialog does not offer " << c->set;
          return ui::click(GetDlgItem(dialog, kDialogOk));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), place.opener)));
      });
      in_dialog.clear();
    };
    for (const std::string& set : sets) {
      const Choice& c = ChoiceOf(set);
      const Place& place = PlaceOf(c.where);
      if (!in_dialog.empty() && in_dialog.front()->where != c.where) flush_dialog();
      if (place.dialog) {
        in_dialog.push_back(&c);
        continue;
      }
      steps.push_back(vplat::testing::choose_tab(place.tab));
      steps.push_back([&c](HWND frame) {
        EXPECT_TRUE(Choose(current_page(frame), c)) << "the sheet does not offer " << c.set;
      });
    }
    flush_dialog();
    steps.push_back(vplat::testing::click_button(u"OK"));
    return steps;
  }

  // The choices made on the document sheet as an application opens it over
  // the printer's DEVMODE, then OK: the DEVMODE it hands back, and the job
  // printed with it.
  Printed PrintFromSheet(const std::vector<std::string>& sets) { return PrintThroughSheet(Steps(sets)); }

  // The same with the sheet driven by `steps`.
  Printed PrintThroughSheet(std::vector<vplat::testing::SheetSteps::Step> steps) {
    HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
    if (!printer) return {};
    Bytes dm = ApplicationDevmode(printer);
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
    if (answer != IDOK) return {2, {}, "the sheet answered " + std::to_string(answer), {}};
    WriteFile(dir_ / "sheet.devmode", dm);
    Printed p = Print({}, dir_ / "sheet.devmode");
    p.devmode = dm;
    return p;
  }

  // Prints `sets` through the runner and, when `on_sheet`, from the sheet:
  // what differs, empty when nothing does.
  // `job` gets the runner's.
  std::string Compare(const std::vector<std::string>& sets, std::string* job = nullptr, bool on_sheet = true) {
    const Printed runner = Print(sets);
    if (runner.code != 0) return " the runner did not print it: " + runner.said;
    if (job) *job = runner.job;
    std::string error;
    const std::vector<std::string> lines = JobLines(runner.job, error);
    if (!error.empty()) return " the runner's job does not decode: " + error;
    if (!on_sheet) return {};
    const Printed sheet = PrintFromSheet(sets);
    if (sheet.code != 0) return " the sheet's choice did not print: " + sheet.said;
    std::string differs;
    if (const std::string d = DevmodeDifference(RunnerDevmode(sets), sheet.devmode); !d.empty())
      differs += " the DEVMODEs differ (runner/sheet):" + d + ";";
    const std::vector<std::string> theirs = JobLines(sheet.job, error);
    for (std::size_t i = 0; i < std::max(lines.size(), theirs.size()); ++i) {
      const std::string a = i < lines.size() ? lines[i] : "(none)", b = i < theirs.size() ? theirs[i] : "(none)";
      if (a == b) continue;
      differs += " the jobs part at line " + std::to_string(i + 1) + ": \"" + a.substr(0, 90) + "\" against \"" +
                 b.substr(0, 90) + "\";";
      break;
    }
    return differs;
  }
};

// The choices whose rules act on each other (orientation, duplex, pages
// per sheet, poster and booklet) each with each, the paper and the colour
// turning through their values along them; then every other value of a key
// with a control on the sample sheet, alone.
TEST_F(RunnerPclSheetTableTest, EverySettingPrintsAsTheSameChoiceOnTheSheet) {
  std::vector<std::vector<std::string>> cases;
  const char* papers[] = {"paper=Letter", "paper=A4", "paper=A3", "paper=Legal", "paper=A5", "paper=B4", "paper=B5"};
  const char* colours[] = {"color_mode=1", "print_color=1", "color=mono", "color_mode=2",
                           "color_mode=0", "color=color",   "print_color=2"};
  const std::vector<std::vector<std::string>> layouts = {
      {"pages_per_sheet=1"},
      {"pages_per_sheet=2"},
      {"pages_per_sheet=4", "nup_order=4"},
      {"page_layout=1"},
      {"page_layout=1", "poster_tiles=771", "poster_cut_lines=0"},
      {"page_layout=2"},
      {"page_layout=2", "booklet_binding=1"},
  };
  std::size_t turn = 0;
  for (const char* orientation : {"orientation=portrait", "orientation=landscape"})
    for (const char* duplex : {"duplex=simplex", "duplex=long-edge", "duplex=short-edge"})
      for (const auto& layout : layouts) {
        // A booklet turns on the short edge alone (the refusals below).
        if (layout[0] == std::string("page_layout=2") && std::string(duplex) != "duplex=short-edge") continue;
        std::vector<std::string> c = {papers[turn % std::size(papers)], orientation, duplex};
        c.insert(c.end(), layout.begin(), layout.end());
        c.push_back(colours[turn++ % std::size(colours)]);
        cases.push_back(std::move(c));
      }
  for (const Choice& c : kChoices)
    if (std::none_of(cases.begin(), cases.end(), [&](const std::vector<std::string>& k) {
          return std::find(k.begin(), k.end(), c.set) != k.end();
        }))
      cases.push_back(WithWhatOffersIt(c));
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The sanitizer build, several times slower and the sheet most of all,
    // takes every eighth and opens the sheet for the first of them.
    if (runner_test::kSanitized && i % 8 != 1) continue;
    const std::string differs = Compare(cases[i], nullptr, !runner_test::kSanitized || i == 1);
    if (!differs.empty()) failures.push_back(Joined(cases[i]) + ":" + differs);
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases:\n" << all;
}

// What the model does not take, or does not take together, is refused
// before anything prints, naming each setting as the job gave it; the same
// choices made on the sheet do not stand together there either (the later
// choice takes the earlier's place, or is not taken).
TEST_F(RunnerPclSheetTableTest, WhatTheModelRefusesIsRefusedAndTheSheetDoesNotKeepIt) {
  const struct {
    std::vector<std::string> set;
    const char* refused;
    // What the sheet holds after the same choices in the same order: the
    // job of these alone.
    std::vector<std::string> sheet_keeps = {};
  } cases[] = {
      // The model's copy count and resolutions.
      {{"copies=1000"}, "setting copies: must be a number from 1 to 999"},
      {{"copies=9999"}, "setting copies: must be a number from 1 to 999"},
      {{"resolution=300"}, "setting resolution: must be one of 600, 1200"},
      {{"resolution=2400"}, "setting resolution: must be one of 600, 1200"},
      // A booklet is turned on its short edge: the sheet asks when another
      // duplex follows it, and the booklet gives way.
      {{"page_layout=2", "duplex=simplex"},
       "setting duplex: simplex cannot stand with page_layout 2 (A booklet is turned on the short edge.)",
       {"duplex=simplex"}},
      {{"page_layout=2", "duplex=long-edge"},
       "setting duplex: long-edge cannot stand with page_layout 2 (A booklet is turned on the short edge.)",
       {"duplex=long-edge"}},
      // A poster is printed over several sheets: the sheet's poster offers
      // no tiles off.
      {{"page_layout=1", "poster_tiles=257"},
       "setting page_layout: 1 cannot stand with poster_tiles 257 (A poster is printed over two sheets in each "
       "direction.)"},
      // Two pages a side are read across, more in rows or columns or in no
      // order (printed right, then down): the sheet offers no other order
      // (the table below prints each it offers).
      {{"pages_per_sheet=2", "nup_order=0"},
       "setting nup_order: 0 cannot stand with pages_per_sheet 2 (Two pages per sheet are read from the left or from "
       "the right.)"},
      {{"pages_per_sheet=4", "nup_order=1"},
       "setting nup_order: 1 cannot stand with pages_per_sheet 4 (Four or more pages per sheet are placed in rows or "
       "columns.)"},
      {{"pages_per_sheet=2", "nup_order=4"},
       "setting nup_order: 4 cannot stand with pages_per_sheet 2 (Two pages per sheet are read from the left or from "
       "the right.)"},
      // Grey and colour at once.
      {{"color_mode=1", "print_color=2"},
       "setting color_mode: 1 cannot stand with print_color 2 (Grayscale prints in black and white.)",
       {"print_color=2"}},
      {{"color=color", "print_color=1"},
       "setting print_color: 1 cannot stand with color color (Black and white prints in grey.)", {"print_color=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.set));
    const Printed runner = Print(c.set);
    EXPECT_EQ(2, runner.code);
    EXPECT_EQ("vorl-print: " + std::string(c.refused) + "\n", runner.said);
    EXPECT_FALSE(fs::exists(options_.output));
    if (runner_test::kSanitized || c.sheet_keeps.empty()) continue;
    // On the sheet the pair does not stand either.
    const Printed sheet = PrintFromSheet(c.set);
    ASSERT_EQ(0, sheet.code) << sheet.said;
    const Printed kept = Print(c.sheet_keeps);
    ASSERT_EQ(0, kept.code) << kept.said;
    std::string error;
    EXPECT_EQ(JobLines(sheet.job, error), JobLines(kept.job, error)) << "the sheet keeps " << Joined(c.sheet_keeps);
  }
}

// The keys the sample sheet has no control of (the resolution, the
// application's TrueType request, the output tray, the reverse order, the
// margins' store, who builds the job header), and the copies the collation
// leaves to the printer: each value the printer model lists for them
// reaches the job's DEVMODE as the model's value, and its header as the
// printer reads it; the resolutions the model lacks are refused above.
TEST_F(RunnerPclSheetTableTest, KeysWithoutAControlPrintTheModelsValues) {
  using vorl::DDMID;
  const auto public_part = [](const Bytes& dm) -> const DEVMODEW& {
    return *reinterpret_cast<const DEVMODEW*>(dm.data());
  };
  const auto collate = [&](const Bytes& dm) { return long{public_part(dm).dmCollate}; };
  const auto quality = [&](const Bytes& dm) { return long{public_part(dm).dmPrintQuality}; };
  const auto y_resolution = [&](const Bytes& dm) { return long{public_part(dm).dmYResolution}; };
  const auto truetype = [&](const Bytes& dm) { return long{public_part(dm).dmTTOption}; };
  const struct {
    std::vector<std::string> set;
    std::function<long(const Bytes&)> value;  // of the job's DEVMODE
    long model_value;    // the value of the model's list
    const char* header;  // a line of the job's PJL header, or none
  } cases[] = {
      // Collated copies are the driver's to make, uncollated the printer's.
      {{"copies=2", "collate=true"}, collate, 1, "@PJL SET QTY=1"},
      {{"copies=2", "collate=false"}, collate, 0, "@PJL SET QTY=2"},
      {{"resolution=600"}, quality, 600, "@PJL SET RESOLUTION=600"},
      {{"resolution=1200"}, y_resolution, 1200, "@PJL SET RESOLUTION=1200"},
      {{"truetype=bitmap"}, truetype, 1, nullptr},
      {{"truetype=download"}, truetype, 2, nullptr},
      {{"truetype=substitute"}, truetype, 3, nullptr},
      {{"output_tray=1"}, Driver(DDMID::OutputTray), 1, nullptr},
      {{"output_tray=2"}, Driver(DDMID::OutputTray), 2, nullptr},
      {{"output_tray=3"}, Driver(DDMID::OutputTray), 3, nullptr},
      {{"output_tray=4"}, Driver(DDMID::OutputTray), 4, nullptr},
      {{"reverse_order=1"}, Driver(DDMID::ReverseOrder), 1, nullptr},
      {{"reverse_order=0"}, Driver(DDMID::ReverseOrder), 0, nullptr},
      {{"margins_in_user_store=1"}, Driver(DDMID::MarginsInUserStore), 1, nullptr},
      {{"margins_in_user_store=0"}, Driver(DDMID::MarginsInUserStore), 0, nullptr},
      {{"job_headers_from_ui=1"}, Driver(DDMID::UiBuildsPjlHeaders), 1, nullptr},
      {{"job_headers_from_ui=0"}, Driver(DDMID::UiBuildsPjlHeaders), 0, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The sanitizer build takes every third.
    if (runner_test::kSanitized && i % 3 != 0) continue;
    const auto& c = cases[i];
    SCOPED_TRACE(Joined(c.set));
    const Printed p = Print(c.set);
    ASSERT_EQ(0, p.code) << p.said;
    std::string error;
    const std::vector<std::string> lines = JobLines(p.job, error);
    EXPECT_EQ("", error);
    if (c.header) EXPECT_NE(std::find(lines.begin(), lines.end(), c.header), lines.end());
    const Bytes dm = RunnerDevmode(c.set);
    ASSERT_GE(dm.size(), sizeof(DEVMODEW));
    EXPECT_EQ(c.value(dm), c.model_value);
  }
}

// The page orders the sheet's order list offers for each number of pages
// per sheet, each printed through the runner and from the sheet: the same
// job. Four, eight and sixteen pages offer "None", which the sheet keeps as
// order 0 and the printer lays out right, then down.
TEST_F(RunnerPclSheetTableTest, EveryPageOrderTheSheetOffersPrintsAsTheSameChoiceOnTheSheet) {
  const std::pair<std::u16string_view, int> kOrders[] = {
      {u"None", 0},           {u"Left to Right", 1},   {u"Right to Left", 2},   {u"Right, then Down", 3},
      {u"Down, then Right", 4}, {u"Left, then Down", 5}, {u"Down, then Left", 6},
  };
  const int kPages[] = {2, 4, 8, 16, 32};
  // What the order list offers after each choice of pages per sheet.
  std::map<int, std::vector<int>> offered;
  {
    HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
    ASSERT_NE(printer, nullptr);
    Bytes dm = ApplicationDevmode(printer), in = dm;
    vplat::testing::SheetSteps script({
        vplat::testing::choose_tab(u"Basic"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          for (const int pages : kPages) {
            EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), vplat::from_utf8(std::to_string(pages)).c_str()));
            HWND order = GetDlgItem(page, kPageOrder);
            const auto n = SendMessageW(order, CB_GETCOUNT, 0, 0);
            for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
              char16_t text[64] = {};
              SendMessageW(order, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
              const auto known = std::find_if(std::begin(kOrders), std::end(kOrders),
                                              [&](const auto& o) { return o.first == std::u16string_view(text); });
              EXPECT_NE(known, std::end(kOrders)) << vplat::to_utf8(text);
              if (known != std::end(kOrders)) offered[pages].push_back(known->second);
            }
          }
        },
        vplat::testing::click_button(u"Cancel"),
    });
    std::u16string name = vplat::from_utf8(package_.printer);
    (void)DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                              reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    EXPECT_EQ(script.done(), 3u);
    ClosePrinter(printer);
    vplat::close_machine();
  }
  EXPECT_EQ(offered[2], (std::vector<int>{1, 2}));
  for (const int pages : {4, 8, 16, 32}) EXPECT_EQ(offered[pages], (std::vector<int>{0, 3, 4, 5, 6})) << pages;
  std::vector<std::string> failures;
  std::size_t cases = 0;
  for (const int pages : kPages)
    for (const int order : offered[pages]) {
      // The sanitizer build prints the order None of four pages alone.
      if (runner_test::kSanitized && (pages != 4 || order != 0)) continue;
      ++cases;
      const std::vector<std::string> sets = {"pages_per_sheet=" + std::to_string(pages),
                                             "nup_order=" + std::to_string(order)};
      const std::string differs = Compare(sets);
      if (!differs.empty()) failures.push_back(Joined(sets) + ":" + differs);
    }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases:\n" << all;
}

// The box of the red squares of a rendered page (left, top; -1 when none).
std::pair<int, int> RedBox(const vplat::DibPicture& page) {
  int left = -1, top = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (!(p[2] > 150 && p[1] < 100 && p[0] < 100)) continue;
      if (left < 0 || x < left) left = x;
      if (top < 0) top = y;
    }
  return {left, top};
}

// An administrator set the paper margins machine-wide; the user chooses the
// margins of each paper, kept in the user's store (whose first use copies
// the machine-wide ones): on the command line, or on the margins page of
// the application's sheet, OK without typing a margin. Both print the
// administrator's margins, and the sheet leaves them to later jobs.
TEST_F(RunnerPclSheetTableTest, MachineWideMarginsPrintTheSameFromTheRunnerAndTheMarginsPage) {
  constexpr int kPaperSettings = 1354, kPerPaper = 1658;
  const std::u16string key = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\Paper Margin";
  // Letter (paper 1) and A4 (9): margins in the stored order, tenths of a
  // millimetre, the paper's id in front.
  const std::map<std::uint16_t, std::array<std::int32_t, 4>> administrators = {{1, {250, 300, 200, 150}},
                                                                               {9, {150, 200, 300, 250}}};
  {
    HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    for (const auto& [paper, margins] : administrators) {
      Bytes value(20, 0);
      value[0] = static_cast<std::uint8_t>(paper);
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t b = 0; b < 4; ++b) value[4 + 4 * i + b] = static_cast<std::uint8_t>(margins[i] >> (8 * b));
      const std::u16string name = vplat::from_utf8(std::to_string(paper));
      EXPECT_EQ(RegSetValueExW(h, name.c_str(), 0, REG_BINARY, value.data(), 20), ERROR_SUCCESS);
    }
    RegCloseKey(h);
    vplat::close_machine();
  }
  const bool render = vtest::RendererMissing().empty();
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "pcl_sheet_table";
  fs::create_directories(pictures);
  // Where the first page's red square lies on the rendered sheet, at 50 dpi.
  auto square = [&](const std::string& job, const std::string& name) {
    if (!render) return std::pair<int, int>{-1, -1};
    std::ofstream(pictures / (name + ".prn"), std::ios::binary) << job;
    const fs::path out = dir_ / ("rendered-" + name);
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + (pictures / (name + ".prn")).string() +
                                "' '" + out.string() + "' 50 2 >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << name;
    fs::copy_file(out / "page-1.png", pictures / (name + "_page-1.png"), fs::copy_options::overwrite_existing);
    vplat::DibPicture page;
    EXPECT_TRUE(vplat::read_png(out / "page-1.png", page)) << name;
    return RedBox(page);
  };
  for (const char* paper : {"Letter", "A4"}) {
    SCOPED_TRACE(paper);
    // The sanitizer build, the sheet slowest there, takes Letter alone.
    if (runner_test::kSanitized && std::string_view(paper) != "Letter") continue;
    const std::string paper_set = std::string("paper=") + paper;
    const Printed runner = Print({paper_set, "paper_margins=1", "margins_in_user_store=1"});
    ASSERT_EQ(0, runner.code) << runner.said;
    const Printed plain = Print({paper_set});
    ASSERT_EQ(0, plain.code) << plain.said;
    // The margins page of the sheet, reached from the first page's paper
    // settings: the margins of each paper chosen, nothing typed.
    std::vector<vplat::testing::SheetSteps::Step> steps = Steps({paper_set});
    steps.pop_back();  // its OK comes after the margins page's
    steps.push_back([&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kPaperSettings))); });
    steps.push_back([&](HWND frame) {
      EXPECT_TRUE(ui::choose(GetDlgItem(frame, IDC_PROPSHEET_TAB), u"Paper Margins"));
      HWND page = current_page(frame);
      if (IsDlgButtonChecked(page, kPerPaper) != BST_CHECKED) EXPECT_TRUE(ui::click(GetDlgItem(page, kPerPaper)));
    });
    steps.push_back(vplat::testing::click_button(u"OK"));
    steps.push_back(vplat::testing::click_button(u"OK"));
    const Printed sheet = PrintThroughSheet(std::move(steps));
    ASSERT_EQ(0, sheet.code) << sheet.said;
    std::string error;
    EXPECT_EQ(JobLines(sheet.job, error), JobLines(runner.job, error)) << "the sheet's job is not the runner's";
    EXPECT_NE(JobLines(plain.job, error), JobLines(runner.job, error)) << "the margins were not taken";
    // A later job still finds the administrator's margins in the user's
    // store, which the sheet wrote them back into.
    const Printed later = Print({paper_set, "paper_margins=1", "margins_in_user_store=1"});
    ASSERT_EQ(0, later.code) << later.said;
    EXPECT_EQ(JobLines(later.job, error), JobLines(runner.job, error)) << "the sheet changed later jobs' margins";
    const std::string name = std::string("machine_margins_") + paper;
    // Without GhostPCL the jobs' lines above are all there is to compare.
    if (render) {
      const auto from_runner = square(runner.job, name + "_runner");
      const auto from_sheet = square(sheet.job, name + "_sheet");
      const auto without = square(plain.job, name + "_without");
      EXPECT_EQ(from_runner, from_sheet);
      EXPECT_NE(from_runner, without);
    }
  }
  // The machine-wide margins stay the administrator's.
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
  HKEY machine_key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &machine_key), ERROR_SUCCESS);
  for (const auto& [paper, margins] : administrators) {
    Bytes value(20, 0);
    DWORD size = 20;
    const std::u16string name = vplat::from_utf8(std::to_string(paper));
    EXPECT_EQ(RegQueryValueExW(machine_key, name.c_str(), nullptr, nullptr, value.data(), &size), ERROR_SUCCESS);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(static_cast<std::int32_t>(value[4 + 4 * i] | value[5 + 4 * i] << 8 | value[6 + 4 * i] << 16 |
                                          value[7 + 4 * i] << 24),
                margins[i]);
  }
  RegCloseKey(machine_key);
  vplat::close_machine();
  if (!render) GTEST_SKIP() << vtest::RendererMissing();
}

// Pixels of a rendered page: inked (darker than paper) and coloured (one
// channel well apart from the others, as the red squares are).
struct Ink {
  int inked = 0, coloured = 0;
};
Ink InkOf(const vplat::DibPicture& page) {
  Ink ink;
  for (std::size_t i = 0; i + 3 < page.bits.size(); i += 4) {
    const int b = page.bits[i], g = page.bits[i + 1], r = page.bits[i + 2];
    if (r + g + b < 3 * 200) ++ink.inked;
    if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++ink.coloured;
  }
  return ink;
}

// Jobs the runner printed wrongly before, rendered by GhostPCL: landscape
// pages turned on the long edge, grey from the print colour alone, and a
// poster chosen without its tiles, which prints each page over 2 x 2
// sheets. Each job is the sheet's (the table above compares them).
TEST_F(RunnerPclSheetTableTest, LandscapeDuplexGreyAndPosterRender) {
  const struct {
    const char* what;
    std::vector<std::string> sets;
    const char* binding;  // the PJL header's, none for one-sided
    std::size_t sheets;
    bool colour;
  } cases[] = {
      {"landscape_long_edge", {"orientation=landscape", "duplex=long-edge"}, "@PJL SET BINDING=LONGEDGE", 2, true},
      {"landscape_short_edge", {"orientation=landscape", "duplex=short-edge"}, "@PJL SET BINDING=SHORTEDGE", 2, true},
      {"print_color_black_and_white", {"print_color=1"}, nullptr, 2, false},
      {"poster_alone", {"page_layout=1"}, nullptr, 8, true},
  };
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "pcl_sheet_table";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (runner_test::kSanitized && std::string_view(c.what) != "poster_alone") continue;
    const Printed p = Print(c.sets);
    ASSERT_EQ(0, p.code) << p.said;
    std::string error;
    const std::vector<std::string> lines = JobLines(p.job, error);
    ASSERT_EQ("", error);
    if (c.binding) EXPECT_NE(std::find(lines.begin(), lines.end(), c.binding), lines.end());
    if (!c.colour) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL SET RENDERMODE=GRAYSCALE"), lines.end());
      EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("RGBColor") != std::string::npos; }));
    }
    if (!vtest::RendererMissing().empty()) continue;
    const fs::path out = pictures / c.what;
    fs::create_directories(out);
    std::ofstream(out / "job.prn", std::ios::binary) << p.job;
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + (out / "job.prn").string() + "' '" +
                                out.string() + "' 36 " + std::to_string(c.sheets) + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    int inked = 0;
    for (std::size_t sheet = 1; sheet <= c.sheets; ++sheet) {
      vplat::DibPicture page;
      ASSERT_TRUE(vplat::read_png(out / ("page-" + std::to_string(sheet) + ".png"), page)) << sheet;
      const Ink ink = InkOf(page);
      inked += ink.inked > 0;
      if (c.colour && ink.inked > 0 && c.sheets == 2) EXPECT_GT(ink.coloured, 0) << "sheet " << sheet;
      if (!c.colour) EXPECT_EQ(ink.coloured, 0) << "sheet " << sheet;
    }
    // The poster's two pages each fill their first tile at least.
    EXPECT_GE(inked, 2);
  }
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
}

}  // namespace
