// A printer that lost its duplex unit (installed option Option3 False) gets
// no two-sided job and none of its own booklets (ORSignature), whichever
// way the job comes: an application's DEVMODE made while the unit was
// there, printed through GDI or opened in the application's sheet; the
// sheet's controls; the user's and the printer's stored defaults. What
// nobody chose for the printer as it is now prints one-sided, and the sheet
// opened on it shows so; what a user chooses on the sheet is refused there
// with the conflict's words.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ps_host.h"
#include "ps_render.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace installed_units_test {
namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;

#ifdef VORL_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr const char16_t* kPaperTab = u"Papier/sortie";
constexpr const char16_t* kLayoutTab = u"Disposition";
constexpr int kDuplexList = 10913;
constexpr int kDuplexPicture = 10927;
constexpr int kBookletList = 11305;

// The PostScript of a spooled job, its PJL cut off and its date left out.
std::string UndatedPostScript(const std::string& job) {
  const std::size_t begin = job.find("%!PS");
  if (begin == std::string::npos) return {};
  std::string ps = job.substr(begin);
  const std::size_t date = ps.find("%%CreationDate:");
  if (date != std::string::npos) ps.erase(date, ps.find('\n', date) + 1 - date);
  return ps;
}

std::u16string ShownIn(HWND combo) {
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return {};
  WCHAR text[128] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

// What a job asks of the duplex unit: its Duplex and ORSignature features
// and whether it turns duplex on or asks the printer for its booklet.
struct UnitUse {
  std::string duplex, booklet;
  bool duplex_on = false, booklet_on = false;
  bool operator==(const UnitUse&) const = default;
};
std::ostream& operator<<(std::ostream& out, const UnitUse& u) {
  return out << "Duplex " << u.duplex << (u.duplex_on ? " (on)" : "") << ", ORSignature " << u.booklet
             << (u.booklet_on ? " (on)" : "");
}
std::string FeatureOf(const std::string& ps, const std::string& keyword) {
  const std::string begin = "%%BeginFeature: *" + keyword + " ";
  const std::size_t at = ps.find(begin);
  if (at == std::string::npos) return "none";
  return ps.substr(at + begin.size(), ps.find('\n', at) - at - begin.size());
}
UnitUse UseOf(const std::string& ps) {
  UnitUse u{FeatureOf(ps, "Duplex"), FeatureOf(ps, "ORSignature")};
  u.duplex_on = ps.find("<</Duplex true") != std::string::npos;
  u.booklet_on = ps.find("<</ORSignature (") != std::string::npos && ps.find("<</ORSignature (None)") == std::string::npos;
  return u;
}
const UnitUse kOneSided{"None", "None"};

class InstalledUnitsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
  }

  // The duplex unit installed or not, as the device sheet keeps it.
  void DuplexUnit(bool installed) {
    std::string records = std::string("Option3") + '\0' + (installed ? "True" : "False") + '\0' + '\n' + '\0';
    DWORD size = static_cast<DWORD>(records.size());
    ASSERT_EQ(SetPrinterDataW(printer_, w(u"FeatureKeyword"), REG_BINARY, reinterpret_cast<LPBYTE>(records.data()),
                              size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer_, w(u"FeatureKeywordSize"), REG_DWORD, reinterpret_cast<LPBYTE>(&size),
                              sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The application's sheet over `in` (the printer's when empty), driven by
  // `steps` and closed with OK: the DEVMODE it hands back.
  std::vector<BYTE> ApplicationSheet(const std::vector<BYTE>& in, std::vector<Step> steps) {
    const LONG size = DocumentPropertiesW(nullptr, printer_, w(kPrinter), nullptr, nullptr, 0);
    EXPECT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
    std::vector<BYTE> out(static_cast<std::size_t>(std::max<LONG>(size, sizeof(DEVMODEW))));
    steps.push_back(click_button(u"OK"));
    vplat::testing::SheetSteps script(std::move(steps));
    const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER);
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, w(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                                        in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(in.data())),
                                        mode));
    return out;
  }

  // The test's two pages through GDI with `devmode` (none: the printer's
  // stored defaults): the job's PostScript, undated.
  std::string PrintThrough(const std::vector<BYTE>* devmode) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr,
                       devmode ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr);
    EXPECT_NE(nullptr, dc) << GetLastError();
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    EXPECT_NE(job, 0u) << GetLastError();
    DeleteDC(dc);
    return UndatedPostScript(vplat::testing::SpooledJob(job));
  }

  // Long Edge and the printer's booklet chosen on the sheet while the unit
  // is there: the DEVMODE an application keeps.
  std::vector<BYTE> TwoSidedBookletDevmode() {
    DuplexUnit(true);
    auto dm = ApplicationSheet({}, {choose_tab(kPaperTab),
                                    [](HWND frame) {
                                      EXPECT_TRUE(vplat::ui::choose(GetDlgItem(current_page(frame), kDuplexList),
                                                                    u"Long Edge"));
                                    },
                                    choose_tab(kLayoutTab), [](HWND frame) {
                                      EXPECT_TRUE(vplat::ui::choose(GetDlgItem(current_page(frame), kBookletList),
                                                                    u"Left Sig"));
                                    }});
    EXPECT_EQ(DMDUP_VERTICAL, reinterpret_cast<const DEVMODEW*>(dm.data())->dmDuplex);
    EXPECT_EQ((UnitUse{"DuplexNoTumble", "LeftSig", true, true}), UseOf(PrintThrough(&dm)));
    return dm;
  }

  // Reads what the sheet's duplex and booklet lists show, and saves the
  // two tabs' pictures.
  static Step ReadShown(std::u16string* duplex, std::u16string* booklet, std::string picture) {
    return [=](HWND frame) {
      choose_tab(kPaperTab)(frame);
      *duplex = ShownIn(GetDlgItem(current_page(frame), kDuplexList));
      SavePicture((picture + "_paper.png").c_str())(frame);
      choose_tab(kLayoutTab)(frame);
      *booklet = ShownIn(GetDlgItem(current_page(frame), kBookletList));
      SavePicture((picture + "_layout.png").c_str())(frame);
    };
  }

  HANDLE printer_ = nullptr;
};

// The application keeps the DEVMODE it got while the unit was there; the
// unit is taken away. Printed through GDI as it is, the job is one-sided and
// no booklet; the application's sheet opened on it shows Off and None, and
// hands back what it shows, which prints the same job. Ghostscript renders
// it: the two pages, each on a side of its own.
TEST_F(InstalledUnitsTest, AnApplicationsDevmodeMadeWithTheUnitPrintsOneSidedAndItsSheetShowsSo) {
  const std::vector<BYTE> earlier = TwoSidedBookletDevmode();
  DuplexUnit(false);
  const std::string as_kept = PrintThrough(&earlier);
  EXPECT_EQ(kOneSided, UseOf(as_kept));

  std::u16string duplex, booklet;
  const auto shown = ApplicationSheet(earlier, {ReadShown(&duplex, &booklet, "no_duplex_unit_devmode")});
  EXPECT_EQ(u"Off", duplex);
  EXPECT_EQ(u"None", booklet);
  EXPECT_EQ(DMDUP_SIMPLEX, reinterpret_cast<const DEVMODEW*>(shown.data())->dmDuplex);
  const std::string from_sheet = PrintThrough(&shown);
  EXPECT_EQ(as_kept, from_sheet) << "the sheet's DEVMODE prints another job than the one it was opened on";

  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed: the job was not rendered";
  std::string error;
  const auto pages =
      vorl_test::render_ps(as_kept, std::filesystem::path(TAMSUI_TEST_PICTURES) / "no_duplex_unit_devmode", 36, &error);
  ASSERT_EQ(2u, pages.size()) << error;
  for (const auto& page : pages) EXPECT_GT(page.inked, 0);
}

// The user's and the printer's stored defaults asked for Long Edge and the
// booklet before the unit was taken away: a job of the printer's settings
// (CreateDC without a DEVMODE) is one-sided, and Printing Preferences and
// Printing Defaults show Off and None, and keep them with OK.
TEST_F(InstalledUnitsTest, StoredDefaultsMadeWithTheUnitPrintOneSidedAndTheirSheetsShowSo) {
  std::vector<BYTE> earlier = TwoSidedBookletDevmode();
  PRINTER_INFO_8W printer_default{reinterpret_cast<DEVMODEW*>(earlier.data())};
  PRINTER_INFO_9W user_default{reinterpret_cast<DEVMODEW*>(earlier.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&printer_default), 0)) << GetLastError();
  ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&user_default), 0)) << GetLastError();
  DuplexUnit(false);
  EXPECT_EQ(kOneSided, UseOf(PrintThrough(nullptr)));

  const struct {
    const char* what;
    LONG (*open)(HWND, std::u16string_view);
  } sheets[] = {{"printing_preferences", &vplat::open_printing_preferences},
                {"printing_defaults", &vplat::open_printing_defaults}};
  for (const auto& sheet : sheets) {
    SCOPED_TRACE(sheet.what);
    std::u16string duplex, booklet;
    {
      vplat::testing::SheetSteps script(
          {ReadShown(&duplex, &booklet, (std::string("no_duplex_unit_") + sheet.what).c_str()), click_button(u"OK")});
      EXPECT_EQ(CPSUI_OK, sheet.open(nullptr, kPrinter));
    }
    EXPECT_EQ(u"Off", duplex);
    EXPECT_EQ(u"None", booklet);
  }
  EXPECT_EQ(kOneSided, UseOf(PrintThrough(nullptr)));
}

// On a printer without the unit each road of the sheet to two sides or to
// the booklet is refused: a list's choice with the conflict notice naming
// the unit, the duplex picture, which steps to the next option the printer
// takes, not at all. The sheet keeps Off and None, and its job is one-sided.
TEST_F(InstalledUnitsTest, WithoutTheUnitTheSheetRefusesTwoSidesAndTheBookletByEveryControl) {
  DuplexUnit(false);
  const struct {
    const char* what;
    const char16_t* tab;
    int control;
    const char16_t* choice;  // none: the control is clicked
    bool notice;
    bool sampled = true;  // taken by the sanitizer build too
  } roads[] = {
      {"long_edge", kPaperTab, kDuplexList, u"Long Edge", true},
      {"short_edge", kPaperTab, kDuplexList, u"Short Edge", true, false},
      {"duplex_picture", kPaperTab, kDuplexPicture, nullptr, false},
      {"left_sig", kLayoutTab, kBookletList, u"Left Sig", true},
      {"right_sig_fold", kLayoutTab, kBookletList, u"Right Sig Fold", true, false},
  };
  for (const auto& road : roads) {
    // The sanitizer build, several times slower, takes one road of each
    // control.
    if (kSanitized && !road.sampled) continue;
    SCOPED_TRACE(road.what);
    vplat::clear_message_boxes();
    std::u16string duplex, booklet;
    const auto dm = ApplicationSheet(
        {}, {choose_tab(road.tab),
             [&](HWND frame) {
               HWND control = GetDlgItem(current_page(frame), road.control);
               if (road.choice) {
                 // The list shows the options the printer cannot take with
                 // their warning mark.
                 SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
                 for (HWND list : vplat::ui::top_level_windows()) {
                   WCHAR name[32] = {};
                   GetClassNameW(list, name, 32);
                   if (std::u16string_view(name) == u"ComboLBox" && IsWindowVisible(list))
                     SavePicture((std::string("no_duplex_unit_") + road.what + "_list.png").c_str())(list);
                 }
                 SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
               }
               if (road.choice) vplat::ui::choose(control, road.choice);
               else EXPECT_TRUE(vplat::ui::click(control));
               vplat::ui::pump();
             },
             ReadShown(&duplex, &booklet, (std::string("no_duplex_unit_") + road.what).c_str())});
    EXPECT_EQ(u"Off", duplex);
    EXPECT_EQ(u"None", booklet);
    const auto boxes = vplat::message_boxes();
    if (road.notice) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_NE(std::u16string::npos, boxes[0].text.find(u"[Duplex Unit] : [Not Installed]")) << vplat::to_utf8(boxes[0].text);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(DMDUP_SIMPLEX, reinterpret_cast<const DEVMODEW*>(dm.data())->dmDuplex);
    EXPECT_EQ(kOneSided, UseOf(PrintThrough(&dm)));
  }
}

}  // namespace
}  // namespace installed_units_test
