// A job's settings as the runner takes them from a user: driver settings
// checked against the printer model's values before anything prints, the
// copies the driver makes asked of the printer once, the machine's facts
// given on the command line, and a font the machine does not have named.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "runner_fixture.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "xl_decoder.h"

namespace {

using runner_test::file_bytes;
using runner_test::spool_files;
namespace fs = std::filesystem;

class RunnerSettingsTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
  }
};

// A value the printer model does not take for a driver setting is refused
// before the job prints, as a public setting's is: exit 2, the setting and
// the values it takes named, no output, no spool job.
TEST_F(RunnerSettingsTest, ADriverSettingsValueThePrinterModelDoesNotTakeIsRefused) {
  struct Case {
    const char* setting;
    const char* message;
  };
  const Case cases[] = {
      // The model's lists, with the names the sheets show.
      {"pages_per_sheet=3", "pages_per_sheet: must be one of 1, 2, 4, 8, 16, 32"},
      {"pages_per_sheet=64", "pages_per_sheet: must be one of 1, 2, 4, 8, 16, 32"},
      // A byte setting given more than a byte holds.
      {"pages_per_sheet=258", "pages_per_sheet: must be one of 1, 2, 4, 8, 16, 32"},
      {"color_mode=7", "color_mode: must be one of 0 (Auto Color), 1 (Grayscale), 2 (Color)"},
      {"page_layout=9", "page_layout: must be one of 0 (Normal), 1 (Poster), 2 (Booklet)"},
      {"nup_order=7",
       "nup_order: must be one of 0 (None), 1 (Left to Right), 2 (Right to Left), 3 (Right, then Down), "
       "4 (Down, then Right), 5 (Left, then Down), 6 (Down, then Left)"},
      {"watermark_frame=9", "watermark_frame: must be one of 0 (None), 1 (Box), 2 (Circle)"},
      {"poster_tiles=5", "poster_tiles: must be one of 257 (Off), 514 (2 x 2), 771 (3 x 3), 1028 (4 x 4)"},
      {"booklet_mode=5", "booklet_mode: must be one of 0 (Whole Booklet), 1 (In Sets), 2 (By Folds)"},
      {"fold_sheets=0", "fold_sheets: must be a number from 1 to 20"},
      {"output_tray=999",
       "output_tray: must be one of 1 (Face Down Tray), 2 (Face Up Tray), 3 (Finisher Tray), 4 (Mailbox)"},
      {"job_mode=7",
       "job_mode: must be one of 0 (Normal), 1 (Secure Print), 2 (Sample Print), 3 (Box Print), 4 (Delayed Print)"},
      {"watermark_repeat=2", "watermark_repeat: must be one of 1 (On), 0 (Off)"},
      {"annotation_place_user=1",
       "annotation_place_user: must be one of 257 (Top Left), 513 (Top Centre), 769 (Top Right), 259 (Bottom Left), "
       "515 (Bottom Centre), 771 (Bottom Right)"},
      {"annotation_color=-1",
       "annotation_color: must be one of 0 (Black), 8421504 (Grey), 255 (Red), 32768 (Green), 16711680 (Blue)"},
      {"annotation_color=16777215",
       "annotation_color: must be one of 0 (Black), 8421504 (Grey), 255 (Red), 32768 (Green), 16711680 (Blue)"},
      // The ranges the sheets' own boxes keep, whether or not the model
      // offers sizes in them.
      {"watermark_angle=5000", "watermark_angle: must be a number from -900 to 900 (tenths)"},
      {"watermark_size=601",
       "watermark_size: must be a number from 7 to 600, or from -600 to -7 for the character height"},
      {"annotation_size=25",
       "annotation_size: must be a number from 5 to 24, or from -24 to -5 for the character height"},
      // Single-bit settings.
      {"reverse_order=2", "reverse_order: must be 0 or 1"},
      {"job_headers_from_ui=3", "job_headers_from_ui: must be 0 or 1"},
      // A colour, and the model's placement codes and weights.
      {"watermark_color=16777216", "watermark_color: must be a colour 0x00BBGGRR, a number from 0 to 16777215"},
      {"watermark_position=260",
       "watermark_position: must be one of 257 (Top Left), 513 (Top Centre), 769 (Top Right), 258 (Centre Left), "
       "514 (Centre), 770 (Centre Right), 259 (Bottom Left), 515 (Bottom Centre), 771 (Bottom Right), 0 (Tiled)"},
      {"watermark_weight=1001", "watermark_weight: must be a number from 0 to 1000 (400 normal, 700 bold)"},
      {"watermark_size=5000000000", "watermark_size: the value 5000000000 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    options_.settings = {c.setting};
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: setting " + std::string(c.message) + "\n", err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Vorl C3550").empty());
  }
  vplat::close_machine();
  EXPECT_TRUE(spool_files(options_.machine).empty());
  // The edges of the ranges (the highest box of a box job), a size the
  // model does not offer, a colour of the model's list and a text setting
  // given digits print.
  options_.settings = {"watermark_angle=-900", "watermark_size=-48", "watermark_position=771",
                       "watermark_color=16777215", "watermark_weight=700", "job_mode=3", "box_number=500",
                       "job_name=Edges", "watermark_text=2024",
                       "annotation_color=255", "annotation_size=12"};
  EXPECT_EQ(0, run()) << err_.str();
}

// The PJL job header's copies, and the copies in the stream, whoever builds
// the header: collated copies the driver makes by replaying the pages are
// in the stream (two copies of three pages, duplex, each copy's last back
// blank) and the printer is asked for one; uncollated copies are the
// printer's to make from the three pages.
TEST_F(RunnerSettingsTest, CopiesTheDriverMadeAreNotAskedOfThePrinterAgain) {
  struct Case {
    const char* header_from;
    bool collate;
    const char* quantity;
    std::size_t sides;
  };
  const Case cases[] = {
      {"job_headers_from_ui=0", true, "@PJL SET QTY=1", 8},
      {"job_headers_from_ui=1", true, "@PJL SET QTY=1", 8},
      {"job_headers_from_ui=0", false, "@PJL SET QTY=2", 3},
      {"job_headers_from_ui=1", false, "@PJL SET QTY=2", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header_from) + (c.collate ? ", collated" : ", not collated"));
    options_.settings = {c.header_from, c.collate ? "collate=true" : "collate=false"};
    ASSERT_EQ(0, run()) << err_.str();
    const std::string stream = output();
    const auto decoded = vtest::xl::DecodeJob(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::string> copies;
    for (const auto& line : decoded.job.header)
      if (line.text.rfind("@PJL SET QTY=", 0) == 0 || line.text.rfind("@PJL SET COPIES=", 0) == 0)
        copies.push_back(line.text);
    EXPECT_EQ(copies, std::vector<std::string>{c.quantity});
    const auto sides = std::count_if(decoded.job.ops.begin(), decoded.job.ops.end(),
                                     [](const auto& op) { return op.op() == vorlgfx::XLOperator::BeginPage; });
    EXPECT_EQ(static_cast<std::size_t>(sides), c.sides);
  }
}

// The machine's facts a document needs are given on the command line: the
// text sample's fonts outside the stand-in's own folder and its code page.
// Without them the runner names each font the machine does not have.
TEST_F(RunnerSettingsTest, MachineFactsComeFromTheCommandLine) {
  const std::vector<std::string> folders = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/opentype/urw-base35",
                                            "/usr/share/fonts/opentype/ipafont-gothic"};
  for (const std::string& f : folders)
    if (!fs::is_directory(f)) GTEST_SKIP() << "no fonts at " << f;
  options_.document = VORL_TEXT_DOCUMENT;
  ASSERT_EQ(0, run()) << err_.str();
  for (const char* face : {"Nimbus Roman", "Nimbus Sans", "IPAGothic"})
    EXPECT_NE(std::string::npos, err_.str().find("the machine has no font \"" + std::string(face) + "\"")) << face;
  vplat::close_machine();

  options_.facts = {"HostFontDirectories=" + folders[0] + ";" + folders[1] + ";" + folders[2], "ACP=932"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ(std::string::npos, err_.str().find("warning")) << err_.str();
  EXPECT_EQ(vplat::machine_fact("ACP"), "932");
  EXPECT_EQ(vplat::machine_fact("HostFontDirectories"), folders[0] + ";" + folders[1] + ";" + folders[2]);
  vplat::close_machine();

  struct Case {
    const char* fact;
    const char* message;
  };
  const Case cases[] = {
      {"ACP=437", "fact ACP: must be one of 932, 1252, 65001"},
      {"ACP=", "fact ACP: must be one of 932, 1252, 65001"},
      {"HostFontDirectories=/nonexistent/fonts", "fact HostFontDirectories: /nonexistent/fonts is not a folder"},
      {"ACP", "a machine fact is written NAME=VALUE: 'ACP'"},
      {"=932", "a machine fact is written NAME=VALUE: '=932'"},
      {"A CP=932", "a machine fact is written NAME=VALUE: 'A CP=932'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    options_.facts = {c.fact};
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + std::string(c.message) + "\n", err_.str());
    vplat::close_machine();
  }
}

// A face the machine has no font of prints in another, and the user is told
// so once a face, with where it was asked for first.
TEST_F(RunnerSettingsTest, AFontTheMachineDoesNotHaveIsNamedOnce) {
  options_.package = VORL_RECORDER_PACKAGE;
  std::ofstream(dir_ / "fonts.json") << R"({"pages": [{"items": [
      {"type": "text", "x": 1, "y": 1, "text": "a", "font": {"face": "No Such Face"}},
      {"type": "text", "x": 1, "y": 9, "text": "b", "font": {"face": "DejaVu Sans"}}]},
      {"items": [{"type": "text", "x": 1, "y": 1, "text": "c", "font": {"face": "No Such Face", "bold": true}}]}]})";
  options_.document = dir_ / "fonts.json";
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_TRUE(std::regex_match(err_.str(), std::regex("vorl-print: warning: page 1, item 1: the machine has no font "
                                                      "\"No Such Face\"; the text prints in \"[^\"]+\"\n")))
      << err_.str();
  EXPECT_EQ(0u, out_.str().find("vorl-print: printed 2 pages"));
}

}  // namespace
