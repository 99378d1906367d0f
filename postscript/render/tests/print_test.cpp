// A job printed through the host PostScript driver with tamsrend loaded by
// the file name its INI file gives: the host's every byte reaches the
// spooler through the plug-in, held until the first page is sent and in
// the host's order; the application's job-information escape is taken by
// the plug-in and never reaches the host; and Ghostscript renders the job.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ps_host.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "temp_machine.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/gdi/print.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace {

constexpr const char16_t* kDriver = u"Orvo Laser Printer 7400qe PS";
constexpr const char16_t* kPlainDriver = u"Orvo Laser Printer 7400qe PS plain";
constexpr const char16_t* kPrinter = u"Orvo 7400 PS";
constexpr const char16_t* kPlainPrinter = u"Orvo 7400 PS plain";

using vplat::testing::HaveGhostscript;
using vplat::testing::RunCommand;

// The PostScript of a spooled job: what comes before "%!PS" (the PJL job
// header) cut off.
std::string PostScriptPart(const std::string& job) {
  const auto at = job.find("%!PS");
  return at == std::string::npos ? std::string() : job.substr(at);
}

// The job with its creation date taken out, the one line that differs
// between two runs of the host.
std::string WithoutDate(const std::string& ps) {
  return std::regex_replace(ps, std::regex("%%CreationDate: \\([^)]*\\)\n"), "");
}

// The job without what the plug-in adds at the host's injection points.
std::string WithoutInserts(std::string ps) {
  const std::string begin = "%-OEMPluginInsertBegin\r\n";
  const std::string end = "%-OEMPluginInsertEnd\r\n";
  for (std::size_t at; (at = ps.find(begin)) != std::string::npos;) {
    const std::size_t stop = ps.find(end, at);
    if (stop == std::string::npos) break;
    ps.erase(at, stop + end.size() - at);
  }
  return ps;
}

// Ghostscript renders the job's PostScript part into PNG pages kept under
// `name` for a person to look at; the number of pages, -1 on an error.
int Render(const std::string& job, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(PS_PAGES_DIR) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "job.ps", std::ios::binary) << PostScriptPart(job);
  std::string output;
  const int status = RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile=" +
                                    (dir / "page-%d.png").string() + " " + (dir / "job.ps").string(),
                                output);
  EXPECT_EQ(output, "") << name;
  if (status != 0) return -1;
  int pages = 0;
  while (std::filesystem::exists(dir / ("page-" + std::to_string(pages + 1) + ".png"))) ++pages;
  return pages;
}

// Ghostscript runs the PostScript that Render kept under `name` and then
// prints how many operands the job left on the stack; -1 when it failed.
int OperandsLeft(const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(PS_PAGES_DIR) / name / "job.ps";
  std::string output;
  if (RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file.string() + " -c \"count =\"", output) != 0)
    return -1;
  std::istringstream in(output);
  int count = -1;
  in >> count;
  return count;
}

// The procedure sets the prolog defines that the header does not declare.
std::set<std::string> UndeclaredProcSets(const std::string& ps) {
  std::set<std::string> declared;
  std::set<std::string> defined;
  std::istringstream in(ps);
  bool header = true;
  bool supplied = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "%%EndComments") header = false;
    if (header) {
      if (line.starts_with("%%DocumentSuppliedResources:")) {
        supplied = true;
        line.erase(0, std::string("%%DocumentSuppliedResources:").size());
      } else if (supplied && line.starts_with("%%+")) {
        line.erase(0, 3);
      } else {
        supplied = false;
        continue;
      }
      const auto at = line.find("procset ");
      if (at != std::string::npos) declared.insert(line.substr(at + 8));
    } else if (line.starts_with("%%BeginResource: procset ")) {
      defined.insert(line.substr(std::string("%%BeginResource: procset ").size()));
    }
  }
  std::set<std::string> undeclared;
  for (const std::string& set : defined)
    if (!declared.contains(set)) undeclared.insert(set);
  return undeclared;
}

class TamsrendPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string dir(vplat::kDriverDirectory);
    std::string error;
    ASSERT_TRUE(vplat::install_module(PS_HOST_RENDER, dir + u"\\PSCRIPT5.DLL", &error)) << error;
    ASSERT_TRUE(vplat::install_module(PS_HOST_UI, dir + u"\\PS5UI.DLL", &error)) << error;
    ASSERT_TRUE(vplat::install_module(PS_TAMSREND, dir + u"\\tamsrend.dll", &error)) << error;
    std::filesystem::copy_file(PS_PPD_FIXTURE, *vplat::map_path(dir + u"\\OR7400QE.PPD"));
    std::ofstream(*vplat::map_path(dir + u"\\OR7400QE.INI")) << "[OEMFiles]\nOEMDriverFile1=tamsrend.dll\n";
    ASSERT_TRUE(vplat::testing::AddPsHostDriver(kDriver, u"OR7400QE.INI"));
    ASSERT_TRUE(vplat::testing::AddPsHostDriver(kPlainDriver, u""));
    ASSERT_TRUE(vplat::testing::AddPsHostPrinter(kPrinter, kDriver));
    ASSERT_TRUE(vplat::testing::AddPsHostPrinter(kPlainPrinter, kPlainDriver));
  }

  static std::string Spooled(DWORD job) { return vplat::testing::SpooledJob(job); }

  // The two pages on a DC of its own. With `escape`, the application sends
  // these bytes as the job-information escape after StartDoc; `held`
  // receives what the spooler held while the first page was drawn.
  DWORD PrintTwoPages(const char16_t* printer, const std::vector<std::uint8_t>* escape = nullptr,
                      std::string* held = nullptr, int* escape_answer = nullptr) {
    HDC dc = CreateDCW(nullptr, printer, nullptr, nullptr);
    EXPECT_NE(nullptr, dc) << GetLastError();
    if (!dc) return 0;
    const DWORD job = PrintDocument(dc, escape, held, escape_answer);
    EXPECT_TRUE(DeleteDC(dc));
    return job;
  }

  // The two pages as one document on `dc`; with `reset`, the DC turns to
  // landscape between them.
  DWORD PrintDocument(HDC dc, const std::vector<std::uint8_t>* escape = nullptr, std::string* held = nullptr,
                      int* escape_answer = nullptr, bool reset = false) {
    const DEVMODEW landscape = vplat::testing::LandscapeDevmode();
    vplat::testing::TwoPages pages;
    if (reset) pages.reset = &landscape;
    if (escape)
      pages.before_pages = [&](HDC on) {
        const int answer = ExtEscape(on, 0x4B565056, static_cast<int>(escape->size()),
                                     reinterpret_cast<LPCSTR>(escape->data()), 0, nullptr);
        if (escape_answer) *escape_answer = answer;
      };
    if (held) pages.first_page = [&](DWORD job) { *held = vplat::testing::SpoolingNow(job); };
    const DWORD job = vplat::testing::PrintTwoPages(dc, pages);
    EXPECT_NE(job, 0u);
    return job;
  }

  vplat::testing::TempMachine machine_;
};

TEST_F(TamsrendPrintTest, TheHostsOutputReachesTheSpoolerThroughThePlugInWhole) {
  std::string held;
  std::string plain_held;
  const std::string through = Spooled(PrintTwoPages(kPrinter, nullptr, &held));
  const std::string plain = Spooled(PrintTwoPages(kPlainPrinter, nullptr, &plain_held));
  // The host alone has written its document's start by the first drawing;
  // through the plug-in it is held until the page is sent.
  EXPECT_EQ(plain_held.find("%!PS-Adobe-3.0"), 0u);
  EXPECT_TRUE(held.empty());
  // No object of the plug-in outlived the DC: the host let the module go.
  EXPECT_EQ(GetModuleHandleW(u"tamsrend.dll"), nullptr);
  ASSERT_FALSE(plain.empty());
  // No job header of its own here: the host's PostScript, byte for byte,
  // with the plug-in's own between its markers.
  EXPECT_NE(through.find("%-OEMPluginInsertBegin\r\n"), std::string::npos);
  EXPECT_EQ(WithoutDate(WithoutInserts(PostScriptPart(through))), WithoutDate(plain));
}

TEST_F(TamsrendPrintTest, TheJobInformationEscapeIsThePlugInsAndHostileBlocksDoNoHarm) {
  // The application's escape: any bytes, answered 1 by the plug-in alone.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a block with a document name", {0x53, 0x50, 0x56, 0x4B, 0x49, 0x4A, 0x76, 0x4B, 1, 0, 0, 0, 1, 0, 0, 0,
                                        16, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 'D', 'o', 'c', 0}},
      {"a lying byte count", {0x53, 0x50, 0x56, 0x4B, 0x49, 0x4A, 0x76, 0x4B, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF}},
      {"two bytes", {0x53, 0x50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int answer = 0;
    const std::string job = Spooled(PrintTwoPages(kPrinter, &c.bytes, nullptr, &answer));
    EXPECT_EQ(answer, 1);
    EXPECT_NE(job.find("%%EOF"), std::string::npos);
  }
}

TEST_F(TamsrendPrintTest, GhostscriptRunsThePostScriptPartWithoutAnError) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  EXPECT_EQ(Render(Spooled(PrintTwoPages(kPrinter)), "tamsrend_two_pages"), 2);
}

TEST_F(TamsrendPrintTest, WithThePostScriptFeaturesOffTheOutputGoesStraightThrough) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all));
  DWORD off = 1;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"OEMDisablePSFeatures"), REG_DWORD, reinterpret_cast<LPBYTE>(&off), sizeof off),
            static_cast<DWORD>(ERROR_SUCCESS));
  ClosePrinter(printer);
  std::string held;
  const std::string job = Spooled(PrintTwoPages(kPrinter, nullptr, &held));
  EXPECT_EQ(held.find("%!PS-Adobe-3.0"), 0u) << "written before the first page was sent";
  EXPECT_EQ(WithoutDate(WithoutInserts(PostScriptPart(job))), WithoutDate(Spooled(PrintTwoPages(kPlainPrinter))));
}

TEST_F(TamsrendPrintTest, ASecondDocumentOnTheDcIsHeldAgainAndAResetKeepsTheDocument) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::string held_first;
  std::string held_second;
  const DWORD first = PrintDocument(dc, nullptr, &held_first);
  const DWORD second = PrintDocument(dc, nullptr, &held_second, nullptr, true);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(held_first.empty());
  EXPECT_TRUE(held_second.empty());
  const std::string ps = Spooled(second);
  EXPECT_EQ(ps.find("%!PS-Adobe-3.0"), ps.rfind("%!PS-Adobe-3.0"));
  EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  EXPECT_EQ(Render(Spooled(first), "tamsrend_first_document"), 2);
  EXPECT_EQ(Render(ps, "tamsrend_reset"), 2);
}

TEST_F(TamsrendPrintTest, AWriteThatFailsAnywhereFailsTheJob) {
  // The held output, the writes straight through after it and the plug-in's
  // own PostScript: each write of the clean job fails once in turn.
  vplat::reset_call_counts();
  ASSERT_NE(PrintTwoPages(kPrinter), 0u);
  const unsigned long writes = vplat::call_count("WritePrinter");
  ASSERT_GT(writes, 2u);
  const std::size_t spooled_jobs = vplat::spool_jobs(kPrinter).size();
  for (unsigned long k = 0; k < writes; ++k) {
    SCOPED_TRACE("WritePrinter failing after " + std::to_string(k) + " calls");
    vplat::ScopedFailure failure("WritePrinter", 0, 1, static_cast<int>(k));
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(vplat::testing::PrintTwoPages(dc, {}), 0u);
    DeleteDC(dc);
  }
  EXPECT_EQ(vplat::spool_jobs(kPrinter).size(), spooled_jobs);
}

TEST_F(TamsrendPrintTest, ADocumentWithoutPagesIsAJobOfItsOwnAndTheNextStartsClean) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"Empty", nullptr, nullptr, 0};
  const int empty = StartDocW(dc, &info);
  ASSERT_GT(empty, 0);
  EXPECT_GT(EndDoc(dc), 0);
  const DWORD next = PrintDocument(dc);
  EXPECT_TRUE(DeleteDC(dc));

  // The empty document in its own job: its prolog and trailer, complete
  // and once (this printer has no job-control form around it).
  const std::string first = Spooled(static_cast<DWORD>(empty));
  EXPECT_EQ(first.find("%!PS-Adobe-3.0"), 0u) << first.substr(0, 40);
  EXPECT_EQ(first.find("%!PS-Adobe-3.0"), first.rfind("%!PS-Adobe-3.0"));
  EXPECT_TRUE(first.ends_with("%%Pages: 0\n%%EOF\n")) << first;

  // The next document holds nothing of it.
  const std::string second = Spooled(next);
  const std::string second_ps = PostScriptPart(second);
  EXPECT_EQ(second_ps.find("%!PS-Adobe-3.0"), 0u);
  EXPECT_EQ(second_ps.find("%!PS-Adobe-3.0"), second_ps.rfind("%!PS-Adobe-3.0"));
  EXPECT_EQ(second_ps.find("%%Pages: 0"), std::string::npos);
  EXPECT_EQ(second_ps.find("%%EOF"), second_ps.rfind("%%EOF"));
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  EXPECT_EQ(Render(first, "tamsrend_empty_document"), 0);
  EXPECT_EQ(Render(second, "tamsrend_after_empty_document"), 2);
}

TEST_F(TamsrendPrintTest, ATwoSheetPortabilityJobLeavesNoOperandAndDeclaresItsProcedureSets) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all));
  // A printer that turns each new sheet, printing two-up portrait in the
  // Portability format, every page's image turned too.
  ASSERT_TRUE(pscommon::PrinterDataStore(printer).SetSupportCapability(pscommon::kCapabilityNewSheetRotation));
  const LONG host_size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
  ASSERT_GT(host_size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<std::uint8_t> devmode(static_cast<std::size_t>(host_size) + pscommon::kPrivateDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), dm, nullptr, DM_OUT_BUFFER), IDOK);
  ClosePrinter(printer);
  const std::size_t host_part = dm->dmSize;
  vbytes::store_u32(devmode.data() + host_part + 0x10, 1);  // Portability
  vbytes::store_u32(devmode.data() + host_part + 0x88, 1);  // two pages a sheet
  const std::span<std::uint8_t> part(devmode.data() + host_size, pscommon::kPrivateDevmodeSize);
  ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
  ASSERT_TRUE(pscommon::DevmodeValues(part, nullptr, nullptr)
                  .Set("$ImageRotation", pscommon::KeywordValueType::Text, "All"));
  dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra + pscommon::kPrivateDevmodeSize);

  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"Two sheets", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  HGDIOBJ old = SelectObject(dc, blue);
  for (int page = 0; page < 3; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 600, 600 + 600 * page, 1800, 1200 + 600 * page));
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0);
  SelectObject(dc, old);
  DeleteObject(blue);
  EXPECT_TRUE(DeleteDC(dc));

  const std::string ps = PostScriptPart(Spooled(static_cast<DWORD>(job)));
  // Both sheets were turned in the Portability form.
  std::size_t turns = 0;
  for (std::size_t at = 0; (at = ps.find("userdict /pagesave get restore\r\n", at)) != std::string::npos; ++at) ++turns;
  EXPECT_EQ(turns, 2u);
  EXPECT_NE(ps.find("%%+ procset OEMVerticalRotation 1.0 0\r\n"), std::string::npos);
  EXPECT_EQ(UndeclaredProcSets(ps), std::set<std::string>{});
  // However the host lays the pages on its sheets, Ghostscript prints them.
  EXPECT_GT(Render(ps, "tamsrend_portability_two_sheets"), 0);
  EXPECT_EQ(OperandsLeft("tamsrend_portability_two_sheets"), 0);
}

// The runner's PostScript package: the sample document through the host
// and tamsrend, as the README's main job prints it through the PCL driver.
TEST(TamsrendRunner, TheSampleDocumentPrintsThroughThePackage) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::filesystem::path work = std::filesystem::path(PS_PAGES_DIR) / "runner";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  std::string output;
  ASSERT_EQ(RunCommand(std::string(PS_RUNNER) + " --package " + PS_PACKAGE + " --machine " + (work / "machine").string() +
                           " --output " + (work / "sample.prn").string() + " " + PS_SAMPLE_DOCUMENT,
                       output),
            0)
      << output;
  std::ifstream in(work / "sample.prn", std::ios::binary);
  const std::string job = vtest::ReadAllText(in);
  // The printer's job-control form, set up at installation, frames the job.
  EXPECT_EQ(job.rfind("\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS", 0), 0u) << job.substr(0, 80);
  EXPECT_TRUE(job.ends_with("%%EOF\n\x1b%-12345X@PJL EOJ\r\n"));
  // The package's configuration turns every page: the procedure once, and
  // each A4 page about its imageable area's right and top edges.
  EXPECT_NE(job.find("%%EndResource\r\nend\r\n%-OEMPluginInsertEnd\r\n%%EndProlog\n"), std::string::npos);
  const std::string call =
      "%-OEMPluginInsertBegin\r\n582.99874 11.99905 OEMPluginDict /VerticalRotation get exec\r\n"
      "%-OEMPluginInsertEnd\r\n%%EndPageSetup\n";
  std::size_t turned = 0;
  for (std::size_t at = 0; (at = job.find(call, at)) != std::string::npos; at += call.size()) ++turned;
  // The sample asks two collated copies of its three pages, two-sided:
  // Ghostscript, which does not collate, prints the job's own second copy,
  // which starts on a sheet of its own after a blank side.
  EXPECT_EQ(turned, 6u);
  EXPECT_EQ(Render(job, "runner_sample"), 7);
}

}  // namespace
