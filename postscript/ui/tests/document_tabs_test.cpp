// The document sheet's three tabs, opened as an application opens the
// sheet and driven as a user: what they show, and the choices made on them
// in the job that the rendering plug-in writes and Ghostscript renders. The
// closed lists of both sheets and their dialogs, opened from the printers
// folder, show their entries whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "closed_lists.h"
#include "ps_host.h"
#include "ps_render.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "sample_printer.h"
#include "ui_fixture.h"
#include "vplat/launch_services.h"
#include "vplat/message_box_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::tab_titles;

// Chooses `text` in the list `id` of the current page.
Step ChooseIn(int id, const char16_t* text) {
  return [id, text](HWND frame) {
    EXPECT_TRUE(vplat::ui::choose(GetDlgItem(current_page(frame), id), text)) << id << " " << vplat::to_utf8(text);
  };
}

// The PostScript of a spooled job, its PJL header cut off.
std::string PostScriptPart(const std::string& job) {
  const auto at = job.find("%!PS");
  return at == std::string::npos ? std::string() : job.substr(at);
}

// A PNG's width and height from its header.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto be = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
  return {be(16), be(20)};
}

// The colour of a window's pixel as the user sees it.
COLORREF PixelOf(HWND window, int x, int y) {
  HBITMAP picture = vplat::ui::snapshot(window);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  return colour;
}

class DocumentTabsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The rendering plug-in beside the UI plug-in, as the package installs
    // them.
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
  }

  // The sample model's capabilities, with or without the start time.
  void SetStartTimeTaken(bool taken) {
    constexpr DWORD kSampleCapabilities = 0x33A70;
    ASSERT_TRUE(pscommon::PrinterDataStore(OpenPrinter()).SetSupportCapability(
        kSampleCapabilities | (taken ? pscommon::kCapabilityDelayedPrint : 0)));
  }

  // The test's two pages printed with the DEVMODE the sheet wrote.
  std::string PrintWithSheetSettings() {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    EXPECT_NE(nullptr, dc);
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    EXPECT_NE(job, 0u) << GetLastError();
    DeleteDC(dc);
    return vplat::testing::SpooledJob(job);
  }
};

TEST_F(DocumentTabsTest, TheTabsFollowTheTreeSheetAndTheChoicesOnThemReachTheRenderedJob) {
  std::vector<std::u16string> tabs;
  std::u16string first_tab;
  COLORREF colour = 0;
  EXPECT_EQ(CPSUI_OK, Document({
                          [&](HWND frame) {
                            tabs = tab_titles(frame);
                            first_tab = vplat::testing::chosen_tab(frame);
                          },
                          choose_tab(u"Papier/sortie"),
                          // The colour picture, of 256 colours, shows its own.
                          [&](HWND frame) { colour = PixelOf(GetDlgItem(current_page(frame), 10933), 18, 24); },
                          ChooseIn(10907, u"A5"),
                          // Each click on the duplex picture steps its combo on:
                          // long edge, then short edge.
                          vplat::testing::click_control(10927),
                          vplat::testing::click_control(10927),
                          SavePicture("document_tab_output.png"),
                          choose_tab(u"Graphique"),
                          ChooseIn(12203, u"High Quality"),
                          SavePicture("document_tab_image_quality.png"),
                          choose_tab(u"Disposition"),
                          ChooseIn(11302, u"4"),
                          SavePicture("document_tab_layout.png"),
                          click_button(u"OK"),
                      }));
  // The sheet opens on the paper tab; the tree sheet comes before the three.
  EXPECT_EQ(first_tab, u"Papier/sortie");
  const auto paper = std::find(tabs.begin(), tabs.end(), u"Papier/sortie");
  ASSERT_NE(paper, tabs.end());
  ASSERT_GE(tabs.end() - paper, 3);
  EXPECT_EQ(paper[1], u"Graphique");
  EXPECT_EQ(paper[2], u"Disposition");
  EXPECT_NE(std::find(tabs.begin(), paper, u"Paramètres détaillés"), paper);
  EXPECT_EQ(colour, RGB(0, 170, 220));

  const std::string ps = PostScriptPart(PrintWithSheetSettings());
  ASSERT_FALSE(ps.empty());
  EXPECT_NE(ps.find("%%BeginFeature: *PageSize A5\n"), std::string::npos);
  EXPECT_NE(ps.find("%%BeginFeature: *Duplex DuplexTumble\n"), std::string::npos);
  EXPECT_NE(ps.find("%%BeginFeature: *OROutputMode HighQuality\n"), std::string::npos);

  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::filesystem::path dir = std::filesystem::path(TAMSUI_TEST_PICTURES) / "document_tabs_job";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "job.ps", std::ios::binary) << ps;
  std::string output;
  EXPECT_EQ(0, vplat::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r36 -sOutputFile=" +
                                              (dir / "page-%d.png").string() + " " + (dir / "job.ps").string(),
                                          output));
  EXPECT_EQ(output, "");
  // A5 at 36 dpi: 420 x 595 points are 210 x 298 pixels. Four pages a
  // sheet: the two pages share one.
  EXPECT_EQ(PngSize(dir / "page-1.png"), std::make_pair(210, 298));
  EXPECT_FALSE(std::filesystem::exists(dir / "page-2.png"));
}

std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 255);
  return text;
}

// Renders the job's PostScript with Ghostscript at 72 dpi into `name`; the
// first page's size in pixels (points), {0, 0} on an error.
std::pair<int, int> RenderFirstPage(const std::string& ps, const char* name) {
  const std::filesystem::path dir = std::filesystem::path(TAMSUI_TEST_PICTURES) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "job.ps", std::ios::binary) << ps;
  std::string output;
  const int status = vplat::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=" +
                                                    (dir / "page-%d.png").string() + " " + (dir / "job.ps").string(),
                                                output);
  EXPECT_EQ(output, "");
  return status == 0 ? PngSize(dir / "page-1.png") : std::make_pair(0, 0);
}

// An application's sheet left with OK and no change hands the DEVMODE back
// as the driver takes it without a sheet: collation and the private part
// included, whatever the number of copies.
TEST_F(DocumentTabsTest, OkWithoutAChangeHandsTheApplicationsDevmodeBackAsItCame) {
  struct Case {
    short copies;
    short collate;
    // A size of the application's own (DMPAPER_USER), tenths of a
    // millimetre, or none; and the paper the host takes it as.
    short width = 0, length = 0;
    short taken_as = 0;
  };
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  const LONG size = DocumentPropertiesW(nullptr, printer, w(kPrinter), nullptr, nullptr, 0);
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> user_size;
  for (const Case c : {Case{1, DMCOLLATE_TRUE}, Case{1, DMCOLLATE_FALSE}, Case{3, DMCOLLATE_TRUE},
                       Case{3, DMCOLLATE_FALSE}, Case{1, DMCOLLATE_TRUE, 1500, 2000, DMPAPER_USER},
                       Case{1, DMCOLLATE_TRUE, 1482, 2098, DMPAPER_A5}}) {
    SCOPED_TRACE("copies " + std::to_string(c.copies) + ", collate " + std::to_string(c.collate) + ", size " +
                 std::to_string(c.width) + " x " + std::to_string(c.length));
    std::vector<BYTE> in(static_cast<std::size_t>(size)), taken(in.size()), out(in.size());
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(in.data()),
                                        nullptr, DM_OUT_BUFFER));
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    dm->dmCopies = c.copies;
    dm->dmCollate = c.collate;
    dm->dmFields |= DM_COPIES | DM_COLLATE;
    if (c.width) {
      dm->dmPaperSize = DMPAPER_USER;
      dm->dmPaperWidth = c.width;
      dm->dmPaperLength = c.length;
      dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(taken.data()),
                                        reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER));
    ASSERT_EQ(reinterpret_cast<const DEVMODEW*>(taken.data())->dmCollate, c.collate);
    if (c.width) {
      // The host takes the size as its custom page size, or as the PPD's
      // paper within a millimetre of it.
      const auto* t = reinterpret_cast<const DEVMODEW*>(taken.data());
      EXPECT_EQ(t->dmPaperSize, c.taken_as);
      if (c.taken_as == DMPAPER_USER) {
        EXPECT_EQ(t->dmPaperWidth, c.width);
        EXPECT_EQ(t->dmPaperLength, c.length);
      }
    }
    vplat::testing::SheetSteps steps({click_button(u"OK")});
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                                        reinterpret_cast<DEVMODEW*>(in.data()),
                                        DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_EQ(steps.done(), 1u);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCollate, c.collate);
    const auto differ = std::mismatch(out.begin(), out.end(), taken.begin());
    EXPECT_TRUE(differ.first == out.end()) << "first differing byte at " << (differ.first - out.begin()) << " of "
                                           << out.size() << ": " << int(*differ.first) << " for "
                                           << int(*differ.second);
    if (c.taken_as == DMPAPER_USER) user_size = out;
  }
  // The application's size printed after the sheet: 150 x 200 mm.
  devmode_ = user_size;
  const std::string ps = PostScriptPart(PrintWithSheetSettings());
  EXPECT_NE(ps.find("%%BeginFeature: *CustomPageSize True\n"), std::string::npos);
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  EXPECT_EQ(RenderFirstPage(ps, "application_user_size_job"), std::make_pair(425, 567));
}

TEST_F(DocumentTabsTest, ACustomPaperSizeEnteredInItsDialogIsPrinted) {
  // The user's steps in the dialog, one each time it waits.
  int step = 0;
  std::vector<std::u16string> seen;
  auto look = [&](HWND d) {
    for (const int id : {10402, 10403, 10404, 10405, 10406}) seen.push_back(ItemText(d, id));
  };
  vplat::clear_message_boxes();
  const vplat::ui::ModalScript in_dialog = [&](HWND d) {
    if (vplat::ui::dialog_template_id(d) != 10400) return false;
    switch (step++) {
      case 0:  // as it opens, in millimetres; then points
        look(d);
        vplat::ui::type(GetDlgItem(d, 10403), u"150");
        vplat::ui::type(GetDlgItem(d, 10406), u"200");
        vplat::ui::click(GetDlgItem(d, 10411));
        return true;
      case 1:  // the typed lengths in points; then inches
        look(d);
        vplat::ui::click(GetDlgItem(d, 10410));
        return true;
      case 2:  // too narrow in inches, then back to millimetres: refused
        look(d);
        vplat::ui::type(GetDlgItem(d, 10403), u"1");
        vplat::ui::click(GetDlgItem(d, 10409));
        return true;
      case 3:
        look(d);
        SavePicture("custom_size_dialog.png")(d);
        vplat::ui::click(GetDlgItem(d, 10000));
        return true;
      default:
        return false;
    }
  };
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Papier/sortie"),
                          // Choosing the custom size opens its dialog.
                          [&](HWND frame) {
                            vplat::ui::ScopedModalScript script(in_dialog);
                            ChooseIn(10907, u"PostScript Custom Page Size")(frame);
                            vplat::ui::pump();
                          },
                          SavePicture("document_tab_custom_size.png"),
                          click_button(u"OK"),
                      }));
  EXPECT_EQ(step, 4);
  const std::vector<std::u16string> expected = {
      // The host's A4 and its range for the sample printer: 252 to 842
      // points wide, 360 to 1224 high.
      u"Bord &court (88.9-297.0 mm)", u"209.9", u"mm", u"Bord &long (127.0-431.8 mm)", u"297.0",
      u"Bord &court (252-842 point)", u"425", u"point", u"Bord &long (360-1224 point)", u"567",
      u"Bord &court (3.50-11.69 inch)", u"5.91", u"inch", u"Bord &long (5.00-17.00 inch)", u"7.87",
      // 1 inch is refused: the inches stay, with the width shown before.
      u"Bord &court (3.50-11.69 inch)", u"5.91", u"inch", u"Bord &long (5.00-17.00 inch)", u"7.87",
  };
  EXPECT_EQ(seen, expected);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"Valeur incorrecte pour le bord court. \nUtilisez un nombre entier compris entre 3.50 et 11.69.");

  const std::string ps = PostScriptPart(PrintWithSheetSettings());
  EXPECT_NE(ps.find("%%BeginFeature: *CustomPageSize True\n"), std::string::npos);

  // The DEVMODE with the custom size, as an application keeps it, comes
  // back from a sheet left untouched as it went in.
  const auto* chosen_dm = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  const std::vector<BYTE> chosen(devmode_.begin(), devmode_.begin() + chosen_dm->dmSize + chosen_dm->dmDriverExtra);
  EXPECT_EQ(CPSUI_OK, Document({click_button(u"OK")}, &chosen));
  const auto differ = std::mismatch(chosen.begin(), chosen.end(), devmode_.begin());
  EXPECT_TRUE(differ.first == chosen.end()) << "first differing byte at " << (differ.first - chosen.begin()) << " of "
                                            << chosen.size() << ": " << int(*differ.second) << " for "
                                            << int(*differ.first);

  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  // OK reads the lengths as shown, 5.91 x 7.87 inches: 426 x 567 points.
  EXPECT_EQ(RenderFirstPage(ps, "custom_size_job"), std::make_pair(426, 567));
}

// Chooses `option` in the list `id` of the current page while `in_dialog`
// acts on the dialog the choice opens.
Step ChooseOpening(int id, const char16_t* option, const vplat::ui::ModalScript& in_dialog) {
  return [=](HWND frame) {
    vplat::ui::ScopedModalScript script(in_dialog);
    ChooseIn(id, option)(frame);
    vplat::ui::pump();
  };
}

// A printer with its hard disk installed, where jobs may be stored, that
// takes a delayed job's start time.
class StoredJobTest : public DocumentTabsTest {
 protected:
  void SetUp() override {
    DocumentTabsTest::SetUp();
    using namespace std::string_literals;
    InstallOptions("Option2\0True\0\n\0"s);
    SetStartTimeTaken(true);
    vplat::clear_message_boxes();
  }
};

TEST_F(StoredJobTest, ASecureJobSetUpInItsDialogReachesThePjlHeader) {
  bool acted = false;
  bool info_icon = false;
  std::vector<bool> password_enabled;
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Papier/sortie"),
                          ChooseOpening(10902, u"Secure Print",
                                        [&](HWND d) {
                                          if (vplat::ui::dialog_template_id(d) != 11100 || acted) return false;
                                          acted = true;
                                          // The password waits for a user id.
                                          password_enabled.push_back(IsWindowEnabled(GetDlgItem(d, 11106)));
                                          // The explanation's information icon.
                                          info_icon = SendMessageW(GetDlgItem(d, 10109), STM_GETICON, 0, 0) != 0;
                                          vplat::ui::type(GetDlgItem(d, 11104), u"alice");
                                          vplat::ui::pump();
                                          password_enabled.push_back(IsWindowEnabled(GetDlgItem(d, 11106)));
                                          vplat::ui::type(GetDlgItem(d, 11106), u"4321");
                                          SavePicture("secure_print_dialog.png")(d);
                                          vplat::ui::click(GetDlgItem(d, 10000));
                                          return true;
                                        }),
                          click_button(u"OK"),
                      }));
  EXPECT_TRUE(acted);
  EXPECT_TRUE(info_icon);
  EXPECT_EQ(password_enabled, (std::vector<bool>{false, true}));
  // The job type goes with the document's settings; the user id and the
  // password to the user's store of the printer, where the document's
  // start takes them for the job header.
  DEVMODEW pub{};
  std::memcpy(&pub, devmode_.data(), sizeof pub);
  const auto part = pscommon::FindPrivateDevmode({devmode_.data(), std::size_t{pub.dmSize} + pub.dmDriverExtra});
  ASSERT_FALSE(part.empty());
  pscommon::DevmodeValues values(part, nullptr, nullptr);
  char type[32] = {};
  ASSERT_TRUE(values.Get("$JobType", pscommon::KeywordValueType::Text, type, sizeof type));
  EXPECT_STREQ(type, "Secure");
  const pscommon::PrinterDataStore store(OpenPrinter());
  WCHAR user[65] = {};
  WCHAR pin[65] = {};
  EXPECT_TRUE(store.GetSecurePrintUserName(user, sizeof user, pscommon::PrinterDataSource::User));
  EXPECT_TRUE(store.GetSecurePrintPin(pin, sizeof pin, pscommon::PrinterDataSource::User));
  EXPECT_EQ(std::u16string(user), u"alice");
  // The model keeps its password scrambled, never as typed.
  EXPECT_NE(std::u16string(pin), u"");
  EXPECT_NE(std::u16string(pin), u"4321");
  // The document's start hands them to the job: its header stores the job
  // under the user's name and its password.
  const std::string job = PrintWithSheetSettings();
  const std::string header = job.substr(0, job.find("%!PS"));
  EXPECT_NE(header.find("@PJL SET HOLD=STORE"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET HOLDKEY="), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET USERNAME=\"alice\""), std::string::npos) << header;
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(StoredJobTest, CancellingASecureJobWithoutAUserIdMakesItANormalJob) {
  bool opened = false;
  std::u16string shown;
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Papier/sortie"),
                          ChooseOpening(10902, u"Secure Print",
                                        [&](HWND d) {
                                          if (vplat::ui::dialog_template_id(d) != 11100 || opened) return false;
                                          opened = true;
                                          vplat::ui::click(GetDlgItem(d, 10001));
                                          return true;
                                        }),
                          [&](HWND frame) { shown = ItemText(current_page(frame), 10902); },
                          click_button(u"OK"),
                      }));
  EXPECT_TRUE(opened);
  EXPECT_EQ(shown, u"Normal");
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"L'impression sécurisée/impr. de contrôle n'est pas disponible car l'ID utilisateur n'est pas "
            u"spécifiée.\nLe type de travail va être changé en impression normale. ");
  const std::string job = PrintWithSheetSettings();
  EXPECT_EQ(job.substr(0, job.find("%!PS")).find("HOLD"), std::string::npos);
}

// A secure job is kept only with its PIN. OK in its dialog with the PIN
// empty is refused in the words that refuse an empty user id, and the
// dialog stays open until a PIN is typed; Cancel with the user's id kept but
// no PIN makes the job a normal one again and says so, or, where the
// administrator fixed the job type, says why the dialog stays open. What the
// sheet keeps is what prints: held under the PIN, or not held at all.
TEST_F(StoredJobTest, ASecureJobIsKeptOnlyWithItsPin) {
  const std::u16string no_pin_turns_normal =
      u"L'impression sécurisée n'est pas disponible car le mot de passe n'est pas spécifié.\nLe type de travail va "
      u"être changé en impression normale. ";
  const struct {
    const char* what;
    bool configured;  // the administrator's configuration fixes the job type Secure
    int pressed;      // with the PIN empty: 10000 OK, 10001 Cancel
    std::u16string said;
    bool stays_open;  // then the PIN is typed and OK pressed
    std::u16string shown;  // the job type the tab shows at the end
  } cases[] = {
      {"ok_without_pin", false, 10000,
       u"Impression sécurisée/Impression d’épreuves ne peut être paramétré parce qu’une chaîne de caractères n’est "
       u"pas n’est pas réglée en [Password]. \nRéglez une chaîne de caractères dans une plage de 1 à 12 octet ",
       true, u"Secure Print"},
      {"cancel_without_pin", false, 10001, no_pin_turns_normal, false, u"Normal"},
      {"cancel_without_pin_fixed", true, 10001,
       u"L'impression sécurisée n'est pas disponible car le mot de passe n'est pas spécifié.", true, u"Secure Print"},
  };
  const auto cfg = *vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\tamsfr.cfg");
  const pscommon::PrinterDataStore store(OpenPrinter());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The printer keeps the user's id from an earlier job, and no PIN.
    ASSERT_TRUE(store.SetSecurePrintUserName(u"ann", pscommon::PrinterDataSource::User));
    ASSERT_TRUE(store.SetSecurePrintPin(u"", pscommon::PrinterDataSource::User));
    if (c.configured) std::ofstream(cfg) << "[DEFAULT]\n$JobType=Secure\n";
    else std::filesystem::remove(cfg);
    vplat::clear_message_boxes();
    int pressed = 0;
    const std::string notice = std::string(c.what) + "_notice.png";
    const vplat::ui::ModalScript in_dialog = [&](HWND d) {
      if (vplat::ui::dialog_template_id(d) == 0) SavePicture(notice.c_str())(d);
      if (vplat::ui::dialog_template_id(d) != 11100 || pressed != 0) return false;
      pressed = c.pressed;
      vplat::ui::click(GetDlgItem(d, c.pressed));
      if (!c.stays_open) return true;
      SavePicture((std::string(c.what) + "_dialog.png").c_str())(d);
      vplat::ui::type(GetDlgItem(d, 11106), u"4321");
      vplat::ui::click(GetDlgItem(d, 10000));
      return true;
    };
    std::u16string shown;
    // The job type the administrator fixed is chosen already: its settings
    // open from their button.
    const Step open = c.configured ? Step([&](HWND frame) {
      vplat::ui::ScopedModalScript script(in_dialog);
      vplat::ui::click(GetDlgItem(current_page(frame), 10903));
      vplat::ui::pump();
    })
                                   : ChooseOpening(10902, u"Secure Print", in_dialog);
    EXPECT_EQ(CPSUI_OK, Document({
                            choose_tab(u"Papier/sortie"),
                            open,
                            [&](HWND frame) { shown = ItemText(current_page(frame), 10902); },
                            click_button(u"OK"),
                        }));
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(shown, c.shown);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.said);
    const std::string job = PrintWithSheetSettings();
    const std::string header = job.substr(0, job.find("%!PS"));
    if (c.stays_open) {
      EXPECT_NE(header.find("@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\""),
                std::string::npos)
          << header;
      EXPECT_EQ(header.find("4321"), std::string::npos);
    } else {
      EXPECT_EQ(header.find("HOLD"), std::string::npos) << header;
    }
  }
  std::filesystem::remove(cfg);
}

// Empty texts kept for the user are no texts: what the user types in the
// dialog is what the sheet keeps and the job is held with.
TEST_F(StoredJobTest, TextsTypedOverEmptyKeptOnesAreKept) {
  const pscommon::PrinterDataStore store(OpenPrinter());
  ASSERT_TRUE(store.SetSecurePrintUserName(u"", pscommon::PrinterDataSource::User));
  ASSERT_TRUE(store.SetSecurePrintPin(u"", pscommon::PrinterDataSource::User));
  const vplat::ui::ModalScript in_dialog = [&](HWND d) {
    if (vplat::ui::dialog_template_id(d) != 11100) return false;
    vplat::ui::type(GetDlgItem(d, 11104), u"ann");
    vplat::ui::type(GetDlgItem(d, 11106), u"1234");
    vplat::ui::click(GetDlgItem(d, 10000));
    return true;
  };
  EXPECT_EQ(CPSUI_OK, Document({choose_tab(u"Papier/sortie"), ChooseOpening(10902, u"Secure Print", in_dialog),
                                click_button(u"OK")}));
  EXPECT_TRUE(vplat::message_boxes().empty());
  const std::string job = PrintWithSheetSettings();
  const std::string header = job.substr(0, job.find("%!PS"));
  EXPECT_NE(header.find("@PJL SET USERNAME=\"ann\""), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET HOLDKEY=\"eqwW5w==\""), std::string::npos) << header;
}

// A user id goes into the job header as typed, in the code page's bytes,
// or not at all: one with a character the code page lacks ("ő" on a
// Western machine, which the header would carry as "o") is refused by OK
// with a message naming the character, and the dialog stays open; "Müller"
// is taken and held as typed.
TEST_F(StoredJobTest, AUserIdThePrinterCannotGetAsTypedIsRefusedNamingTheCharacter) {
  // The user's preferences keep a user and a PIN from an earlier job.
  const pscommon::PrinterDataStore store(OpenPrinter());
  ASSERT_TRUE(store.SetSecurePrintUserName(u"ann", pscommon::PrinterDataSource::User));
  ASSERT_EQ(pscommon::KeepStoredJobPin(store, u"4321", pscommon::PrinterDataSource::User),
            pscommon::PinKeeping::Kept);
  int oks = 0;
  bool noticed = false;
  const vplat::ui::ModalScript in_dialog = [&](HWND d) {
    if (vplat::ui::dialog_template_id(d) == 0 && !noticed) {
      noticed = true;
      SavePicture("user_id_refused_character_notice.png")(d);
    }
    if (vplat::ui::dialog_template_id(d) != 11100 || oks != 0) return false;
    vplat::ui::type(GetDlgItem(d, 11104), u"\u0151rs");
    ++oks;
    vplat::ui::click(GetDlgItem(d, 10000));
    vplat::ui::type(GetDlgItem(d, 11104), u"M\u00FCller");
    ++oks;
    vplat::ui::click(GetDlgItem(d, 10000));
    return true;
  };
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Papier/sortie"),
                          ChooseOpening(10902, u"Secure Print", in_dialog),
                          click_button(u"OK"),
                      }));
  EXPECT_EQ(oks, 2);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"User ID incorrect. Le caract\u00E8re \u00AB \u0151 \u00BB n\u2019est pas accept\u00E9 : "
                           u"supprimez-le.");
  WCHAR user[65] = {};
  EXPECT_TRUE(store.GetSecurePrintUserName(user, sizeof user, pscommon::PrinterDataSource::User));
  EXPECT_EQ(std::u16string(user), u"M\u00FCller");
  const std::string job = PrintWithSheetSettings();
  const std::string header = job.substr(0, job.find("%!PS"));
  EXPECT_NE(header.find("@PJL SET USERNAME=\"M\xFCller\"\r\n"), std::string::npos) << header;
}

std::vector<std::u16string> ListTexts(HWND combo) {
  std::vector<std::u16string> out;
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// Delayed Print is offered only where the printer takes a start time: the
// sample model's printer lists Normal, Secure Print and Proof Print. With
// the start time, Delayed Print opens its dialog with the time picker, and
// 07:06 chosen there is the start time in the printed job's header. That
// delayed job's DEVMODE, opened once the printer takes no start time, shows
// a normal job and is kept as one: nothing is held.
TEST_F(StoredJobTest, DelayedPrintIsOfferedOnlyWhereThePrinterTakesAStartTime) {
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "with a start time" : "without");
    SetStartTimeTaken(taken);
    std::vector<std::u16string> offered;
    std::u16string shown;
    bool picker_shown = false;
    std::vector<Step> steps = {choose_tab(u"Papier/sortie"), [&](HWND frame) {
                                 offered = ListTexts(GetDlgItem(current_page(frame), 10902));
                                 shown = ItemText(current_page(frame), 10902);
                               }};
    if (taken) {
      steps.push_back(ChooseOpening(10902, u"Delayed Print", [&](HWND d) {
        if (vplat::ui::dialog_template_id(d) != 11102) return false;
        const HWND picker = GetDlgItem(d, 11112);
        picker_shown = IsWindowVisible(picker) && IsWindowEnabled(picker);
        vplat::ui::type(picker, u"0706");
        SavePicture("delayed_print_dialog_07_06.png")(d);
        vplat::ui::click(GetDlgItem(d, 10000));
        return true;
      }));
    }
    steps.push_back(click_button(u"OK"));
    // The second sheet opens on the delayed job's DEVMODE.
    const std::vector<BYTE> delayed = devmode_;
    EXPECT_EQ(CPSUI_OK, Document(steps, taken ? nullptr : &delayed));
    std::vector<std::u16string> expected = {u"Normal", u"Secure Print", u"Proof Print"};
    if (taken) expected.push_back(u"Delayed Print");
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(shown, u"Normal");
    EXPECT_EQ(picker_shown, taken);
    EXPECT_TRUE(vplat::message_boxes().empty());
    const std::string job = PrintWithSheetSettings();
    const std::string header = job.substr(0, job.find("%!PS"));
    if (!taken) {
      EXPECT_EQ(header, "\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
      continue;
    }
    EXPECT_TRUE(std::regex_search(header, std::regex("@PJL SET JOBATTR=\"@PRTM=\\d{4}:\\d\\d:\\d\\d:07:06\"\r\n")))
        << header;
    if (vplat::testing::HaveGhostscript()) EXPECT_GT(RenderFirstPage(PostScriptPart(job), "delayed_job_07_06").first, 0);
  }
}

// A delayed job's DEVMODE whose start time is no time of the day (an hour
// of 60 minutes, hour 24, a word of all ones): its dialog opened from the
// job type's button shows a time of the day, and OK without a touch keeps
// the time shown, which the next job is held until.
TEST_F(StoredJobTest, TheDelayedPrintDialogKeepsTheStartTimeItShows) {
  ASSERT_EQ(CPSUI_OK, Document({choose_tab(u"Papier/sortie"),
                                ChooseOpening(10902, u"Delayed Print",
                                              [&](HWND d) {
                                                if (vplat::ui::dialog_template_id(d) != 11102) return false;
                                                vplat::ui::type(GetDlgItem(d, 11112), u"0706");
                                                vplat::ui::click(GetDlgItem(d, 10000));
                                                return true;
                                              }),
                                click_button(u"OK")}));
  const std::vector<BYTE> delayed = devmode_;
  auto values_of = [](std::vector<BYTE>& devmode) {
    DEVMODEW pub{};
    std::memcpy(&pub, devmode.data(), sizeof pub);
    return pscommon::FindPrivateDevmode({devmode.data(), std::size_t{pub.dmSize} + pub.dmDriverExtra});
  };
  for (const int invalid : {0x003C, 0x1800, 0xFFFF}) {
    SCOPED_TRACE(invalid);
    std::vector<BYTE> in = delayed;
    {
      pscommon::DevmodeValues values(values_of(in), nullptr, nullptr);
      ASSERT_TRUE(values.SetNumber("$StartPrintTime", invalid));
    }
    SYSTEMTIME shown{};
    bool opened = false;
    EXPECT_EQ(CPSUI_OK, Document({choose_tab(u"Papier/sortie"),
                                  [&](HWND frame) {
                                    vplat::ui::ScopedModalScript script([&](HWND d) {
                                      if (vplat::ui::dialog_template_id(d) != 11102 || opened) return false;
                                      opened = true;
                                      EXPECT_EQ(SendMessageW(GetDlgItem(d, 11112), DTM_GETSYSTEMTIME, 0,
                                                             reinterpret_cast<LPARAM>(&shown)),
                                                GDT_VALID);
                                      vplat::ui::click(GetDlgItem(d, 10000));
                                      return true;
                                    });
                                    vplat::ui::click(GetDlgItem(current_page(frame), 10903));
                                    vplat::ui::pump();
                                  },
                                  click_button(u"OK")},
                                 &in));
    ASSERT_TRUE(opened);
    EXPECT_LE(shown.wHour, 23);
    EXPECT_LE(shown.wMinute, 59);
    int kept = -1;
    {
      pscommon::DevmodeValues values(values_of(devmode_), nullptr, nullptr);
      ASSERT_TRUE(values.GetNumber("$StartPrintTime", &kept));
    }
    EXPECT_EQ(kept, shown.wHour * 256 + shown.wMinute);
    const std::string job = PrintWithSheetSettings();
    const std::string header = job.substr(0, job.find("%!PS"));
    char time[8] = {};
    std::snprintf(time, sizeof time, "%02d:%02d", shown.wHour, shown.wMinute);
    EXPECT_TRUE(std::regex_search(
        header, std::regex(std::string("@PJL SET JOBATTR=\"@PRTM=\\d{4}:\\d\\d:\\d\\d:") + time + "\"\r\n")))
        << header;
  }
  EXPECT_TRUE(vplat::message_boxes().empty());
}

// A printer with a finisher, which staples and punches.
class FinisherTest : public DocumentTabsTest {
 protected:
  void SetUp() override {
    DocumentTabsTest::SetUp();
    using namespace std::string_literals;
    InstallOptions("OROutputOptions\0Finisher2Holes\0\n\0"s);
  }
};

TEST_F(FinisherTest, TheMixedSizeDialogOffersOnlyMixedFinishingWhileItIsOpen) {
  std::vector<std::u16string> before;
  std::vector<std::u16string> in_dialog;
  std::vector<std::u16string> after;
  std::u16string partner;
  std::vector<HANDLE> active;
  bool opened = false;
  EXPECT_EQ(CPSUI_CANCEL,
            Document({
                choose_tab(u"Papier/sortie"),
                [&](HWND frame) {
                  before = ListTexts(GetDlgItem(current_page(frame), 10915));
                  vplat::ui::ScopedModalScript script([&](HWND d) {
                    if (vplat::ui::dialog_template_id(d) != 11200 || opened) return false;
                    opened = true;
                    active = vplat::active_contexts();
                    in_dialog = ListTexts(GetDlgItem(d, 11204));
                    EXPECT_TRUE(vplat::ui::choose(GetDlgItem(d, 11212), u"A3"));
                    vplat::ui::pump();
                    partner = ItemText(d, 11217);
                    SavePicture("mixed_size_dialog.png")(d);
                    vplat::ui::click(GetDlgItem(d, 10001));
                    return true;
                  });
                  // A mixed-size staple opens the dialog.
                  EXPECT_TRUE(vplat::ui::choose(GetDlgItem(current_page(frame), 10915), u"Single (mixed sizes)"));
                  vplat::ui::pump();
                  after = ListTexts(GetDlgItem(current_page(frame), 10915));
                },
                click_button(u"Cancel"),
            }));
  EXPECT_TRUE(opened);
  ASSERT_GT(before.size(), 3u);
  EXPECT_EQ(in_dialog, (std::vector<std::u16string>{u"None", u"Single (mixed sizes)", u"Double (mixed sizes)"}));
  EXPECT_EQ(partner, u"A4");
  EXPECT_EQ(after, before);
  // The dialog ran inside the plug-in's own activation context.
  const HANDLE plugin_context = PluginActivationContext();
  ASSERT_NE(plugin_context, nullptr);
  ASSERT_FALSE(active.empty());
  EXPECT_EQ(active.back(), plugin_context);
}

// A printer with every unit installed (the paper trays, the hard disk, the
// duplex unit, the finisher with its 2/4-hole punch), so that each list of
// the sheets offers all it can.
class EveryUnitTest : public DocumentTabsTest {
 protected:
  void SetUp() override {
    DocumentTabsTest::SetUp();
    using namespace std::string_literals;
    InstallOptions(
        "Option1\0003TrayModule\0\nOption2\0True\0\nOption3\0True\0\nOROutputOptions\0Finisher2and4Holes\0\n\0"s);
    // Delayed Print, with its time picker, is offered where a start time is taken.
    SetStartTimeTaken(true);
    vplat::clear_message_boxes();
  }

  // Looks at the closed lists of a page or dialog the first time it shows
  // (a page by its tab, a dialog by its template): each entry shown whole in
  // its box. The window is kept as a picture as it shows and with each list
  // showing its longest entry, and each box that cuts an entry with that
  // entry in it.
  void Look(HWND window, HWND picture_of, const std::string& name) {
    if (!looked_.insert(name).second) return;
    const std::filesystem::path pictures = std::filesystem::path(TAMSUI_TEST_PICTURES) / "closed_lists";
    std::filesystem::create_directories(pictures);
    std::string error;
    EXPECT_TRUE(vplat::ui::save_png(picture_of, pictures / (name + ".png"), &error)) << error;
    std::set<int> cutting;
    std::map<HWND, std::u16string> longest;
    const auto look = [&](HWND combo, const std::u16string& entry, bool cut) {
      if (entry.size() > longest[combo].size()) longest[combo] = entry;
      const int list = GetDlgCtrlID(combo);
      if (!cut || !cutting.insert(list).second) return;
      std::string why;
      EXPECT_TRUE(vplat::ui::save_png(combo, pictures / (name + "_" + std::to_string(list) + "_cut.png"), &why))
          << why;
    };
    for (const std::string& cut : vplat::testing::cut_entries(window, look)) ADD_FAILURE() << name << ": " << cut;
    if (longest.empty()) return;
    std::map<HWND, LRESULT> chosen;
    for (const auto& [combo, entry] : longest) {
      chosen[combo] = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      const LRESULT at =
          SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    EXPECT_TRUE(vplat::ui::save_png(picture_of, pictures / (name + "_longest.png"), &error)) << error;
    for (const auto& [combo, at] : chosen) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }

  // Each tab of a sheet looked at.
  Step EveryTab(const std::string& sheet) {
    return [this, sheet](HWND frame) {
      for (const std::u16string& title : tab_titles(frame)) {
        choose_tab(title.c_str())(frame);
        std::string name = sheet + "_";
        for (const char c : vplat::to_utf8(title)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        Look(current_page(frame), frame, name);
      }
    };
  }

  // `open` run on the tab `title`, looking at the dialog `id` it opens, then
  // leaving it with its Cancel button.
  Step LookInto(const char16_t* title, int id, Step open) {
    return [=, this](HWND frame) {
      choose_tab(title)(frame);
      bool opened = false;
      vplat::ui::ScopedModalScript script([&](HWND d) {
        if (vplat::ui::dialog_template_id(d) != id || opened) return false;
        opened = true;
        Look(d, d, std::to_string(id));
        vplat::ui::click(GetDlgItem(d, 10001));
        return true;
      });
      open(frame);
      vplat::ui::pump();
      EXPECT_TRUE(opened) << "the dialog " << id << " did not open";
    };
  }

  std::set<std::string> looked_;
};

// Every closed list of the PostScript sheets, on every page of Printing
// Preferences and of the printer's properties, for a printer that sends a
// job owner and one that keeps job accounts, and in every dialog their
// lists and buttons open, shows each of its entries whole.
TEST_F(EveryUnitTest, NoClosedListOfTheSheetsCutsAnEntry) {
  const std::u16string printer = kPrinter;
  {
    vplat::testing::SheetSteps steps({
        EveryTab("preferences"),
        LookInto(u"Papier/sortie", 11100, ChooseIn(10902, u"Secure Print")),
        LookInto(u"Papier/sortie", 11102, ChooseIn(10902, u"Delayed Print")),
        LookInto(u"Papier/sortie", 11200, ChooseIn(10915, u"Single (mixed sizes)")),
        // A proof is one of several copies.
        choose_tab(u"Paramètres détaillés"),
        [](HWND frame) {
          HWND page = current_page(frame);
          HWND number = GetDlgItem(page, 1004);
          EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: ") && vplat::ui::click(number));
          SendMessageW(number, EM_SETSEL, 0, -1);
          EXPECT_TRUE(vplat::ui::type(number, u"2") && vplat::ui::press(VK_TAB));
        },
        LookInto(u"Papier/sortie", 11101, ChooseIn(10902, u"Proof Print")),
        click_button(u"Cancel"),
    });
    EXPECT_EQ(CPSUI_CANCEL, vplat::open_printing_preferences(nullptr, printer));
  }
  const pscommon::PrinterDataStore store(OpenPrinter());
  constexpr DWORD kOwner = pscommon::kCapabilityJobOwner | pscommon::kCapabilityOwnerPassword;
  for (const DWORD capabilities : {kOwner, kOwner | pscommon::kCapabilityJobAccountRecord}) {
    ASSERT_TRUE(store.SetSupportCapability(capabilities | pscommon::kCapabilityStoredJobs));
    std::vector<Step> steps = {EveryTab((capabilities & pscommon::kCapabilityJobAccountRecord) ? "accounts" : "owner")};
    // The page keeps its button of the accounts' details hidden: its
    // command opens their dialog.
    if (capabilities & pscommon::kCapabilityJobAccountRecord)
      steps.push_back(LookInto(u"Configuration", 10200, [](HWND frame) {
        HWND page = current_page(frame);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(10104, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 10104)));
      }));
    steps.push_back(click_button(u"Cancel"));
    vplat::testing::SheetSteps script(std::move(steps));
    PrinterPropertiesW(nullptr, OpenPrinter());
  }
  for (const char* name : {"preferences_Papier_sortie", "preferences_Graphique", "preferences_Disposition", "11100",
                           "11101", "11102", "11200", "owner_Configuration", "accounts_Configuration", "10200"})
    EXPECT_TRUE(looked_.count(name)) << name;
}

// The printer reached on the loopback address, where an SNMP agent plays
// the sample printer.
class PrinterWebPageSheetTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    Install(TAMSUI_TEST_QELDCM, u"qeldcm.dll");
    ASSERT_NO_FATAL_FAILURE(MovePrinterToAgent(agent_, port_));
    vplat::clear_launches();
  }

  tlx_testing::SnmpAgent agent_;
  std::u16string port_;
};

TEST_F(PrinterWebPageSheetTest, TheButtonOpensThePrintersAddressAsAWebPage) {
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Papier/sortie"),
                              vplat::testing::click_control(10926),
                              click_button(u"Cancel"),
                          }));
  const auto launches = vplat::launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].kind, vplat::LaunchRecord::Kind::kShellExecute);
  EXPECT_EQ(launches[0].verb, u"open");
  EXPECT_EQ(launches[0].file, u"http://127.0.0.1");
  EXPECT_EQ(launches[0].parameters, u"");
  EXPECT_EQ(launches[0].command, static_cast<UINT>(SW_SHOW));
}

}  // namespace

// Steps in the detailed settings' tree, as a user takes them: an item
// chosen by the start of its text and an option of it, the number of copies
// typed in and taken as the user leaves the box, the copies item's
// "Assemblé" box clicked.
constexpr int kTreeOptions = 1002;
constexpr int kTreeNumber = 1004;
constexpr int kTreeCheckBox = 1009;

Step TreeOption(const char* item, const char16_t* option) {
  return [item, option](HWND frame) {
    HWND page = current_page(frame);
    EXPECT_TRUE(vplat::testing::choose_tree_item(page, item)) << item;
    EXPECT_TRUE(vplat::ui::choose(GetDlgItem(page, kTreeOptions), option)) << item;
  };
}

Step TreeCopies(const char16_t* copies) {
  return [copies](HWND frame) {
    HWND page = current_page(frame);
    HWND number = GetDlgItem(page, kTreeNumber);
    EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: "));
    EXPECT_TRUE(vplat::ui::click(number));
    SendMessageW(number, EM_SETSEL, 0, -1);
    EXPECT_TRUE(vplat::ui::type(number, copies));
    EXPECT_TRUE(vplat::ui::press(VK_TAB));
  };
}

Step ClickCollateBox() {
  return [](HWND frame) {
    HWND page = current_page(frame);
    EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: "));
    EXPECT_TRUE(vplat::ui::click(GetDlgItem(page, kTreeCheckBox)));
  };
}

// What the copies item's box shows.
struct CollateBox {
  bool enabled = false;
  bool checked = false;
  bool operator==(const CollateBox&) const = default;
};

// What the box shows, read and, given a file name, saved as a picture of
// its own: the tree the plug-in widens over the page lies above it, so a
// picture of the sheet shows the tree alone.
Step ReadCollateBox(CollateBox* box, const std::string* picture = nullptr) {
  return [box, picture](HWND frame) {
    HWND page = current_page(frame);
    EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: "));
    HWND check = GetDlgItem(page, kTreeCheckBox);
    *box = {IsWindowEnabled(check) != FALSE, SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED};
    if (!picture) return;
    std::string error;
    EXPECT_TRUE(vplat::ui::save_png(check, std::filesystem::path(TAMSUI_TEST_PICTURES) / *picture, &error)) << error;
  };
}

// The PostScript of a job without the line that dates it.
std::string Undated(const std::string& ps) {
  const std::size_t at = ps.find("%%CreationDate:");
  return at == std::string::npos ? ps : ps.substr(0, at) + ps.substr(ps.find('\n', at) + 1);
}

// The same visible choices print the same job however the user came to
// them, in the printers folder's Printing Preferences or an application's
// sheet: a change of another item before never turns the collation. The
// "Assemblé" box shown at OK is what the job carries, and the sheet shows it
// again when reopened. Ghostscript renders the copies in their order:
// collated, each of the two pages after the other again; not, each page's
// copies together. One copy greys the box and keeps the choice for more; a
// printer that can neither keep the job on a disk nor spool it as a
// metafile cannot collate: the box is greyed and cleared.
TEST_F(DocumentTabsTest, TheCollationShownAtOkIsWhatPrintsHoweverTheUserCameToIt) {
  const Step landscape = TreeOption("Orientation:", u"Landscape"), portrait = TreeOption("Orientation:", u"Portrait");
  const Step three = TreeCopies(u"3"), box = ClickCollateBox();
  const Step no_metafile = TreeOption("Enable Metafile Spooling:", u"Disabled");
  struct Path {
    const char* what;
    bool application;  // else Printing Preferences
    std::vector<Step> steps;
    CollateBox box;
    bool collated;
    int copies;
  };
  std::vector<Path> paths = {
      {"copies_3", false, {three}, {true, true}, true, 3},
      {"turned_and_back_copies_3", false, {landscape, portrait, three}, {true, true}, true, 3},
      {"turned_and_back", false, {landscape, portrait}, {false, true}, true, 1},
      {"copies_3_box_cleared", false, {three, box}, {true, false}, false, 3},
      {"turned_and_back_box_cleared", false, {landscape, three, box, portrait}, {true, false}, false, 3},
      {"no_metafile_copies_3", false, {no_metafile, three}, {false, false}, false, 3},
      {"copies_3", true, {three}, {true, true}, true, 3},
      {"turned_and_back_copies_3", true, {landscape, portrait, three}, {true, true}, true, 3},
  };
#ifdef VORL_SANITIZED_BUILD
  // The sanitizer build, several times slower, takes the two paths that
  // once printed apart.
  std::erase_if(paths, [](const Path& p) {
    return p.application || (std::string_view(p.what) != "copies_3" && std::string_view(p.what) != "turned_and_back_copies_3");
  });
#endif
  HANDLE printer = OpenPrinter();
  const LONG size = DocumentPropertiesW(nullptr, printer, w(kPrinter), nullptr, nullptr, 0);
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> defaults(static_cast<std::size_t>(size));
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(defaults.data()),
                                      nullptr, DM_OUT_BUFFER));
  // The job of each end, from the first path that reaches it; Ghostscript
  // renders that one.
  std::map<std::pair<bool, int>, std::string> jobs;
  const bool ghostscript = vplat::testing::HaveGhostscript();
  for (const Path& p : paths) {
    const std::string name = std::string(p.application ? "application_" : "preferences_") + p.what;
    SCOPED_TRACE(name);
    // Each path starts from the printer's defaults: one copy, collated.
    PRINTER_INFO_9W user{reinterpret_cast<DEVMODEW*>(defaults.data())};
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0));
    CollateBox at_ok, reopened;
    const std::string picture = "collation_" + name + ".png";
    std::vector<Step> steps{choose_tab(u"Paramètres détaillés")};
    steps.insert(steps.end(), p.steps.begin(), p.steps.end());
    steps.push_back(ReadCollateBox(&at_ok, &picture));
    steps.push_back(click_button(u"OK"));
    const std::vector<Step> reopen{choose_tab(u"Paramètres détaillés"), ReadCollateBox(&reopened),
                                   click_button(u"OK")};
    std::vector<BYTE> chosen(defaults.size()), again(defaults.size());
    const DWORD prompt = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
    for (int sheet = 0; sheet < 2; ++sheet) {
      vplat::testing::SheetSteps user_steps(sheet == 0 ? steps : reopen);
      if (!p.application)
        ASSERT_EQ(CPSUI_OK, vplat::open_printing_preferences(nullptr, kPrinter));
      else
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, w(kPrinter),
                                            reinterpret_cast<DEVMODEW*>((sheet == 0 ? chosen : again).data()),
                                            reinterpret_cast<DEVMODEW*>((sheet == 0 ? defaults : chosen).data()),
                                            prompt));
    }
    EXPECT_EQ(at_ok, p.box) << "shown at OK: enabled " << at_ok.enabled << ", checked " << at_ok.checked;
    EXPECT_EQ(reopened, p.box) << "shown again: enabled " << reopened.enabled << ", checked " << reopened.checked;
    // The application prints with what its sheet handed back, the user of
    // the printers folder with the printer's settings.
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, p.application ? reinterpret_cast<DEVMODEW*>(chosen.data()) : nullptr);
    ASSERT_NE(nullptr, dc);
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    const std::string ps = Undated(PostScriptPart(vplat::testing::SpooledJob(job)));
    EXPECT_NE(ps.find(std::string("%%BeginFeature: *Collate ") + (p.collated ? "True" : "False") + "\n"),
              std::string::npos);
    const auto [first, inserted] = jobs.try_emplace({p.collated, p.copies}, ps);
    if (!inserted) {
      EXPECT_EQ(ps, first->second) << "another job than the same choices printed before";
      continue;
    }
    if (!ghostscript) continue;
    std::string error;
    const auto pages =
        vorl_test::render_ps(ps, std::filesystem::path(TAMSUI_TEST_PICTURES) / ("collation_" + name), 20, &error);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(2 * p.copies)) << error;
    ASSERT_NE(pages[0].inked, pages[p.collated ? 1 : p.copies].inked);
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i].inked, pages[p.collated ? i % 2 : i / p.copies * p.copies].inked) << "page " << i + 1;
  }
  std::set<std::pair<bool, int>> ends;
  for (const Path& p : paths) ends.insert({p.collated, p.copies});
  EXPECT_EQ(jobs.size(), ends.size());
  if (!ghostscript) GTEST_SKIP() << "Ghostscript (gs) is not installed: the pages were not rendered";
}

// Does `step` saving each message box it brings up as `picture` under the
// tests' pictures; the box then takes its scripted answer.
Step SavingNotice(Step step, std::string picture) {
  return [step, picture](HWND frame) {
    vplat::ui::ScopedModalScript notice([picture](HWND box) {
      if (vplat::ui::dialog_template_id(box) == 0) SavePicture(picture.c_str())(box);
      return false;
    });
    step(frame);
  };
}

// A stored job (secure, proof, delayed) is held by the printer on the lines
// of its job header, which an EPS or archive file does not carry: the sheet
// refuses the second of the two choices where it is made, in either order,
// with the conflict notice naming both, and the job prints with the first.
TEST_F(StoredJobTest, AStoredJobAndAFileOutputAreRefusedWhereTheSecondIsChosen) {
  // Secure Print with its user and password; a notice the choice brings
  // up is saved as `notice`.
  auto secure = [](std::string notice) {
    return ChooseOpening(10902, u"Secure Print", [notice](HWND d) {
      if (vplat::ui::dialog_template_id(d) == 0 && !notice.empty()) SavePicture(notice.c_str())(d);
      if (vplat::ui::dialog_template_id(d) != 11100) return false;
      vplat::ui::type(GetDlgItem(d, 11104), u"ann");
      vplat::ui::pump();
      vplat::ui::type(GetDlgItem(d, 11106), u"4711");
      vplat::ui::click(GetDlgItem(d, 10000));
      return true;
    });
  };
  // Delayed Print with the dialog's own start time; a notice the choice
  // brings up is saved as `notice`.
  auto delayed = [](std::string notice) {
    return ChooseOpening(10902, u"Delayed Print", [notice](HWND d) {
      if (vplat::ui::dialog_template_id(d) == 0 && !notice.empty()) SavePicture(notice.c_str())(d);
      if (vplat::ui::dialog_template_id(d) != 11102) return false;
      vplat::ui::click(GetDlgItem(d, 10000));
      return true;
    });
  };
  const char16_t* eps = u"Encapsulated PostScript (EPS)";
  const char16_t* archive = u"Archive Format";
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::u16string type_named;    // in the notice
    std::u16string format_named;  // in the notice
    std::u16string job_type;      // shown on the output tab at the end
    std::string starts;           // the file the job is, when the output was kept
    std::string held_by;          // the header's line for the stored job, when it was kept
  } cases[] = {
      {"secure_then_eps",
       {choose_tab(u"Papier/sortie"), secure(""), choose_tab(u"Paramètres détaillés"),
        SavingNotice(TreeOption("PostScript Output Option:", eps), "stored_job_then_eps_notice.png"),
        SavePicture("stored_job_then_eps_tree.png"), choose_tab(u"Papier/sortie")},
       u"Secure Print", eps, u"Secure Print", "", "@PJL SET HOLD=STORE\r\n"},
      {"eps_then_secure",
       {choose_tab(u"Paramètres détaillés"), TreeOption("PostScript Output Option:", eps),
        choose_tab(u"Papier/sortie"), secure("eps_then_stored_job_notice.png"),
        SavePicture("eps_then_stored_job_tab.png")},
       u"Secure Print", eps, u"Normal", "%!PS-Adobe-3.0 EPSF-3.0\n", ""},
      {"delayed_then_archive",
       {choose_tab(u"Papier/sortie"), delayed(""), choose_tab(u"Paramètres détaillés"),
        SavingNotice(TreeOption("PostScript Output Option:", archive), "delayed_job_then_archive_notice.png"),
        choose_tab(u"Papier/sortie")},
       u"Delayed Print", archive, u"Delayed Print", "", "PRTM"},
      {"archive_then_delayed",
       {choose_tab(u"Paramètres détaillés"), TreeOption("PostScript Output Option:", archive),
        choose_tab(u"Papier/sortie"), delayed("archive_then_delayed_job_notice.png")},
       u"Delayed Print", archive, u"Normal", "%!PS-Adobe-3.0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    std::u16string shown;
    std::vector<Step> steps = c.steps;
    steps.push_back([&](HWND frame) { shown = ItemText(current_page(frame), 10902); });
    steps.push_back(click_button(u"OK"));
    EXPECT_EQ(CPSUI_OK, Document(steps));
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Attention");
    EXPECT_EQ(0u, boxes[0].text.find(u"Un ou plusieurs paramètres sont en conflit."));
    EXPECT_NE(boxes[0].text.find(u"[Job Type] : [" + c.type_named + u"]"), std::u16string::npos)
        << vplat::to_utf8(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(u"[PostScript Output Option] : [" + c.format_named + u"]"), std::u16string::npos)
        << vplat::to_utf8(boxes[0].text);
    EXPECT_EQ(shown, c.job_type);
    const std::string job = PrintWithSheetSettings();
    const std::string header = job.substr(0, job.find("%!PS"));
    if (!c.starts.empty()) {
      EXPECT_EQ(job.rfind(c.starts, 0), 0u) << job.substr(0, 80);
      EXPECT_EQ(job.find("EPSF") != std::string::npos, c.format_named == eps);
    }
    if (!c.held_by.empty()) EXPECT_NE(header.find(c.held_by), std::string::npos) << header;
    else EXPECT_EQ(header.find("@PJL"), std::string::npos) << header;
    EXPECT_EQ(vplat::message_boxes().size(), 1u);
    if (vplat::testing::HaveGhostscript()) EXPECT_GT(RenderFirstPage(PostScriptPart(job), c.what).first, 0);
  }
}
