// The main job: the sample document printed by the print runner through the
// driver package, its stream read back page by page and rendered by a real
// PCL XL interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "byte_compare.h"
#include "render_tool.h"
#include "runner.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace {

namespace fs = std::filesystem;
using vtest::Bytes;
using vtest::xl::Operation;
using vtest::xl::XLAttribute;

// The sample's three pages in two collated copies, the second replayed by
// the driver from its page store, on both sides of two sheets a copy: the
// back of each copy's second sheet is left blank, so that the next copy
// starts on a sheet of its own.
constexpr int kPages = 8;
constexpr int kSidesPerCopy = 4;
constexpr int kBlankBack = 3;  // the fourth side of each copy

using vtest::RenderTool;

class MainJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlgfx_main_job_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    options_.package = VORLGFX_TEST_PACKAGE;
    options_.machine = dir_ / "machine";
    options_.output = dir_ / "sample.prn";
    options_.document = VORL_SAMPLE_DOCUMENT;
  }
  void TearDown() override {
    vplat::close_machine();
    fs::remove_all(dir_);
  }

  // Prints the sample document; the job stream's bytes.
  Bytes Print() {
    std::ostringstream out, err;
    const int rc = runner::run(options_, out, err);
    EXPECT_EQ(rc, 0) << out.str() << err.str();
    std::ifstream in(options_.output, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  // Renders the printed job's pages at 50 dots per inch into `out`; the
  // interpreter's exit code (not 0 for another number of pages), with its
  // messages in *text.
  int Render(const fs::path& out, std::string* text) {
    const fs::path log = dir_ / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + options_.output.string() + "' '" +
                                out.string() + "' 50 " + std::to_string(kPages) + " > '" + log.string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(log);
    *text = vtest::ReadAllText(in);
    return rc;
  }

  fs::path dir_;
  runner::Options options_;
};

// The operators from each BeginPage to its EndPage.
std::vector<std::vector<Operation>> Pages(const std::vector<Operation>& ops) {
  std::vector<std::vector<Operation>> pages;
  bool inside = false;
  for (const Operation& op : ops) {
    const std::string name = op.name();
    if (name == "BeginPage") {
      pages.emplace_back();
      inside = true;
    }
    if (inside) pages.back().push_back(op);
    if (name == "EndPage") inside = false;
  }
  return pages;
}

// What each page of the sample document must show: an operator, with an
// attribute (and its value) when the operator alone says too little.
struct PageFeature {
  std::size_t page;
  const char* op;
  int attribute;      // -1: any
  std::int64_t value; // -1: any
  const char* what;
};

constexpr int kAny = -1;
constexpr int A(XLAttribute a) { return static_cast<int>(a); }

constexpr PageFeature kFeatures[] = {
    {1, "Rectangle", kAny, kAny, "the hatched rectangle"},
    {1, "BeginRastPattern", kAny, kAny, "the cross hatch's pattern"},
    {1, "SetBrushSource", A(XLAttribute::PatternSelectID), kAny, "the hatch as the brush"},
    {1, "BezierRelPath", kAny, kAny, "the ellipse and the rounded corners"},
    {1, "SetLineDash", A(XLAttribute::LineDashStyle), kAny, "the dashed pen"},
    {1, "SetLineJoin", A(XLAttribute::LineJoinStyle), 0, "the polyline's mitred joins"},
    {1, "SetLineCap", A(XLAttribute::LineCapStyle), 0, "the polyline's flat caps"},
    {1, "SetFillMode", A(XLAttribute::FillMode), 0, "the star filled by winding"},
    {2, "BezierRelPath", kAny, kAny, "the closed curved path"},
    {2, "SetClipReplace", A(XLAttribute::ClipRegion), 0, "the ellipse clip, inside"},
    {2, "BeginRastPattern", kAny, kAny, "the turned rectangle's diagonal cross hatch"},
    {3, "Rectangle", kAny, kAny, "the heading bar"},
    {3, "SetLineDash", A(XLAttribute::LineDashStyle), kAny, "the dotted rule"},
};

bool Shows(const std::vector<Operation>& page, const PageFeature& f) {
  return std::any_of(page.begin(), page.end(), [&](const Operation& op) {
    if (op.name() != f.op) return false;
    if (f.attribute == kAny) return true;
    const auto* v = op.get(static_cast<XLAttribute>(f.attribute));
    return v != nullptr && (f.value == kAny || v->i() == f.value);
  });
}

TEST_F(MainJobTest, TheSampleDocumentComesOutPageByPage) {
  const Bytes stream = Print();
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto& job = decoded.job;

  // The two collated copies are the driver's to make, by replaying the
  // stored pages (the printer is asked for one); long-edge duplex is the
  // printer's, from the job's PJL.
  std::vector<std::string> header;
  for (const auto& line : job.header) header.push_back(line.text);
  for (const char* line : {"@PJL SET QTY=1", "@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE"}) {
    EXPECT_NE(std::find(header.begin(), header.end(), line), header.end()) << line;
  }
  EXPECT_EQ(header.back(), "@PJL ENTER LANGUAGE=PCLXL");
  ASSERT_FALSE(job.trailer.empty());
  EXPECT_EQ(job.trailer.back().text, "@PJL EOJ");

  const auto pages = Pages(job.ops);
  ASSERT_EQ(pages.size(), std::size_t{kPages});
  for (std::size_t copy = 0; copy < 2; ++copy) {
    for (const PageFeature& f : kFeatures) {
      EXPECT_TRUE(Shows(pages[copy * kSidesPerCopy + f.page - 1], f))
          << "copy " << copy + 1 << ", page " << f.page << ": " << f.what << " (" << f.op << ")";
    }
    // The blank back: a page with nothing drawn on it.
    for (const Operation& op : pages[copy * kSidesPerCopy + kBlankBack])
      EXPECT_TRUE(op.name().rfind("BeginPage", 0) == 0 || op.name().rfind("EndPage", 0) == 0 ||
                  op.name().rfind("SetPage", 0) == 0 || op.name() == "Comment")
          << "copy " << copy + 1 << ", blank back: " << op.name();
  }
}

TEST_F(MainJobTest, ARealInterpreterRendersItsTwoCopiesOfThreePages) {
  const fs::path tool = RenderTool();
  if (!fs::exists(tool)) GTEST_SKIP() << "render-pclxl not found at " << tool;
  Print();
  std::string text;
  EXPECT_EQ(Render(dir_ / "rendered", &text), 0) << text;
}

// As the README's command prints it, with the overlay settings beside the
// sample: the stamp's frame, in its lightened red, is on every rendered page of the document,
// the replayed copy's too, and on neither blank back.
TEST_F(MainJobTest, WithItsOverlaysTheStampIsOnEveryRenderedPage) {
  const fs::path tool = RenderTool();
  if (!fs::exists(tool)) GTEST_SKIP() << "render-pclxl not found at " << tool;
  std::ifstream settings(VORL_SAMPLE_OVERLAYS);
  for (std::string line; std::getline(settings, line);)
    if (!line.empty() && line[0] != '#') options_.settings.push_back(line);
  ASSERT_FALSE(options_.settings.empty());
  const auto decoded = vtest::xl::DecodeJob(Print());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::string text;
  ASSERT_EQ(Render(dir_ / "rendered", &text), 0) << text;
  for (int n = 1; n <= kPages; ++n) {
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(dir_ / "rendered" / ("page-" + std::to_string(n) + ".png"), page)) << n;
    int red = 0;
    for (std::size_t i = 0; i + 3 < page.bits.size(); i += 4)
      if (page.bits[i + 2] > 200 && std::abs(page.bits[i + 1] - 128) < 30 && std::abs(page.bits[i] - 128) < 30) ++red;
    if ((n - 1) % kSidesPerCopy == kBlankBack) EXPECT_EQ(red, 0) << "page " << n;
    else EXPECT_GT(red, 200) << "page " << n;
  }
}

}  // namespace
