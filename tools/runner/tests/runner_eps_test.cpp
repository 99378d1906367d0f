// An EPS file as its users use it: placed on a page of another document,
// which Ghostscript renders with the page's own drawing kept and the
// picture upright in its place, whatever the package's administrator turns
// the printer's pages by; and the runner's last line counts the document's
// pages the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ps_host.h"
#include "ps_render.h"
#include "runner_fixture.h"

namespace {

namespace fs = std::filesystem;

// A document of `pages` pages, each with a red box in its top left corner
// and its number; asked for collated copies on both sides of the sheets,
// which a picture knows nothing of.
std::string Pages(int pages) {
  std::string json = R"({"title": "Num", "settings": {"paper": "A4", "copies": 2, "collate": true,
                         "duplex": "long-edge"}, "pages": [)";
  for (int i = 1; i <= pages; ++i)
    json += std::string(i > 1 ? "," : "") +
            R"({"items": [{"type": "rect", "x": 10, "y": 10, "w": 60, "h": 30, "fill": {"color": "#FF0000"}},
                          {"type": "text", "x": 10, "y": 45, "text": "TOP )" +
            std::to_string(i) + R"("}]})";
  return json + "]}";
}

bool Red(int r, int g, int b) { return r > 200 && g < 80 && b < 80; }
bool Blue(int r, int g, int b) { return b > 200 && r < 80 && g < 80; }
bool Green(int r, int g, int b) { return g > 100 && r < 80 && b < 80; }

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RunnerEpsTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    // The shipped package: its administrator's configuration turns every
    // page image by 180 degrees for the printer's engine.
    options_.package = VORL_PS_PACKAGE;
    options_.output = dir_ / "picture.eps";
    options_.document = dir_ / "document.json";
  }

  // Prints a document of `pages` pages with `settings` and EPS output;
  // false when the runner refused or failed.
  bool PrintEps(int pages, std::vector<std::string> settings) {
    std::ofstream(options_.document) << Pages(pages);
    settings.push_back("%OutputFormat=EPS");
    options_.settings = std::move(settings);
    const int code = run();
    vplat::close_machine();
    return code == 0;
  }
};

// The EPS file is the PostScript alone, an EPS of the first page with its
// bounding box: no PJL, no Ctrl-D (even where the job's DEVMODE, made by
// another program than the sheet, asks for one), no device set-up, no turn.
// Placed the usual way on a page that draws before and after it, the page
// keeps its drawing and the picture stands upright in its place.
TEST_F(RunnerEpsTest, PlacedOnAPageTheEpsKeepsThePagesDrawingAndStandsUpright) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  options_.devmode = runner_test::host_option_devmode(options_, "%CtrlDAfter", "True", dir_ / "ctrl_d.devmode");
  ASSERT_FALSE(options_.devmode.empty());
  ASSERT_TRUE(PrintEps(4, {})) << err_.str();
  EXPECT_EQ(0u, out_.str().find("vorl-print: printed 1 of the 4 pages of \"Num\" as an EPS file of its first sheet "
                                "on \"Orvo 7400 PS\""))
      << out_.str();
  const std::string eps = output();
  EXPECT_EQ(0u, eps.find("%!PS-Adobe-3.0 EPSF-3.0\n")) << eps.substr(0, 200);
  EXPECT_TRUE(eps.ends_with("%%Pages: 1\n%%EOF\n"));
  EXPECT_TRUE(Has(eps, "\n%%BoundingBox: 12 12 583 830\n"));
  EXPECT_EQ(1, Count(eps, "%%Page: "));
  for (const char* setup : {"\x1B", "@PJL", "setpagedevice", "#copies", "%%BeginFeature:", "/ProcSet findresource",
                            "VerticalRotation", "handleerror"})
    EXPECT_FALSE(Has(eps, setup)) << setup;

  // A page of another document: a blue band, the picture at half its size
  // with its box's corner at (150, 100), placed as the EPS format asks of
  // a document, then a green band.
  const fs::path placed_file = dir_ / "placed" / "picture.eps";
  fs::create_directories(placed_file.parent_path());
  fs::copy_file(options_.output, placed_file);
  const std::string page =
      "%!PS-Adobe-3.0\n"
      "0 0 1 setrgbcolor 36 700 540 40 rectfill\n"
      "/b4_Inc_state save def\n"
      "/dict_count countdictstack def\n"
      "/op_count count 1 sub def\n"
      "userdict begin\n"
      "/showpage {} def\n"
      "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath\n"
      "150 100 translate 0.5 0.5 scale -12 -12 translate\n"
      "%%BeginDocument: picture.eps\n"
      "(" + placed_file.string() + ") run\n"
      "%%EndDocument\n"
      "count op_count sub {pop} repeat\n"
      "countdictstack dict_count sub {end} repeat\n"
      "b4_Inc_state restore\n"
      "0 0.6 0 setrgbcolor 36 36 540 40 rectfill\n"
      "showpage\n";
  // (Ghostscript cuts a page to the box of an EPS file it runs when asked
  // to cut EPS files: this page is rendered as it comes.)
  std::string error;
  const std::string readable = "--permit-file-read=" + placed_file.parent_path().string() + "/";
  const auto rendered =
      vorl_test::render_ps(page, fs::path(VORL_RUNNER_TEST_PICTURES) / "eps" / "placed", 36, &error,
                           "-sPAPERSIZE=a4 " + readable);
  ASSERT_EQ(rendered.size(), 1u) << error;
  const vorl_test::PageInk& p = rendered[0];
  // Points to pixels at 36 dpi, from the page's top.
  auto x = [](double pt) { return static_cast<int>(pt / 2); };
  auto y = [&](double pt) { return p.height - static_cast<int>(pt / 2); };
  const vorl_test::PixelBox blue = vorl_test::box_of(p, Blue);
  const vorl_test::PixelBox green = vorl_test::box_of(p, Green);
  EXPECT_NEAR(blue.left, x(36), 1);
  EXPECT_NEAR(blue.top, y(740), 1);
  EXPECT_NEAR(green.bottom, y(36), 1);
  // The picture's box on the page: (150, 100) to (150 + 571 / 2, 100 + 818 / 2).
  const vorl_test::PixelBox picture = vorl_test::box_of(p, Red);
  ASSERT_FALSE(picture.empty());
  EXPECT_GE(picture.left, x(150));
  EXPECT_LT(picture.right, x(150 + 571 / 4.0));
  EXPECT_GE(picture.top, y(100 + 818 / 2.0));
  EXPECT_LT(picture.bottom, y(100 + 818 / 4.0));
}

// However the pages lie on the paper for the printer (a landscape page
// turned a quarter either way, the pages of a sheet of two turned with their
// grid), the picture stands upright in a box of its own shape, as
// Ghostscript cuts it to its bounding box: the first page's red box at its
// top left. The sheet offers no landscape turned the other way: a DEVMODE
// another program made brings it.
TEST_F(RunnerEpsTest, ThePictureStandsUprightHoweverThePagesLieOnThePaper) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const struct {
    const char* what;
    std::vector<std::string> settings;
    bool wide;
    const char* orientation = nullptr;  // the DEVMODE's, where it brings one
  } cases[] = {
      {"portrait", {}, false},
      {"landscape", {"%Orientation=Landscape"}, true},
      {"rotated_landscape", {}, true, "RotatedLandscape"},
      {"two_a_sheet", {"%PagePerSheet=2"}, true},
      {"landscape_two_a_sheet", {"%Orientation=Landscape", "%PagePerSheet=2"}, false},
  };
  std::vector<std::string> pictures;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options_.devmode = c.orientation ? runner_test::host_option_devmode(options_, "%Orientation", c.orientation,
                                                                        dir_ / "orientation.devmode")
                                     : fs::path();
    ASSERT_TRUE(PrintEps(2, c.settings)) << err_.str();
    pictures.push_back(output());
    EXPECT_TRUE(Has(pictures.back(), c.wide ? "\n%%BoundingBox: 12 12 830 583\n" : "\n%%BoundingBox: 12 12 583 830\n"));
  }
  std::string error;
  const auto pages =
      vorl_test::render_ps(pictures, fs::path(VORL_RUNNER_TEST_PICTURES) / "eps" / "upright", 36, &error, "-dEPSCrop");
  ASSERT_EQ(pages.size(), std::size(cases)) << error;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // The imageable area, 571 by 818 points, at half a pixel a point.
    EXPECT_NEAR(pages[i].width, (cases[i].wide ? 818 : 571) / 2, 1);
    EXPECT_NEAR(pages[i].height, (cases[i].wide ? 571 : 818) / 2, 1);
    const vorl_test::PixelBox red = vorl_test::box_of(pages[i], Red);
    ASSERT_FALSE(red.empty());
    EXPECT_LT(red.left, pages[i].width / 4);
    EXPECT_LT(red.top, pages[i].height / 4);
  }
}

// The last line says how many of the document's pages the EPS file holds:
// the pages of its first sheet, and of a booklet (on a printer whose sheet
// offers the host's) the outer side of its first sheet.
TEST_F(RunnerEpsTest, TheRunnerCountsThePagesOfTheFirstSheet) {
  options_.package = runner_test::host_booklet_package(dir_);
  const struct {
    int pages;
    std::vector<std::string> settings;
    const char* count;
    int cells;  // the pages' cells on the sheet
  } cases[] = {
      {1, {}, "1 page of \"Num\"", 0},
      {8, {"%PagePerSheet=4"}, "4 of the 8 pages of \"Num\"", 4},
      {4, {"%PagePerSheet=Booklet"}, "2 of the 4 pages of \"Num\"", 2},
      {5, {"%PagePerSheet=Booklet"}, "1 of the 5 pages of \"Num\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages " + (c.settings.empty() ? "" : c.settings.front()));
    ASSERT_TRUE(PrintEps(c.pages, c.settings)) << err_.str();
    EXPECT_EQ(0u, out_.str().find(std::string("vorl-print: printed ") + c.count + " as an EPS file of its first sheet"))
        << out_.str();
    const std::string eps = output();
    EXPECT_EQ(1, Count(eps, "%%Page: "));
    EXPECT_EQ(c.cells, Count(eps, "/vph_cell ["));
  }
}

}  // namespace
