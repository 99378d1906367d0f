// vorlgfx driven by the engine stand-in: the driver package installed into a
// machine, documents printed on a printer DC, the spooled job stream read
// back with the test decoder and rendered by a real PCL XL interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "byte_compare.h"
#include "package.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "xl_decoder.h"

namespace {

using vtest::Bytes;

// Where render-pclxl lies: VORL_RENDER_PCLXL of the environment, else the
// build's default (the shared tools beside the checkout).
std::filesystem::path RenderTool() {
  if (const char* e = std::getenv("VORL_RENDER_PCLXL")) return e;
  return VORL_RENDER_PCLXL_DEFAULT;
}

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
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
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

TEST_F(GfxJobTest, AFailedWriteEndsTheJobWithItsTrailer) {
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
  const Bytes stream = Spooled(job);
  const Bytes tail = vtest::hex("1B 25 2D 31 32 33 34 35 58 40 50 4A 4C 20 45 4F 4A 0A");
  ASSERT_GE(stream.size(), tail.size());
  EXPECT_BYTES_EQ(tail, Bytes(stream.end() - static_cast<long>(tail.size()), stream.end()));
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

}  // namespace
