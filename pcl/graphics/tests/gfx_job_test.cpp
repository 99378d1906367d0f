// vorlgfx driven by the engine stand-in: the driver package installed into a
// machine, documents printed on a printer DC, the spooled job stream read
// back with the test decoder and rendered by a real PCL XL interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "byte_compare.h"
#include "package.h"
#include "render_tool.h"
#include "temp_machine.h"
#include "vplat/ddi.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace {

using vtest::Bytes;

using vtest::RenderTool;

class GfxJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(runner::install_package(*package, error)) << error;
    printer_ = vplat::from_utf8(package->printer);
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    vplat::clear_all_failures();
  }

  // A DC whose application DEVMODE asks for A4.
  HDC MakeDc() {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = DMPAPER_A4;
    dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr, &dm);
    return dc_;
  }

  // Prints `pages` empty pages; the spool job's id.
  int PrintEmptyPages(int pages, const char16_t* title = u"Empty pages") {
    if (!MakeDc()) return -1;
    DOCINFOW di{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &di);
    if (job <= 0) return -1;
    for (int i = 0; i < pages; ++i) {
      if (StartPage(dc_) <= 0 || EndPage(dc_) <= 0) return -1;
    }
    return EndDoc(dc_) > 0 ? job : -1;
  }

  static Bytes Spooled(int job) {
    const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job));
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  vplat::testing::TempMachine machine_;
  std::u16string printer_;
  HDC dc_ = nullptr;
};

TEST_F(GfxJobTest, APageWithoutDrawingIsAWholeJob) {
  const int job = PrintEmptyPages(1);
  ASSERT_GT(job, 0) << GetLastError();
  const Bytes stream = Spooled(job);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto& j = decoded.job;
  EXPECT_TRUE(j.header_uel);
  ASSERT_FALSE(j.header.empty());
  EXPECT_EQ(j.header.back().text, "@PJL ENTER LANGUAGE=PCLXL");
  EXPECT_EQ(j.stream_comment, "KVVPL2-0.0.0,WINNT-a.0,VPL2DRV-1.0.16.0");
  EXPECT_EQ(vtest::xl::OperatorNames(j.ops),
            (std::vector<std::string>{"BeginSession", "OpenDataSource", "Comment", "Comment", "BeginPage", "Comment",
                                      "SetPageDefaultCTM", "SetPageOrigin", "SetPageRotation", "SetPageScale",
                                      "Comment", "Comment", "EndPage", "Comment", "Comment", "CloseDataSource",
                                      "EndSession"}));
  const auto comments = vtest::xl::Comments(j.ops);
  ASSERT_EQ(comments.size(), 7u);
  EXPECT_NE(comments[0].find("][Empty pages][FILE:]\""), std::string::npos) << comments[0];
  EXPECT_EQ(comments[1], "KVPC=03");
  EXPECT_EQ(comments[3], "KVSR=00");
  EXPECT_TRUE(j.trailer_uel);
  ASSERT_EQ(j.trailer.size(), 1u);
  EXPECT_EQ(j.trailer[0].text, "@PJL EOJ");
  // The trailer's bytes close the stream exactly.
  const Bytes tail = vtest::hex("1B 25 2D 31 32 33 34 35 58 40 50 4A 4C 20 45 4F 4A 0A");
  ASSERT_GE(stream.size(), tail.size());
  EXPECT_BYTES_EQ(tail, Bytes(stream.end() - static_cast<long>(tail.size()), stream.end()));
}

// A document name that holds the universal exit, line ends and quotes ends
// neither the job nor the job stamp's comment.
TEST_F(GfxJobTest, TheDocumentNameCannotEndTheJobFromTheJobStamp) {
  const int job = PrintEmptyPages(1, u"Q3 \x1B%-12345X@PJL RESET\r\n\"report\"");
  ASSERT_GT(job, 0) << GetLastError();
  const Bytes stream = Spooled(job);
  const std::string bytes(stream.begin(), stream.end());
  const std::string uel = "\x1B%-12345X";
  std::vector<std::size_t> exits;
  for (std::size_t at = bytes.find(uel); at != std::string::npos; at = bytes.find(uel, at + 1)) exits.push_back(at);
  // The job header's and the trailer's, nothing between.
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_EQ(exits[0], 0u);
  EXPECT_EQ(exits[1], bytes.size() - 18);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto comments = vtest::xl::Comments(decoded.job.ops);
  ASSERT_FALSE(comments.empty());
  EXPECT_NE(comments[0].find("][Q3  %-12345X@PJL RESET  'report'][FILE:]\""), std::string::npos) << comments[0];
}

TEST_F(GfxJobTest, ARealInterpreterPrintsTheJob) {
  const std::filesystem::path tool = RenderTool();
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "render-pclxl not found at " << tool;
  const int job = PrintEmptyPages(2);
  ASSERT_GT(job, 0);
  const auto out = machine_.root() / "rendered";
  const auto stream = machine_.root() / "job.prn";
  std::filesystem::copy_file(*vplat::spool_file_of_job(static_cast<DWORD>(job)), stream);
  const std::string command = "'" + tool.string() + "' '" + stream.string() + "' '" + out.string() + "' 50 2 > '" +
                              (machine_.root() / "render.log").string() + "' 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream log(machine_.root() / "render.log");
  const std::string text = vtest::ReadAllText(log);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_TRUE(std::filesystem::exists(out / "page-2.png")) << text;
}

TEST_F(GfxJobTest, ADocumentWithoutPagesSpoolsNothing) {
  const int job = PrintEmptyPages(0);
  ASSERT_GT(job, 0);
  EXPECT_TRUE(Spooled(job).empty());
}

TEST_F(GfxJobTest, AFullSpoolDiskFailsTheJobVisibly) {
  ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", "300"));
  ASSERT_TRUE(MakeDc());
  DOCINFOW di{sizeof(DOCINFOW), u"Too big", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &di), 0);
  ASSERT_GT(StartPage(dc_), 0);
  // The page's bytes do not fit: its end or the document's end fails.
  const int page = EndPage(dc_);
  const int doc = page > 0 ? EndDoc(dc_) : SP_ERROR;
  EXPECT_TRUE(page <= 0 || doc <= 0) << "the job was reported as printed";
}

TEST_F(GfxJobTest, AFailedWriteEndsTheJobWithItsTrailerAndLeavesNoSpoolJob) {
  ASSERT_TRUE(MakeDc());
  DOCINFOW di{sizeof(DOCINFOW), u"Cut", nullptr, nullptr, 0};
  const int job = StartDocW(dc_, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc_), 0);
  ASSERT_GT(EndPage(dc_), 0);
  {
    // The flush of the job's bytes fails; what follows gets through.
    vplat::ScopedFailure f("WritePrinter", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_LE(EndDoc(dc_), 0);  // a failed job is never reported as printed
  }
  // The driver still ends what it wrote with the trailer, sent on its own
  // after the lost flush ...
  const Bytes tail = vtest::hex("1B 25 2D 31 32 33 34 35 58 40 50 4A 4C 20 45 4F 4A 0A");
  const std::vector<DWORD> writes = vplat::write_printer_sizes(static_cast<DWORD>(job));
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), tail.size());
  // ... and the failed document is thrown away: its stream stops inside the
  // job, where no printer is to read it.
  EXPECT_TRUE(vplat::spool_jobs(printer_).empty());
}

TEST_F(GfxJobTest, TheDeviceDescribesTheA4PageAt600Dpi) {
  ASSERT_TRUE(MakeDc());
  EXPECT_EQ(GetDeviceCaps(dc_, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc_, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALWIDTH), 4961);   // 2100 tenths: 600 * 2100 / 254, rounded
  EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALHEIGHT), 7016);  // 2970 tenths
  EXPECT_EQ(GetDeviceCaps(dc_, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(dc_, TEXTCAPS), 0x19F7);
  EXPECT_EQ(GetDeviceCaps(dc_, ASPECTXY), 848);  // 600 * 1414 / 1000
}

// An application's public-only DEVMODE with a user-defined size: one the
// model takes is the page; one outside the model's range (found by fuzzing:
// 6.5 m long, and 1 mm square, whose margins exceed it) leaves the
// printer's own paper (Letter), and the page prints.
TEST_F(GfxJobTest, AnApplicationsUserDefinedSizeIsTheModelsOrNone) {
  struct Case {
    const char* what;
    const char* size;  // dmPaperLength, dmPaperWidth
    int width, height;  // PHYSICALWIDTH and PHYSICALHEIGHT at 600 dpi
  };
  const Case cases[] = {
      {"150 by 250 mm", "C4 09  DC 05", 3543, 5906},
      {"6.5 m long", "FF FF  34 08", 5100, 6600},
      {"1 mm square", "0A 00  0A 00", 5100, 6600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes app = vtest::hex(std::string(R"(
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   # dmDeviceName: empty
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        01 04        # dmSpecVersion
        00 00        # dmDriverVersion
        DC 00        # dmSize 220: the public part alone
        00 00        # dmDriverExtra
        0E 00 00 00  # dmFields: paper size, length and width
        00 00        # dmOrientation
        00 01        # dmPaperSize 256: user-defined
    )") + c.size);
    app.resize(220, 0);  // the rest of the public part: zero
    dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(app.data()));
    ASSERT_NE(dc_, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALWIDTH), c.width);
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALHEIGHT), c.height);
    EXPECT_GT(GetDeviceCaps(dc_, HORZRES), 0);
    EXPECT_LE(GetDeviceCaps(dc_, HORZRES), c.width);
    DOCINFOW di{sizeof(DOCINFOW), u"User size", nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc_), 0);
    Rectangle(dc_, 10, 10, 200, 100);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    const auto decoded = vtest::xl::DecodeJob(Spooled(job));
    EXPECT_TRUE(decoded.ok) << decoded.error;
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

}  // namespace

namespace {

// The exports called directly, as the engine calls them.
class GfxExportsTest : public GfxJobTest {
 protected:
  void SetUp() override {
    GfxJobTest::SetUp();
    module_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlgfx.dll").c_str());
    ASSERT_NE(module_, nullptr);
    enable_ = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
    query_ = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(module_, "DrvQueryDriverInfo"));
    ASSERT_TRUE(enable_ && query_);
  }
  void TearDown() override {
    if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver")))
      disable();
    FreeLibrary(module_);
    GfxJobTest::TearDown();
  }

  HMODULE module_ = nullptr;
  PFN_DrvEnableDriver enable_ = nullptr;
  PFN_DrvQueryDriverInfo query_ = nullptr;
};

TEST_F(GfxExportsTest, TheEngineGetsTheTableOnlyAtItsLevel) {
  struct Case {
    ULONG version;
    ULONG cj;
    BOOL ok;
  };
  for (const Case& k : {Case{0x1FFFF, 16, FALSE}, Case{0x20000, 15, FALSE}, Case{0x20000, 16, TRUE},
                        Case{0x30100, 16, TRUE}}) {
    SCOPED_TRACE(k.version);
    DRVENABLEDATA ded{};
    SetLastError(0);
    EXPECT_EQ(enable_(k.version, k.cj, &ded), k.ok);
    if (!k.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
      EXPECT_EQ(ded.pdrvfn, nullptr);
      continue;
    }
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    ASSERT_EQ(ded.c, 25u);
    const ULONG order[25] = {0, 7, 1, 2, 3, 4, 18, 20, 19, 23, 26, 27, 28, 53, 32, 14, 15, 16, 12, 33, 35, 24, 34, 37, 69};
    const char* names[25] = {"DrvEnablePDEV",    "DrvResetPDEV",        "DrvCompletePDEV",  "DrvDisablePDEV",
                             "DrvEnableSurface", "DrvDisableSurface",   "DrvBitBlt",        "DrvStretchBlt",
                             "DrvCopyBits",      "DrvTextOut",          "DrvQueryFont",     "DrvQueryFontTree",
                             "DrvQueryFontData", "DrvQueryAdvanceWidths", "DrvSendPage",    "DrvStrokePath",
                             "DrvFillPath",      "DrvStrokeAndFillPath", "DrvRealizeBrush", "DrvStartPage",
                             "DrvStartDoc",      "DrvEscape",           "DrvEndDoc",        "DrvGetGlyphMode",
                             "DrvStretchBltROP"};
    for (int i = 0; i < 25; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]);
      EXPECT_EQ(reinterpret_cast<void*>(ded.pdrvfn[i].pfn), reinterpret_cast<void*>(GetProcAddress(module_, names[i])));
    }
  }
}

TEST_F(GfxExportsTest, TheDriverSaysItRunsInUserMode) {
  DWORD value = 0, needed = 0;
  EXPECT_FALSE(query_(DRVQUERY_USERMODE, &value, 3, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_TRUE(query_(DRVQUERY_USERMODE, &value, 4, &needed));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(query_(2, &value, 4, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// DEVMODEs of every length the engine may hand over are read only as far as
// they say they go (the sanitizer build sees any read beyond).
TEST_F(GfxExportsTest, ADevmodeIsNeverReadPastItsEnd) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(enable_(0x20000, sizeof ded, &ded));
  auto enable_pdev = reinterpret_cast<PFN_DrvEnablePDEV>(ded.pdrvfn[0].pfn);
  auto disable_pdev = reinterpret_cast<PFN_DrvDisablePDEV>(ded.pdrvfn[3].pfn);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer_.data(), &printer, nullptr));
  struct Case {
    WORD size;
    WORD extra;
  };
  for (const Case& k : {Case{sizeof(DEVMODEW), 0}, Case{sizeof(DEVMODEW), 100}, Case{156, 0}}) {
    SCOPED_TRACE(std::to_string(k.size) + "+" + std::to_string(k.extra));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(k.size) + k.extra, 0);
    DEVMODEW head{};
    head.dmSpecVersion = DM_SPECVERSION;
    head.dmSize = k.size;
    head.dmDriverExtra = k.extra;
    head.dmFields = DM_PAPERSIZE;
    head.dmPaperSize = DMPAPER_A4;
    std::memcpy(bytes.data(), &head, std::min<std::size_t>(bytes.size(), sizeof head));
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::u16string port = u"FILE:", name = printer_;
    DHPDEV pdev = enable_pdev(reinterpret_cast<DEVMODEW*>(bytes.data()), port.data(), HS_DDI_MAX, patterns,
                              sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                              reinterpret_cast<HDEV>(0x1000), name.data(), printer);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
    disable_pdev(pdev);
  }
  ClosePrinter(printer);
}

// The driver's own DEVMODE is taken whole, without a merge: a user-defined
// size whose margins exceed it, or one longer than the page records hold,
// still describes a printable area within the paper and never a negative
// one.
TEST_F(GfxExportsTest, AUserDefinedSizeInTheDriversDevmodeKeepsItsAreaWithinThePaper) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(enable_(0x20000, sizeof ded, &ded));
  auto enable_pdev = reinterpret_cast<PFN_DrvEnablePDEV>(ded.pdrvfn[0].pfn);
  auto disable_pdev = reinterpret_cast<PFN_DrvDisablePDEV>(ded.pdrvfn[3].pfn);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer_.data(), &printer, nullptr));
  // The printer's own DEVMODE.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<std::uint8_t> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  const DEVMODEW* printer_dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(printer_dm, nullptr);
  ASSERT_GT(printer_dm->dmDriverExtra, 0);
  const auto* first = reinterpret_cast<const std::uint8_t*>(printer_dm);
  const std::vector<std::uint8_t> own(first, first + printer_dm->dmSize + printer_dm->dmDriverExtra);
  struct Case {
    const char* what;
    SHORT width, length;  // tenths
  };
  for (const Case& c : {Case{"1 mm square", 10, 10}, Case{"6.5 m long", 2100, -1}, Case{"negative", -5, -5}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes_given = own;
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes_given.data());
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm->dmFields &= ~DWORD{DM_FORMNAME};
    dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = c.width;
    dm->dmPaperLength = c.length;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::u16string port = u"FILE:", name = printer_;
    DHPDEV pdev = enable_pdev(dm, port.data(), HS_DDI_MAX, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                              sizeof devinfo, &devinfo, reinterpret_cast<HDEV>(0x1000), name.data(), printer);
    if (!pdev) continue;  // refusing the paper is sound too
    EXPECT_LE(static_cast<LONG>(gdi.ulHorzRes), gdi.szlPhysSize.cx);
    EXPECT_LE(static_cast<LONG>(gdi.ulVertRes), gdi.szlPhysSize.cy);
    EXPECT_GE(static_cast<LONG>(gdi.ulHorzRes), 0);
    EXPECT_GE(static_cast<LONG>(gdi.ulVertRes), 0);
    disable_pdev(pdev);
  }
  ClosePrinter(printer);
}

}  // namespace

namespace {

TEST_F(GfxJobTest, AResetBetweenPagesCarriesTheJobOn) {
  ASSERT_TRUE(MakeDc());
  DOCINFOW di{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
  const int job = StartDocW(dc_, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc_), 0);
  ASSERT_GT(EndPage(dc_), 0);
  ASSERT_EQ(ResetDCW(dc_, nullptr), dc_);
  ASSERT_GT(StartPage(dc_), 0);
  ASSERT_GT(EndPage(dc_), 0);
  ASSERT_GT(EndDoc(dc_), 0);
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto names = vtest::xl::OperatorNames(decoded.job.ops);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginSession"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginPage"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EndSession"), 1);
}

// A text conversion failing while a job's opening bytes are written (at the
// first page's end: the PJL job header with the lines of its settings, the
// stream header, the job stamp) fails the document and leaves nothing
// spooled, or the job comes out whole with every line of its header: it is
// never printed without a line it was to carry.
TEST_F(GfxJobTest, AFailedConversionInTheJobsOpeningFailsItOrKeepsEveryHeaderLine) {
  SYSTEMTIME noon{};
  noon.wYear = 2026;
  noon.wMonth = 3;
  noon.wDay = 14;
  noon.wHour = 12;
  const vplat::ScopedClock clock(noon);
  DOCINFOW di{sizeof(DOCINFOW), u"Opening", nullptr, nullptr, 0};
  const auto conversions = [] { return vplat::call_count("WideCharToMultiByte"); };
  // A one-page job from a fresh DC, the conversion `fail` (counted from the
  // DC's creation) failing; the conversions made before and at the first
  // page's end. Its id when it was reported printed, else 0.
  const auto print = [&](long fail, unsigned long* first = nullptr, unsigned long* last = nullptr) {
    if (dc_) DeleteDC(dc_);
    if (!MakeDc()) return 0;
    const unsigned long start = conversions();
    if (fail >= 0) vplat::inject_failure("WideCharToMultiByte", 0, 1, static_cast<int>(fail));
    int job = StartDocW(dc_, &di);
    if (job > 0 && StartPage(dc_) <= 0) job = -job;
    if (first) *first = conversions() - start;
    if (job > 0 && EndPage(dc_) <= 0) job = -job;
    if (last) *last = conversions() - start;
    if (job > 0 && EndDoc(dc_) <= 0) job = 0;
    if (job < 0) AbortDoc(dc_);
    vplat::clear_failure("WideCharToMultiByte");
    return job > 0 ? job : 0;
  };
  const auto header_lines = [](const vtest::xl::Job& j) {
    std::vector<std::string> lines;
    for (const auto& line : j.header) lines.push_back(line.text);
    return lines;
  };

  unsigned long first = 0, last = 0;
  const int clean = print(-1, &first, &last);
  ASSERT_GT(clean, 0);
  const auto reference = vtest::xl::DecodeJob(Spooled(clean));
  ASSERT_TRUE(reference.ok) << reference.error;
  ASSERT_FALSE(reference.job.header.empty());
  ASSERT_LT(first, last);

  // A text is converted with two calls, its size asked first: one of the
  // two failing fails its write, so every other call reaches every text.
  // The sanitizer build, several times slower, takes a spread of them.
#ifdef VORL_SANITIZED_BUILD
  constexpr unsigned long kStep = 10;
#else
  constexpr unsigned long kStep = 2;
#endif
  std::size_t spooled = vplat::spool_jobs(printer_).size();
  for (unsigned long k = first; k < last; k += kStep) {
    SCOPED_TRACE("conversion " + std::to_string(k) + " failing");
    const int job = print(static_cast<long>(k));
    const auto jobs = vplat::spool_jobs(printer_);
    if (job == 0) {
      EXPECT_EQ(jobs.size(), spooled) << "a failed job stays in the spool";
      continue;
    }
    ASSERT_EQ(jobs.size(), spooled + 1);
    spooled = jobs.size();
    const auto decoded = vtest::xl::DecodeJob(Spooled(job));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(header_lines(decoded.job), header_lines(reference.job)) << "printed with another header";
    EXPECT_FALSE(decoded.job.trailer.empty());
  }
}

}  // namespace
