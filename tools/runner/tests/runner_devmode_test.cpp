// A DEVMODE an application got from the printer's sheet, handed to the
// runner as a file as the application hands it to CreateDCW: the job prints
// with it, and a file that is no DEVMODE of the driver is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "render_tool.h"
#include "runner_fixture.h"
#include "package.h"
#include "sheet_steps.h"
#include "vplat/gdi_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace {

using runner_test::file_bytes;
namespace fs = std::filesystem;
namespace ui = vplat::ui;

class RunnerDevmodeTest : public runner_test::InstalledPrinterFixture {
 protected:
  // The printer's own DEVMODE, as GetPrinterW gives it.
  Bytes PrinterDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<std::uint64_t> info(needed / 8 + 1);
    Bytes out;
    if (needed && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
      if (const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(dm);
        out.assign(p, p + dm->dmSize + dm->dmDriverExtra);
      }
    EXPECT_GE(out.size(), sizeof(DEVMODEW));
    return out;
  }
};

// The DEVMODE of a file is the job's settings: the document's own do not go
// over it, the command line's do.
TEST_F(RunnerDevmodeTest, TheJobPrintsWithTheDevmodeOfTheFile) {
  HANDLE printer = InstalledPrinter(VORL_RECORDER_PACKAGE);
  ASSERT_NE(printer, nullptr);
  Bytes dm = PrinterDevmode(printer);
  ClosePrinter(printer);
  ASSERT_GE(dm.size(), sizeof(DEVMODEW));
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmPaperSize = DMPAPER_A5;
  d->dmFields |= DM_PAPERSIZE;
  vplat::close_machine();
  WriteFile(dir_ / "app.devmode", dm);
  options_.devmode = dir_ / "app.devmode";
  options_.settings = {"copies=3"};
  ASSERT_EQ(0, run()) << err_.str();
  // A5 from the file, three copies from the command line; the document's
  // collated long-edge duplex is not taken.
  EXPECT_EQ(0u, output().find("DrvStartDoc doc=\"Vorl sample document\" job=1 paper=11 orientation=1 copies=3 "))
      << output().substr(0, 120);
  EXPECT_NE(std::string::npos, output().substr(0, output().find('\n')).find(" duplex=1 ")) << output().substr(0, 120);
}

// A file that is no DEVMODE of the package's driver is refused as bad
// input, naming what is wrong; nothing prints.
TEST_F(RunnerDevmodeTest, AFileThatIsNoDevmodeOfTheDriverIsRefused) {
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  const Bytes own = ApplicationDevmode(printer);
  ClosePrinter(printer);
  vplat::close_machine();
  ASSERT_GT(own.size(), sizeof(DEVMODEW));
  const auto* head = reinterpret_cast<const DEVMODEW*>(own.data());
  const std::string size = std::to_string(own.size());
  const std::string version = std::to_string(head->dmDriverVersion);
  const std::string extra = std::to_string(head->dmDriverExtra);
  struct Case {
    const char* name;
    std::function<Bytes()> bytes;
    std::string why;  // after "not a DEVMODE of the driver Vorl C3550 PCL6 "
  };
  const Case cases[] = {
      {"empty", [] { return Bytes(); }, "(0 bytes)"},
      {"a text", [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; }, "(5 bytes)"},
      {"another public part",
       [&] {
         Bytes b = own;
         reinterpret_cast<DEVMODEW*>(b.data())->dmSize = 156;
         return b;
       },
       "(a public part of 156 bytes, version 1025; the driver's has 220 bytes, version 1025)"},
      {"another driver version",
       [&] {
         Bytes b = own;
         reinterpret_cast<DEVMODEW*>(b.data())->dmDriverVersion = 0x0100;
         return b;
       },
       "(driver version 256 with a driver part of " + extra + " bytes; the driver is version " + version +
           " with " + extra + ")"},
      {"the public part alone", [&] {
         Bytes b(own.begin(), own.begin() + sizeof(DEVMODEW));
         reinterpret_cast<DEVMODEW*>(b.data())->dmDriverExtra = 0;
         return b;
       },
       "(driver version " + version + " with a driver part of 0 bytes; the driver is version " + version + " with " +
           extra + ")"},
      {"bytes after it", [&] {
         Bytes b = own;
         b.resize(b.size() + 7);
         return b;
       },
       "(the file holds " + std::to_string(own.size() + 7) + " bytes, the DEVMODE says " + size + ")"},
  };
  options_.package = VORL_PCL_PACKAGE;
  options_.devmode = dir_ / "given.devmode";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(options_.devmode, c.bytes());
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + options_.devmode.string() + ": not a DEVMODE of the driver Vorl C3550 PCL6 " + c.why +
                  "\n",
              err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    vplat::close_machine();
  }
  options_.devmode = dir_ / "missing.devmode";
  EXPECT_EQ(2, run());
  EXPECT_EQ(0u, err_.str().find("vorl-print: cannot read " + options_.devmode.string() + ": ")) << err_.str();
}

// The sheet's answer printed from the command line: A5 and two pages a
// sheet chosen in the application's Printing Preferences, the DEVMODE it
// handed back kept in a file, and the job printed with it and rendered.
TEST_F(RunnerDevmodeTest, TheSheetsDevmodePrintsFromTheCommandLine) {
  constexpr int kPaperSize = 1006;
  constexpr int kPagesPerSheet = 1351;
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  Bytes dm = ApplicationDevmode(printer);
  {
    vplat::testing::SheetSteps steps({
        [&](HWND frame) {
          HWND page = vplat::testing::current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"A5"));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), u"2"));
        },
        vplat::testing::click_button(u"OK"),
    });
    std::u16string name = vplat::from_utf8(package_.printer);
    Bytes in = dm;
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                        reinterpret_cast<DEVMODEW*>(in.data()),
                                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(steps.done(), 2u);
  }
  ClosePrinter(printer);
  vplat::close_machine();
  ASSERT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize, DMPAPER_A5);
  WriteFile(dir_ / "sheet.devmode", dm);

  options_.package = VORL_PCL_PACKAGE;
  options_.devmode = dir_ / "sheet.devmode";
  ASSERT_EQ(0, run()) << err_.str();
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  const fs::path pages = fs::path(VORL_RUNNER_TEST_PICTURES) / "sheet_devmode";
  // Three pages two to a sheet: two sheets of A5 (148 x 210 mm at 50 dpi).
  const std::string command = "'" + vtest::RenderTool().string() + "' '" + options_.output.string() + "' '" +
                              pages.string() + "' 50 2 >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  for (int sheet = 1; sheet <= 2; ++sheet) {
    SCOPED_TRACE(sheet);
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(pages / ("page-" + std::to_string(sheet) + ".png"), page));
    EXPECT_NEAR(page.width(), 291, 2);
    EXPECT_NEAR(page.height(), 413, 2);
    // The pages stand turned, one in each half of the sheet: the first
    // sheet carries two, the second the third page in one half only.
    auto inked = [&](int top, int bottom) {
      int dark = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < page.width(); ++x) {
          const std::uint8_t* p = page.bits.data() + (static_cast<std::size_t>(y) * page.width() + x) * 4;
          if (p[0] + p[1] + p[2] < 3 * 160) ++dark;
        }
      return dark;
    };
    const int top = inked(0, page.height() / 2 - 2), bottom = inked(page.height() / 2 + 2, page.height());
    EXPECT_GT(std::max(top, bottom), 100);
    if (sheet == 1) EXPECT_GT(std::min(top, bottom), 100);
    else EXPECT_EQ(std::min(top, bottom), 0);
    std::filesystem::copy_file(pages / ("page-" + std::to_string(sheet) + ".png"),
                               pages / ("sheet_devmode_job_page-" + std::to_string(sheet) + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
