// vorlui and vorlgfx together: the escapes as they arrive in vorlgfx, the
// job stream read back with the test decoder and rendered by a real PCL XL
// interpreter, and the overlays on the rendered page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "print_fixture.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

std::filesystem::path RenderTool() {
  if (const char* e = std::getenv("VORL_RENDER_PCLXL")) return e;
  return VORL_RENDER_PCLXL_DEFAULT;
}

class VorlgfxPrintTest : public PrintFixture {
 protected:
  VorlgfxPrintTest() : PrintFixture("vorlgfx.dll") {}
  void SetUp() override {
    PrintFixture::SetUp();
    UseFakeReceiver(false);
  }

  static Bytes Spooled(int job) {
    const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job));
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Renders the job's stream with the real interpreter into PNG pages; the
  // interpreter's messages when it fails.
  std::string Render(int job, int dpi, int pages, std::filesystem::path& out) {
    out = machine_.root() / "rendered";
    const auto stream = machine_.root() / "job.prn";
    std::filesystem::copy_file(*vplat::spool_file_of_job(static_cast<DWORD>(job)), stream,
                               std::filesystem::copy_options::overwrite_existing);
    const auto log = machine_.root() / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + stream.string() + "' '" + out.string() + "' " +
                                std::to_string(dpi) + " " + std::to_string(pages) + " > '" + log.string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return rc == 0 ? std::string() : "render-pclxl failed: " + text;
  }
};

TEST_F(VorlgfxPrintTest, TheEscapesArriveInVorlgfxInTheirOrderAndAreAccepted) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}})));
  const int job = PrintPages(2, u"Two pages");
  ASSERT_GT(job, 0) << GetLastError();
  const std::vector<ULONG> expected = {
      0x5020, 0x5002, 0x5028, 0x5009, 0x5005,                                          // STARTDOC
      0x502A, 0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007, 0x5029, 0x5021,  // STARTDOCPOST
      0x5002, 0x5010, 0x5001,                                                          // page 1
      0x5002, 0x5010, 0x5001,                                                          // page 2
      0x5001};                                                                         // ENDDOC
  EXPECT_EQ(Codes(), expected);
  for (const vtap::Call& c : Calls()) EXPECT_GT(c.answer, 0) << std::hex << c.code;
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  EXPECT_TRUE(decoded.ok) << decoded.error;
}

}  // namespace
}  // namespace vorlui_test
