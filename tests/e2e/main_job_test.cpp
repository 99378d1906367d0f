// The README's main job: the sample document with its overlays printed
// through the PCL driver package (vorlui and vorlgfx), the stream read back
// with the test decoder and rendered by a real PCL XL interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runner.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "xl_decoder.h"

namespace {

namespace fs = std::filesystem;

fs::path RenderTool() {
  if (const char* e = std::getenv("VORL_RENDER_PCLXL")) return e;
  return VORL_RENDER_PCLXL_DEFAULT;
}

// The settings of the overlays file, one name=value a line.
std::vector<std::string> OverlaySettings() {
  std::vector<std::string> out;
  std::ifstream in(VORL_SAMPLE_OVERLAYS);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

class MainJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorl_main_job_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    vplat::close_machine();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(MainJobTest, TheSampleWithItsOverlaysPrintsThroughVorluiAndVorlgfx) {
  runner::Options options;
  options.package = VORL_PCL_PACKAGE;
  options.machine = dir_ / "machine";
  options.output = dir_ / "sample.prn";
  options.document = VORL_SAMPLE_DOCUMENT;
  options.settings = OverlaySettings();
  ASSERT_FALSE(options.settings.empty());
  std::ostringstream out, err;
  ASSERT_EQ(runner::run(options, out, err), 0) << err.str();

  std::ifstream in(options.output, std::ios::binary);
  const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;

  if (!fs::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const fs::path pages = dir_ / "pages", log = dir_ / "render.log";
  const std::string command = "'" + RenderTool().string() + "' '" + options.output.string() + "' '" +
                              pages.string() + "' 50 3 > '" + log.string() + "' 2>&1";
  std::ifstream log_in;
  const int rc = std::system(command.c_str());
  log_in.open(log);
  EXPECT_EQ(rc, 0) << std::string(std::istreambuf_iterator<char>(log_in), std::istreambuf_iterator<char>());
  // The stamp's red frame is on every page.
  for (int n = 1; n <= 3; ++n) {
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(pages / ("page-" + std::to_string(n) + ".png"), page)) << n;
    int red = 0;
    for (std::size_t i = 0; i + 3 < page.bits.size(); i += 4)
      if (page.bits[i + 2] > 200 && page.bits[i + 1] < 60 && page.bits[i] < 60) ++red;
    EXPECT_GT(red, 200) << "page " << n;
  }
}

}  // namespace
