// An application's own DEVMODE, a field or two set as applications set
// them, handed to the sheet the way an application opens it and the sheet
// left untouched with OK: every radio group of every page and dialog shows
// one choice on the way, and the DEVMODE the sheet answers prints the job
// the application's own DEVMODE prints, byte for byte.
#include <algorithm>
#include <set>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "drivershared/handles.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/font_sub_table.h"
#include "sheet_fixture.h"
#include "sheet_walk.h"
#include "vorldata/setting_values.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

using vorl::DDMID;

// The radio groups of a window that show no choice while one of their
// buttons may be used. A group runs from a button with WS_GROUP, or from a
// button after any other control, to the next such start.
std::vector<std::string> UnchosenRadioGroups(HWND window) {
  std::vector<std::string> out;
  std::vector<HWND> group;
  auto close = [&] {
    bool usable = false, chosen = false;
    for (HWND b : group) {
      usable = usable || (IsWindowVisible(b) && IsWindowEnabled(b));
      chosen = chosen || SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    if (usable && !chosen) {
      std::string ids;
      for (HWND b : group) ids += (ids.empty() ? "" : ", ") + std::to_string(GetDlgCtrlID(b));
      out.push_back("the buttons " + ids + " show nothing chosen");
    }
    group.clear();
  };
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const DWORD type = StyleOf(c) & BS_TYPEMASK;
    const bool radio = ClassOf(c) == u"button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    if (!radio || (StyleOf(c) & WS_GROUP)) close();
    if (radio) group.push_back(c);
  }
  close();
  return out;
}

// The drop-down lists of a window that show no choice while they may be
// used.
std::vector<std::string> UnchosenLists(HWND window) {
  std::vector<std::string> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == u"combobox" && IsWindowVisible(c) && IsWindowEnabled(c) &&
        SendMessageW(c, CB_GETCOUNT, 0, 0) > 0 && SendMessageW(c, CB_GETCURSEL, 0, 0) == CB_ERR)
      out.push_back("the list " + std::to_string(GetDlgCtrlID(c)) + " shows nothing chosen");
  return out;
}

// Two jobs compared: byte for byte, and where they differ, decoded, the
// first PJL line or operator that differs.
::testing::AssertionResult SameJob(const Bytes& expected, const Bytes& actual) {
  if (expected.empty()) return ::testing::AssertionFailure() << "the application's job was not printed";
  const auto a = vtest::xl::DecodeJob(expected), b = vtest::xl::DecodeJob(actual);
  if (!a.ok || !b.ok) return ::testing::AssertionFailure() << "a job does not decode: " << a.error << b.error;
  if (expected == actual) return ::testing::AssertionSuccess();
  std::vector<std::string> la, lb;
  for (const auto* job : {&a.job, &b.job}) {
    std::vector<std::string>& lines = job == &a.job ? la : lb;
    for (const auto& pjl : job->header) lines.push_back(pjl.text);
    for (const std::string& op : vtest::xl::Listing(job->ops)) lines.push_back(op);
    for (const auto& pjl : job->trailer) lines.push_back(pjl.text);
  }
  const auto [ia, ib] = std::mismatch(la.begin(), la.end(), lb.begin(), lb.end());
  return ::testing::AssertionFailure() << "the jobs differ at line " << (ia - la.begin()) << ":\n  application: "
                                       << (ia == la.end() ? "(end)" : *ia)
                                       << "\n  after the sheet: " << (ib == lb.end() ? "(end)" : *ib) << "\n"
                                       << ::testing::PrintToString(vtest::BytesEqual(expected, actual).message());
}

// The settings whose bytes differ between the two DEVMODEs but for those
// `may`, with both values; the file an application's sheet puts its settings
// extension in is named in every answer (374, 439).
std::vector<std::string> DifferingOnes(const Bytes& a, const Bytes& b, std::vector<DDMID> may) {
  may.insert(may.end(), {DDMID::SnapshotFilePath, DDMID::SettingsInUserStore});
  std::vector<std::string> out;
  for (const auto& [id, values] : SettingDifferences(a, b))
    if (std::find(may.begin(), may.end(), id) == may.end()) out.push_back(values);
  return out;
}

// A field or two of the DEVMODE as an application sets them, on the
// driver's own DEVMODE. `may_differ`: the settings whose bytes the untouched
// sheet answers otherwise, each for a reason that leaves the job as it was
// (the job comparison proves it). `fonts`: the faces the job sets, where the
// case is about them (the document asks for DejaVu Serif, DejaVu Sans and
// the printer's Courier).
struct AppCase {
  const char* name;
  std::function<void(DEVMODEW&)> set;
  std::vector<DDMID> may_differ = {};
  std::set<std::string> fonts = {};
  // What the paper list shows, where the case is about it.
  const char* paper_shown = nullptr;
};

void Field(DEVMODEW& dm, DWORD bit) { dm.dmFields |= bit; }

// The application's DEVMODE comes from the driver with the font options'
// download (FontSubstitution 1). Whatever merges it, the sheet as the job,
// puts a dmTTOption other than DMTT_BITMAP in the application's hands
// (FontSubstitution 2), so both jobs print with that.
const std::vector<DDMID> kTrueTypeMerged = {DDMID::FontSubstitution};
// The merge takes the paper by its number and fills in the form name and
// the sizes the application left from the driver's Letter.
const std::vector<DDMID> kPaperNamed = {DDMID::PaperLength, DDMID::PaperWidth, DDMID::FormName};
// The driver takes no dmColor from a DEVMODE: the colour is its own choice
// (PrintColor), which both jobs print with, and the sheet answers the dmColor
// that prints (ResolutionPair's bytes hold dmColor's).
const std::vector<DDMID> kColourOwn = {DDMID::Color, DDMID::ResolutionPair};
// While the driver's own part says the job is not scaled, the merge takes
// no dmScale; the sheet answers the 100 % that prints.
const std::vector<DDMID> kScaleOwn = {DDMID::Scale};

// A user-defined size names no form: the merge leaves DM_FORMNAME out.
const std::vector<DDMID> kUserSize = {DDMID::Fields};

std::vector<DDMID> Both(std::vector<DDMID> a, const std::vector<DDMID>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const AppCase kCases[] = {
    // The printer's fonts stay out of the font lists: Courier is sent as the
    // TrueType face that stands in for it.
    {"truetype_bitmap",
     [](DEVMODEW& d) { Field(d, DM_TTOPTION), d.dmTTOption = DMTT_BITMAP; },
     {},
     {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Serif Bold"}},
    // Downloaded, the printer's fonts offered beside them: Courier is the
    // printer's.
    {"truetype_download",
     [](DEVMODEW& d) { Field(d, DM_TTOPTION), d.dmTTOption = DMTT_DOWNLOAD; },
     kTrueTypeMerged,
     {"Courier", "DejaVu Sans", "DejaVu Serif", "DejaVu Serif Bold"}},
    // The substitution table's fonts: CG Times for DejaVu Serif.
    {"truetype_substitute",
     [](DEVMODEW& d) { Field(d, DM_TTOPTION), d.dmTTOption = DMTT_SUBDEV; },
     kTrueTypeMerged,
     {"CG Times", "Courier", "DejaVu Sans", "DejaVu Serif Bold"}},
    {"truetype_outline",
     [](DEVMODEW& d) { Field(d, DM_TTOPTION), d.dmTTOption = DMTT_DOWNLOAD_OUTLINE; },
     kTrueTypeMerged,
     {"Courier", "DejaVu Sans", "DejaVu Serif", "DejaVu Serif Bold"}},
    {"monochrome", [](DEVMODEW& d) { Field(d, DM_COLOR), d.dmColor = DMCOLOR_MONOCHROME; }, kColourOwn},
    {"long_edge", [](DEVMODEW& d) { Field(d, DM_DUPLEX), d.dmDuplex = DMDUP_VERTICAL; }},
    {"short_edge", [](DEVMODEW& d) { Field(d, DM_DUPLEX), d.dmDuplex = DMDUP_HORIZONTAL; }},
    {"long_edge_landscape",
     [](DEVMODEW& d) {
       Field(d, DM_DUPLEX | DM_ORIENTATION), d.dmDuplex = DMDUP_VERTICAL, d.dmOrientation = DMORIENT_LANDSCAPE;
     }},
    {"short_edge_landscape",
     [](DEVMODEW& d) {
       Field(d, DM_DUPLEX | DM_ORIENTATION), d.dmDuplex = DMDUP_HORIZONTAL, d.dmOrientation = DMORIENT_LANDSCAPE;
     }},
    {"uncollated_copies",
     [](DEVMODEW& d) { Field(d, DM_COPIES | DM_COLLATE), d.dmCopies = 2, d.dmCollate = DMCOLLATE_FALSE; }},
    {"collated_copies",
     [](DEVMODEW& d) { Field(d, DM_COPIES | DM_COLLATE), d.dmCopies = 3, d.dmCollate = DMCOLLATE_TRUE; }},
    {"resolution_1200",
     [](DEVMODEW& d) { Field(d, DM_PRINTQUALITY | DM_YRESOLUTION), d.dmPrintQuality = d.dmYResolution = 1200; }},
    {"landscape", [](DEVMODEW& d) { Field(d, DM_ORIENTATION), d.dmOrientation = DMORIENT_LANDSCAPE; }},
    {"paper_a5", [](DEVMODEW& d) { Field(d, DM_PAPERSIZE), d.dmPaperSize = DMPAPER_A5; }, kPaperNamed},
    // The form found by its name is named by its number too.
    {"form_a5",
     [](DEVMODEW& d) {
       d.dmFields = (d.dmFields | DM_FORMNAME) & ~DM_PAPERSIZE;
       std::fill(std::begin(d.dmFormName), std::end(d.dmFormName), u'\0');
       std::memcpy(d.dmFormName, u"A5", 4);
     },
     Both(kPaperNamed, {DDMID::Fields, DDMID::PaperSize})},
    // The merge leaves DM_SCALE out with the driver's own part unscaled.
    {"scale_named", [](DEVMODEW& d) { Field(d, DM_SCALE), d.dmScale = 50; }, Both(kScaleOwn, {DDMID::Fields})},
    {"scale_unnamed", [](DEVMODEW& d) { d.dmFields &= ~DM_SCALE, d.dmScale = 50; }, kScaleOwn},
    {"source_manual", [](DEVMODEW& d) { Field(d, DM_DEFAULTSOURCE), d.dmDefaultSource = DMBIN_MANUAL; }},
    {"source_cassette_3", [](DEVMODEW& d) { Field(d, DM_DEFAULTSOURCE), d.dmDefaultSource = DMBIN_LOWER; }},
    {"source_cassette_4", [](DEVMODEW& d) { Field(d, DM_DEFAULTSOURCE), d.dmDefaultSource = 257; }},
    {"source_auto", [](DEVMODEW& d) { Field(d, DM_DEFAULTSOURCE), d.dmDefaultSource = DMBIN_AUTO; }},
    // A source the printer has no bin for is not taken: the sheet answers
    // the printer's own, which both jobs use.
    {"source_form", [](DEVMODEW& d) { Field(d, DM_DEFAULTSOURCE), d.dmDefaultSource = DMBIN_FORMSOURCE; },
     {DDMID::DefaultSource}},
    // The driver takes no dmICMMethod: its own colour management prints,
    // and the sheet answers that.
    {"icm_system", [](DEVMODEW& d) { Field(d, DM_ICMMETHOD), d.dmICMMethod = DMICMMETHOD_SYSTEM; },
     {DDMID::ICMMethod}},
    {"icm_device", [](DEVMODEW& d) { Field(d, DM_ICMMETHOD), d.dmICMMethod = DMICMMETHOD_DEVICE; },
     {DDMID::ICMMethod}},
    {"intent_proof", [](DEVMODEW& d) { Field(d, DM_ICMINTENT), d.dmICMIntent = DMICM_COLORIMETRIC; }},
    {"media_transparency", [](DEVMODEW& d) { Field(d, DM_MEDIATYPE), d.dmMediaType = DMMEDIA_TRANSPARENCY; }},
    {"dither_fine", [](DEVMODEW& d) { Field(d, DM_DITHERTYPE), d.dmDitherType = DMDITHER_FINE; }},
    // Sizes that name no paper are not taken: the printer's Letter prints,
    // and the sheet names it.
    {"sizes_alone",
     [](DEVMODEW& d) {
       d.dmFields = (d.dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~(DM_PAPERSIZE | DM_FORMNAME);
       d.dmPaperSize = 0, d.dmPaperLength = 2100, d.dmPaperWidth = 1480;
     },
     Both(kPaperNamed, {DDMID::Fields, DDMID::PaperSize})},
    // A size of the application's own, within the printer's user-defined
    // range, prints on that size; the merge keeps it as sizes alone.
    {"user_size",
     [](DEVMODEW& d) {
       Field(d, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
       d.dmPaperSize = DMPAPER_USER, d.dmPaperWidth = 1500, d.dmPaperLength = 2000;
     },
     kUserSize,
     {},
     "Custom Size 150 x 200 mm"},
    {"user_size_landscape_long_edge",
     [](DEVMODEW& d) {
       Field(d, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_ORIENTATION | DM_DUPLEX);
       d.dmPaperSize = DMPAPER_USER, d.dmPaperWidth = 2200, d.dmPaperLength = 3000;
       d.dmOrientation = DMORIENT_LANDSCAPE, d.dmDuplex = DMDUP_VERTICAL;
     },
     kUserSize,
     {},
     "Custom Size 220 x 300 mm"},
    // A user-defined size that is a paper's is that paper.
    {"user_size_of_a5",
     [](DEVMODEW& d) {
       Field(d, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
       d.dmPaperSize = DMPAPER_USER, d.dmPaperWidth = 1480, d.dmPaperLength = 2100;
     },
     Both(kPaperNamed, {DDMID::Fields, DDMID::PaperSize}),
     {},
     "A5"},
    // Below the printer's smallest user-defined size: not taken, the
    // printer's Letter prints and the sheet names it.
    {"user_size_too_small",
     [](DEVMODEW& d) {
       Field(d, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
       d.dmPaperSize = DMPAPER_USER, d.dmPaperWidth = 500, d.dmPaperLength = 800;
     },
     Both(kPaperNamed, {DDMID::Fields, DDMID::PaperSize})},
    // The user's printer keeps the printer's fonts in for TrueType fonts
    // (FontSubstitution 0): the application's DMTT_SUBDEV keeps the
    // closest of them, its DMTT_DOWNLOAD downloads and offers them beside.
    {"printer_fonts_substitute",
     [](DEVMODEW& d) {
       Field(d, DM_TTOPTION), d.dmTTOption = DMTT_SUBDEV;
       ASSERT_EQ(SettingsView::OfDevmode(&d, nullptr).SetNumber(DDMID::FontSubstitution, 0), SettingStatus::Ok);
     }},
    {"printer_fonts_download",
     [](DEVMODEW& d) {
       Field(d, DM_TTOPTION), d.dmTTOption = DMTT_DOWNLOAD;
       ASSERT_EQ(SettingsView::OfDevmode(&d, nullptr).SetNumber(DDMID::FontSubstitution, 0), SettingStatus::Ok);
     },
     kTrueTypeMerged,
     {"Courier", "DejaVu Sans", "DejaVu Serif", "DejaVu Serif Bold"}},
    // A few together, as a document's own set-up brings them.
    {"download_landscape_a5_short_edge",
     [](DEVMODEW& d) {
       Field(d, DM_TTOPTION | DM_ORIENTATION | DM_PAPERSIZE | DM_DUPLEX | DM_COPIES | DM_COLLATE);
       d.dmTTOption = DMTT_DOWNLOAD, d.dmOrientation = DMORIENT_LANDSCAPE, d.dmPaperSize = DMPAPER_A5;
       d.dmDuplex = DMDUP_HORIZONTAL, d.dmCopies = 2, d.dmCollate = DMCOLLATE_TRUE;
     },
     Both(kTrueTypeMerged, kPaperNamed),
     {"Courier", "DejaVu Sans", "DejaVu Serif", "DejaVu Serif Bold"}},
    {"substitute_monochrome_manual_1200",
     [](DEVMODEW& d) {
       Field(d, DM_TTOPTION | DM_COLOR | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION);
       d.dmTTOption = DMTT_SUBDEV, d.dmColor = DMCOLOR_MONOCHROME, d.dmDefaultSource = DMBIN_UPPER;
       d.dmPrintQuality = d.dmYResolution = 1200;
     },
     Both(kTrueTypeMerged, kColourOwn),
     {"CG Times", "Courier", "DejaVu Sans", "DejaVu Serif Bold"}},
    {"letter_long_edge_uncollated",
     [](DEVMODEW& d) {
       Field(d, DM_PAPERSIZE | DM_DUPLEX | DM_COPIES | DM_COLLATE);
       d.dmPaperSize = DMPAPER_LETTER, d.dmDuplex = DMDUP_VERTICAL, d.dmCopies = 3, d.dmCollate = DMCOLLATE_FALSE;
     }},
};

// The sanitizer build plays every third case, DMTT_DOWNLOAD's among them;
// the normal build plays them all.
bool Played(std::size_t index) {
#ifdef VORL_SANITIZED_BUILD
  return index % 3 == 1;
#else
  (void)index;
  return true;
#endif
}

// The faces a job sets, without the download's marks or the printer's
// padding.
std::set<std::string> Faces(const Bytes& job) {
  std::set<std::string> out;
  const auto decoded = vtest::xl::DecodeJob(job);
  for (const auto& op : decoded.job.ops) {
    if (op.op() != vorlgfx::XLOperator::SetFont) continue;
    std::string name = op.get(vorlgfx::XLAttribute::FontName)->text();
    name = name.substr(0, name.find(':'));
    name.erase(name.find_last_not_of(' ') + 1);
    out.insert(name);
  }
  return out;
}

constexpr int kFontOptionsButton = 3311, kFontOptionsDialog = 869, kDownload = 1036, kSubstitute = 1037;
constexpr int kDialogOk = 1092, kPaperSizeList = 1006;

class ApplicationDevmodeTest : public SheetFixture {
 protected:
  // The test reads the controls' state, not their pixels.
  vplat::ui::ScopedPaintOnDemand paint_on_demand_;
};

TEST_F(ApplicationDevmodeTest, AnUntouchedSheetShowsEveryChoiceAndPrintsTheApplicationsJob) {
  LoadDriverSettings();
  const Bytes driver_default = DriverDevmode();
  ASSERT_EQ(driver_default.size(), 1532u);
  // The user's substitution table names DejaVu Serif: a job that
  // substitutes the printer's fonts prints it in CG Times, one that
  // downloads it keeps it.
  {
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    GlobalPtr<WCHAR> table(ReadFontSubTable(printer));
    ASSERT_TRUE(table);
    GlobalPtr<WCHAR> mine(ReplacePairValue(table.get(), u"DejaVu Serif", u"CG Times"));
    ASSERT_TRUE(mine);
    ASSERT_EQ(WriteChunkedMultiSz(printer, mine.get()), 1);
    ClosePrinter(printer);
  }
  const std::filesystem::path document = std::filesystem::path(VORLUI_TEST_SHEET_DIR) / "untouched_document.json";
  Bytes download_job, user_size_job;
  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    if (!Played(n)) continue;
    const AppCase& c = kCases[n];
    SCOPED_TRACE(c.name);
    Bytes application = driver_default;
    c.set(*reinterpret_cast<DEVMODEW*>(application.data()));
    const Bytes expected_job = PrintDocument(application, std::string(c.name) + "_application", document);
    if (!c.fonts.empty()) EXPECT_EQ(Faces(expected_job), c.fonts);

    Bytes answered = application;
    std::vector<std::string> unchosen;
    std::string font_options, paper_shown;
    int windows = 0;
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    WalkUntouched([&] { EXPECT_EQ(ApplicationSheet(printer, nullptr, answered), IDOK); },
                  [&](const WalkVisit& v) {
                    ++windows;
                    std::vector<std::string> found = UnchosenRadioGroups(v.window);
                    for (std::string& u : UnchosenLists(v.window)) found.push_back(std::move(u));
                    for (const std::string& u : found)
                      unchosen.push_back(v.way.Describe() + " (template " + std::to_string(v.template_id) + "): " + u);
                    if (HWND paper = GetDlgItem(v.window, kPaperSizeList); paper && paper_shown.empty()) {
                      paper_shown = vplat::to_utf8(window_text(paper));
                      if (std::string(c.name) == "user_size") SavePicture(v.picture_of, "application_user_size_sheet.png");
                    }
                    if (v.template_id == kFontOptionsDialog)
                      font_options = Checked(v.window, kDownload) ? "download" : Checked(v.window, kSubstitute) ? "substitute" : "";
                  });
    ClosePrinter(printer);
    // The pages of five tabs and the dialogs and nested pages their buttons
    // open.
    EXPECT_GE(windows, 20);
    EXPECT_EQ(unchosen, std::vector<std::string>{});
    // The paper list shows the application's own size as its own.
    if (c.paper_shown) EXPECT_EQ(paper_shown, c.paper_shown);
    // The font options show what prints.
    const bool substitutes = reinterpret_cast<const DEVMODEW*>(application.data())->dmTTOption == DMTT_SUBDEV;
    EXPECT_EQ(font_options, substitutes ? "substitute" : "download");
    EXPECT_EQ(DifferingOnes(application, answered, c.may_differ), std::vector<std::string>{})
        << "setting: application / after OK";
    // What the sheet answers is the driver's own reading of the
    // application's DEVMODE: a sheet over it, left with OK, gives it back
    // byte for byte.
    {
      Bytes again = answered;
      vplat::testing::SheetSteps steps({vplat::testing::click_button(u"OK")});
      HANDLE reopened = OpenPrinter(PRINTER_ACCESS_USE);
      ASSERT_NE(reopened, nullptr);
      EXPECT_EQ(ApplicationSheet(reopened, nullptr, again), IDOK);
      ClosePrinter(reopened);
      EXPECT_EQ(DifferingOnes(answered, again, {}), std::vector<std::string>{}) << "setting: first OK / second OK";
    }
    const Bytes answered_job = PrintDocument(answered, std::string(c.name) + "_answered", document);
    EXPECT_TRUE(SameJob(expected_job, answered_job));
    if (std::string(c.name) == "truetype_download") download_job = answered_job;
    if (std::string(c.name) == "user_size") user_size_job = answered_job;
  }
  if (download_job.empty() && user_size_job.empty()) return;
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  // The application's DMTT_DOWNLOAD job after the sheet, its first page:
  // DejaVu Serif as the document has it, Courier the printer's.
  if (!download_job.empty()) {
    std::filesystem::path out;
    const std::string failure = Render(download_job, 100, 2, out);
    ASSERT_TRUE(failure.empty()) << failure;
    std::filesystem::copy_file(out / "page-1.png", Picture("application_download_after_ok_page-1.png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The application's own size after the sheet: 150 by 200 mm at 100 dots
  // an inch.
  if (!user_size_job.empty()) {
    std::filesystem::path out;
    const std::string failure = Render(user_size_job, 100, 2, out);
    ASSERT_TRUE(failure.empty()) << failure;
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
    EXPECT_NEAR(page.width(), 591, 1);
    EXPECT_NEAR(page.height(), 787, 1);
    std::filesystem::copy_file(out / "page-1.png", Picture("application_user_size_after_ok_page-1.png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The application's request stands only until the user chooses: a button
// clicked over it is kept, and dmTTOption follows it.
TEST_F(ApplicationDevmodeTest, AButtonChosenOverTheApplicationsRequestIsKept) {
  namespace tt = vorl::setting_value::font_substitution;
  LoadDriverSettings();
  const Bytes driver_default = DriverDevmode();
  ASSERT_EQ(driver_default.size(), 1532u);
  const struct {
    short asked;
    int button;
    short tt_option;
    std::uint16_t substitution;
  } cases[] = {
      {DMTT_DOWNLOAD, kSubstitute, DMTT_SUBDEV, tt::kPrinterFonts},
      {DMTT_SUBDEV, kDownload, DMTT_BITMAP, tt::kDownload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Bytes answered = driver_default;
    auto* dm = reinterpret_cast<DEVMODEW*>(answered.data());
    dm->dmFields |= DM_TTOPTION;
    dm->dmTTOption = c.asked;
    vplat::testing::SheetSteps steps({
        vplat::testing::choose_tab(u"Other Settings"),
        [&](HWND frame) {
          vplat::ui::ScopedModalScript script([&](HWND dialog) {
            if (vplat::ui::dialog_template_id(dialog) != kFontOptionsDialog) return false;
            EXPECT_TRUE(vplat::ui::click(GetDlgItem(dialog, c.button)));
            return vplat::ui::click(GetDlgItem(dialog, kDialogOk));
          });
          EXPECT_TRUE(vplat::ui::click(GetDlgItem(vplat::testing::current_page(frame), kFontOptionsButton)));
        },
        vplat::testing::click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(ApplicationSheet(printer, nullptr, answered), IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 3u);
    const SettingsView settings = SettingsView::OfDevmode(answered.data(), nullptr);
    EXPECT_EQ(dm->dmTTOption, c.tt_option);
    EXPECT_EQ(settings.Int(DDMID::FontSubstitution).value_or(-1), c.substitution);
  }
}

// A paper chosen over the application's own size is the paper printed: the
// sizes no longer name the page.
TEST_F(ApplicationDevmodeTest, APaperChosenOverTheApplicationsSizeIsPrinted) {
  LoadDriverSettings();
  Bytes answered = DriverDevmode();
  ASSERT_EQ(answered.size(), 1532u);
  auto* dm = reinterpret_cast<DEVMODEW*>(answered.data());
  dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  dm->dmPaperSize = DMPAPER_USER, dm->dmPaperWidth = 1500, dm->dmPaperLength = 2000;
  std::u16string shown;
  vplat::testing::SheetSteps steps({
      [&](HWND frame) {
        HWND list = GetDlgItem(vplat::testing::current_page(frame), kPaperSizeList);
        shown = window_text(list);
        EXPECT_TRUE(vplat::ui::choose(list, u"A5"));
      },
      vplat::testing::click_button(u"OK"),
  });
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(ApplicationSheet(printer, nullptr, answered), IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(shown, u"Custom Size 150 x 200 mm");
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
  const Bytes job = PrintDocument(answered, "chosen_over_user_size",
                                  std::filesystem::path(VORLUI_TEST_SHEET_DIR) / "untouched_document.json");
  const auto decoded = vtest::xl::DecodeJob(job);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> begins;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::BeginPage) begins.push_back(op.str());
  ASSERT_FALSE(begins.empty());
  for (const std::string& b : begins) EXPECT_EQ(b, "BeginPage Orientation=ubyte(0) MediaSize=ubyte(16)");
}

}  // namespace
}  // namespace vorlui_test
