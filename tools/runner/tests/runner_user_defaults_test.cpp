// The user's Printing Preferences are where an application's settings start,
// in both packages: a user sets them in the printers folder's sheet, then an
// application asks the printer for its settings without a DEVMODE of its
// own (DocumentPropertiesW with and without the sheet) and prints with what
// it got, and the runner and a DC made without a DEVMODE print with them
// too. The printer's own defaults stay the driver's. GhostPCL and
// Ghostscript render the jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ps_host.h"
#include "ps_render.h"
#include "render_tool.h"
#include "runner_fixture.h"
#include "sheet_steps.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vplat/user/compstui.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace {

namespace fs = std::filesystem;
namespace ui = vplat::ui;
using vplat::testing::current_page;
using UserStep = vplat::testing::SheetSteps::Step;
using Bytes = std::vector<std::uint8_t>;

// What a document sheet shows of the copies, the duplex and the stamp.
struct Shown {
  std::u16string copies, duplex, stamp;
};

std::u16string ComboChoice(HWND combo) {
  const auto at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  char16_t text[128] = {};
  if (at >= 0) SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

// Typed over an edit box's number and taken as the user leaves the box.
bool TypeNumber(HWND box, const char16_t* text) {
  const bool clicked = ui::click(box);
  SendMessageW(box, EM_SETSEL, 0, -1);
  return clicked && ui::type(box, text) && ui::press(VK_TAB);
}

// One package: how its document sheet takes and shows three copies and
// Long Edge (and, on the PCL sheet, the stamp "Draft", kept outside the
// DEVMODE), and where its job says so.
struct PackageCase {
  const char* name;
  const char* file;
  std::function<std::vector<UserStep>()> choose;
  std::function<UserStep(Shown*)> read;
  const char* stamp;  // the stamp the sheet shows
};

// The PostScript sheet: Long Edge on the paper tab, the copies in the
// detailed settings' tree.
constexpr int kPsDuplex = 10913, kPsTreeNumber = 1004;
std::vector<UserStep> PsChoose() {
  return {vplat::testing::choose_tab(u"Papier/sortie"),
          [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPsDuplex), u"Long Edge")); },
          vplat::testing::choose_tab(u"Paramètres détaillés"),
          [](HWND frame) {
            HWND page = current_page(frame);
            EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: "));
            EXPECT_TRUE(TypeNumber(GetDlgItem(page, kPsTreeNumber), u"3"));
          }};
}
// Read last on the paper tab, which the sheet's picture shows.
UserStep PsRead(Shown* shown) {
  return [shown](HWND frame) {
    vplat::testing::choose_tab(u"Paramètres détaillés")(frame);
    HWND page = current_page(frame);
    EXPECT_TRUE(vplat::testing::choose_tree_item(page, "Copies: "));
    shown->copies = vplat::testing::window_text(GetDlgItem(page, kPsTreeNumber));
    vplat::testing::choose_tab(u"Papier/sortie")(frame);
    shown->duplex = ComboChoice(GetDlgItem(current_page(frame), kPsDuplex));
  };
}

// The PCL sheet: copies and duplex on the Basic page, the stamp on the
// Watermarks page.
constexpr int kPclCopies = 1011, kPclDuplex = 1012, kPclStamps = 1361;
std::vector<UserStep> PclChoose() {
  return {vplat::testing::choose_tab(u"Basic"),
          [](HWND frame) {
            HWND page = current_page(frame);
            EXPECT_TRUE(TypeNumber(GetDlgItem(page, kPclCopies), u"3"));
            EXPECT_TRUE(ui::choose(GetDlgItem(page, kPclDuplex), u"Long Edge"));
          },
          vplat::testing::choose_tab(u"Watermarks"),
          [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPclStamps), u"Draft")); }};
}
// Read last on the Basic page, which the sheet's picture shows.
UserStep PclRead(Shown* shown) {
  return [shown](HWND frame) {
    vplat::testing::choose_tab(u"Watermarks")(frame);
    HWND stamps = GetDlgItem(current_page(frame), kPclStamps);
    const auto at = SendMessageW(stamps, LB_GETCURSEL, 0, 0);
    char16_t text[128] = {};
    if (at >= 0) SendMessageW(stamps, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    shown->stamp = text;
    vplat::testing::choose_tab(u"Basic")(frame);
    HWND page = current_page(frame);
    shown->copies = vplat::testing::window_text(GetDlgItem(page, kPclCopies));
    shown->duplex = ComboChoice(GetDlgItem(page, kPclDuplex));
  };
}

UserStep SavePicture(const fs::path& file) {
  return [file](HWND frame) {
    std::string error;
    EXPECT_TRUE(ui::save_png(frame, file, &error)) << error;
  };
}

const PackageCase kPackages[] = {
    {"ps", VORL_PS_PACKAGE, PsChoose, PsRead, ""},
    {"pcl", VORL_PCL_PACKAGE, PclChoose, PclRead, "Draft"},
};

// The copies and duplex of a DEVMODE, as "copies 3, duplex 2".
std::string Public(const Bytes& dm) {
  if (dm.size() < sizeof(DEVMODEW)) return "no DEVMODE";
  const auto* d = reinterpret_cast<const DEVMODEW*>(dm.data());
  return "copies " + std::to_string(d->dmCopies) + ", duplex " + std::to_string(d->dmDuplex);
}

// The DEVMODE a level of GetPrinterW carries; empty without one.
Bytes StoredDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::vector<std::uint64_t> info(needed / 8 + 1);
  if (!needed || !GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(info.data()), needed, &needed)) {
    ADD_FAILURE() << "GetPrinterW level " << level << " failed with error " << GetLastError();
    return {};
  }
  const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode
                                  : reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
  if (!dm) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(dm);
  return Bytes(p, p + dm->dmSize + dm->dmDriverExtra);
}

class RunnerUserDefaultsTest : public runner_test::InstalledPrinterFixture {
 protected:
  void SetUp() override {
    InstalledPrinterFixture::SetUp();
    options_.document = dir_ / "two.json";
    std::ofstream(options_.document) << runner_test::kSheetTablePages;
  }

  // Prints the two pages with the runner, with the DEVMODE of `devmode` (a
  // file) or, without one, with the printer's settings, at one fixed time.
  std::string Print(const fs::path& devmode = {}) {
    options_.devmode = devmode;
    int code = 0;
    {
      const vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 3, 16, 9, 30, 0, 0}, 0);
      code = run();
    }
    vplat::close_machine();
    EXPECT_EQ(0, code) << err_.str();
    const std::string job = code == 0 ? output() : std::string();
    fs::remove(options_.output);
    return job;
  }
};

// What a job says of its copies and its duplex.
struct JobSays {
  int copies = 0;
  bool long_edge = false;
};

// The PostScript asks the printer for the copies and the duplex.
JobSays ReadPsJob(const std::string& job) {
  JobSays s;
  const std::string ps = runner_test::postscript_of(job);
  s.long_edge = ps.find("%%BeginFeature: *Duplex DuplexNoTumble\n<</Duplex true /Tumble false>> setpagedevice\n") !=
                std::string::npos;
  const auto at = ps.find("<</NumCopies ");
  if (at != std::string::npos) s.copies = std::atoi(ps.c_str() + at + 13);
  return s;
}

// The PCL driver makes the copies itself, each the two sides of one sheet,
// and asks the printer for the duplex in the PJL header.
JobSays ReadPclJob(const std::string& job) {
  JobSays s;
  const auto decoded = vtest::xl::DecodeJob(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(job.data()), job.size()));
  EXPECT_TRUE(decoded.ok) << decoded.error;
  bool one_copy = false, duplex = false, long_edge = false;
  for (const auto& line : decoded.job.header) {
    one_copy = one_copy || line.text == "@PJL SET QTY=1";
    duplex = duplex || line.text == "@PJL SET DUPLEX=ON";
    long_edge = long_edge || line.text == "@PJL SET BINDING=LONGEDGE";
  }
  s.long_edge = duplex && long_edge;
  int sides = 0;
  for (const std::string& name : vtest::xl::OperatorNames(decoded.job.ops)) sides += name == "BeginPage";
  if (one_copy) s.copies = sides / 2;
  return s;
}

// The coloured pixels of a page's top right corner, where the PCL sheet's
// stamp "Draft" stands and the test's pages draw nothing.
long StampPixels(const fs::path& page) {
  vplat::DibPicture picture;
  EXPECT_TRUE(vplat::read_png(page, picture)) << page;
  long n = 0;
  const int width = picture.width(), height = picture.height();
  if (picture.bits.size() < static_cast<std::size_t>(width) * height * 4) return 0;
  for (int y = 0; y < height / 8; ++y)
    for (int x = width / 2; x < width; ++x) {
      const std::uint8_t* p = &picture.bits[(static_cast<std::size_t>(y) * width + x) * 4];
      if (std::abs(int(p[2]) - int(p[0])) > 64) ++n;
    }
  return n;
}

TEST_F(RunnerUserDefaultsTest, AnApplicationsSettingsStartFromTheUsersPrintingPreferences) {
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "user_defaults";
  fs::create_directories(pictures);
  for (const PackageCase& c : kPackages) {
    SCOPED_TRACE(c.name);
    options_.package = c.file;
    options_.machine = dir_ / (std::string("machine_") + c.name);
    HANDLE printer = InstalledPrinter(c.file);
    ASSERT_NE(printer, nullptr);
    std::u16string name = vplat::from_utf8(package_.printer);
    // Before the user chose anything: the driver's one copy, one-sided,
    // and no defaults of the user's own.
    const Bytes driver = StoredDevmode(printer, 8);
    EXPECT_EQ(Public(driver), "copies 1, duplex 1");
    EXPECT_TRUE(StoredDevmode(printer, 9).empty());

    // Printing Preferences: three copies, Long Edge.
    {
      std::vector<UserStep> steps = c.choose();
      steps.push_back(SavePicture(pictures / (std::string(c.name) + "_preferences.png")));
      steps.push_back(vplat::testing::click_button(u"OK"));
      vplat::testing::SheetSteps script(std::move(steps));
      ASSERT_EQ(CPSUI_OK, vplat::open_printing_preferences(nullptr, name));
    }
    EXPECT_EQ(Public(StoredDevmode(printer, 8)), "copies 1, duplex 1") << "the printer's own defaults are kept";
    EXPECT_EQ(Public(StoredDevmode(printer, 9)), "copies 3, duplex 2");
    EXPECT_EQ(Public(StoredDevmode(printer, 2)), "copies 3, duplex 2");

    // The application without a sheet, and with its sheet: both start
    // from the preferences, and the sheet shows them.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    ASSERT_GE(size, static_cast<LONG>(sizeof(DEVMODEW)));
    Bytes silent(static_cast<std::size_t>(size)), prompted(silent.size());
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(silent.data()),
                                        nullptr, DM_OUT_BUFFER));
    EXPECT_EQ(Public(silent), "copies 3, duplex 2");
    Shown shown;
    {
      vplat::testing::SheetSteps script(
          {c.read(&shown),
           SavePicture(pictures / (std::string(c.name) + "_application_sheet.png")),
           vplat::testing::click_button(u"OK")});
      ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(prompted.data()),
                                          nullptr, DM_IN_PROMPT | DM_OUT_BUFFER));
      EXPECT_EQ(script.done(), 3u);
    }
    EXPECT_EQ(vplat::to_utf8(shown.copies), "3");
    EXPECT_EQ(vplat::to_utf8(shown.duplex), "Long Edge");
    EXPECT_EQ(vplat::to_utf8(shown.stamp), c.stamp);
    EXPECT_EQ(Public(prompted), "copies 3, duplex 2");

    // A DC made without a DEVMODE prints with them too.
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    const DWORD spooled = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    ASSERT_NE(spooled, 0u);
    const std::string dc_job = vplat::testing::SpooledJob(spooled);
    ClosePrinter(printer);
    vplat::close_machine();

    WriteFile(dir_ / "silent.devmode", silent);
    WriteFile(dir_ / "prompted.devmode", prompted);
    const std::pair<const char*, std::string> jobs[] = {
        {"application", Print(dir_ / "silent.devmode")},
        {"application_sheet", Print(dir_ / "prompted.devmode")},
        {"runner", Print()},
        {"dc_without_devmode", dc_job},
    };
    const bool pcl = std::string_view(c.name) == "pcl";
    for (const auto& [road, job] : jobs) {
      SCOPED_TRACE(road);
      ASSERT_FALSE(job.empty());
      std::ofstream(pictures / (std::string(c.name) + "_" + road + ".prn"), std::ios::binary) << job;
      const JobSays says = pcl ? ReadPclJob(job) : ReadPsJob(job);
      EXPECT_EQ(says.copies, 3);
      EXPECT_TRUE(says.long_edge);
      // The runner's jobs of the same pages are the same job, the PCL
      // stamp too; the application's is rendered.
      if (std::string_view(road) == "application_sheet" || std::string_view(road) == "runner")
        EXPECT_TRUE(job == jobs[0].second) << "another job than the application's";
      if (std::string_view(road) != "application") continue;
      const fs::path out = pictures / (std::string(c.name) + "_" + road);
      fs::create_directories(out);
      if (pcl) {
        if (!vtest::RendererMissing().empty()) continue;
        std::ofstream(out / "job.prn", std::ios::binary) << job;
        // The three copies of the two-sided sheet, each side with the stamp.
        const std::string command = "'" + vtest::RenderTool().string() + "' '" + (out / "job.prn").string() + "' '" +
                                    out.string() + "' 36 6 >/dev/null 2>&1";
        EXPECT_EQ(0, std::system(command.c_str()));
        for (int side = 1; side <= 6; ++side)
          EXPECT_GT(StampPixels(out / ("page-" + std::to_string(side) + ".png")), 100) << "side " << side;
      } else if (vplat::testing::HaveGhostscript()) {
        std::string error;
        // Ghostscript prints the copies the job asks for, one side a page.
        EXPECT_EQ(vorl_test::render_ps(runner_test::postscript_of(job), out, 36, &error).size(), 6u) << error;
      }
    }
  }
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
}

}  // namespace
