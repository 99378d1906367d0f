// Layouts printed by the print runner through the driver package: N-up in
// each walk order, a booklet, a poster with cut lines, copies collated,
// uncollated and reversed, two-sided copies with blank backs, and a document
// of colour and monochrome pages in the automatic colour mode. Each job is
// read back with the test decoder: its device pages in order, on each the
// logical pages it carries (each page of the document draws a bar 10 mm
// long for each of its numbers, so the bar tells the page) and the page
// transform each one is drawn with, against values worked out by hand from
// the A4 page records at 600 dpi (the printable area 2016 x 2886 tenths of
// a millimetre, 42 from each edge); then it is rendered by a real
// interpreter, which must find the same number of pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "byte_compare.h"
#include "render_tool.h"
#include "package.h"
#include "runner.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "job_pages.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace {

namespace fs = std::filesystem;
using vtest::Bytes;

constexpr double k = 600.0 / 254.0;  // device pixels of a tenth of a millimetre

// A length in tenths of a millimetre as the whole device pixels of a page
// origin (cut toward zero, as the writer does).
int Px(double tenths) { return static_cast<int>(tenths * k); }

// A document of `pages` pages, page n a bar of n times 10 mm in its colour.
std::string Document(int pages, const std::vector<std::string>& colours) {
  std::ostringstream s;
  s << R"({"title": "Layouts", "pages": [)";
  for (int n = 1; n <= pages; ++n) {
    const std::string colour = n <= static_cast<int>(colours.size()) ? colours[n - 1] : "#000000";
    s << (n > 1 ? ", " : "") << R"({"items": [{"type": "rect", "x": 5, "y": 5, "w": )" << 10 * n
      << R"(, "h": 10, "pen": {"style": "null"}, "fill": {"color": ")" << colour << R"("}}]})";
  }
  s << "]}";
  return s.str();
}

struct Layout {
  std::string name;
  std::vector<std::string> settings;
  int pages;
  std::vector<std::string> sides;
  std::vector<std::string> colour_pages = {};  // fills of the pages, black when missing
  std::vector<std::string> colours = {};       // the KVPC comment of each device page; unchecked when empty
  std::string copies_line = "";                // the PJL copy count; unchecked when empty
  int marks = 0;                               // lines drawn on each device page
  // Driver settings the application writes into its DEVMODE itself, as the
  // printer model's lists do not offer them to a user.
  std::vector<std::string> written = {};
};

// Where the four cells of a portrait 4-up side lie: the page halved, its
// origin at the cell's top-left corner.
const std::string kCell[4] = {"@99,99", "@2480,99", "@99,3507", "@2480,3507"};  // TL, TR, BL, BR

std::string FourUp(const int (&cells)[4]) {
  std::string s;
  for (int slot = 0; slot < 4; ++slot) {
    s += (slot ? " | " : "") + std::to_string(slot + 1) + kCell[cells[slot]] + " r0 s0.5000";
  }
  return s;
}

// Two pages a portrait side: each turned a quarter to the left into a half
// of the sheet, scaled 2016 / 2886, its origin at the bottom of its half.
std::string TwoUp(bool first_below) {
  const double e = 2016.0 / 2886.0;
  const int upper = Px(1485), lower = Px(2928);
  return vtest::At(1, Px(42), first_below ? lower : upper, 90, e) + " | " + vtest::At(2, Px(42), first_below ? upper : lower, 90, e);
}

// A booklet page in its half of an A4 sheet: slot 0 the lower half, slot 1
// the upper, the page turned a quarter to the left and scaled 2016 / 2886
// into a half 1443 long. Here the pages of slot 0 are the booklet's even
// pages, whose alignment is mirrored across the fold: they lie the rest of
// their half, 1443 - 2016 e, toward it.
std::string Half(int page, int slot) {
  const double e = 2016.0 / 2886.0;
  const double rest = 1443.0 - 2016.0 * e;
  return vtest::At(page, Px(42), slot == 0 ? Px(2928 - rest) : Px(1485), 90, e);
}

std::string OneUp(int page) { return vtest::At(page, Px(42), Px(42), 0, 1.0); }

std::vector<Layout> Layouts() {
  std::vector<Layout> rows;
  // 2-up: orders 1, 3 and 4 start in the lower half, the others in the upper.
  // The model offers two pages a side the orders across (1, 2) alone.
  for (int order = 0; order <= 6; ++order) {
    const std::string o = "nup_order=" + std::to_string(order);
    const bool offered = order == 1 || order == 2;
    Layout row{"2-up order " + std::to_string(order), {"pages_per_sheet=2"}, 2,
               {TwoUp(order == 1 || order == 3 || order == 4)}};
    (offered ? row.settings : row.written).push_back(o);
    rows.push_back(std::move(row));
  }
  // Without an order of its own a job takes the printer's: read the right
  // way up, page 1 comes first, left of page 2 on a portrait side (the
  // lower half, turned) and above it on a landscape one.
  rows.push_back({"2-up in the default order", {"pages_per_sheet=2"}, 2, {TwoUp(true)}});
  rows.push_back({"2-up landscape in the default order",
                  {"pages_per_sheet=2", "orientation=landscape"},
                  2,
                  {vtest::At(1, 99, 99, 0, 2016.0 / 2886.0) + " | " + vtest::At(2, 99, 3507, 0, 2016.0 / 2886.0)}});
  // 4-up: orders 0 to 3 fill rows from the top left, 4 columns from the top
  // left, 5 rows from the top right, 6 columns from the top right.
  constexpr int kTopLeftRows[4] = {0, 1, 2, 3}, kTopLeftColumns[4] = {0, 2, 1, 3};
  constexpr int kTopRightRows[4] = {1, 0, 3, 2}, kTopRightColumns[4] = {1, 3, 0, 2};
  for (int order = 0; order <= 6; ++order) {
    const int(&cells)[4] = order <= 3   ? kTopLeftRows
                           : order == 4 ? kTopLeftColumns
                           : order == 5 ? kTopRightRows
                                        : kTopRightColumns;
    // The model offers four pages a side the orders in rows or columns
    // (3 to 6) alone.
    Layout row{"4-up order " + std::to_string(order), {"pages_per_sheet=4"}, 4, {FourUp(cells)}};
    (order >= 3 ? row.settings : row.written).push_back("nup_order=" + std::to_string(order));
    rows.push_back(std::move(row));
  }
  // A booklet of five pages on A4 sheets: sides (-, 1), (2, -), (-, 3),
  // (4, 5) from the outer sheet in; of two pages on a side the higher comes
  // first.
  rows.push_back({"booklet",
                  {"page_layout=2"},
                  5,
                  {Half(1, 1), Half(2, 0), Half(3, 1), Half(5, 1) + " | " + Half(4, 0)}});
  // Sub-booklets of one sheet: the first four pages are a booklet as soon
  // as they are printed, the last two a second one of two half-empty sides.
  // The sample printer has no folding unit to offer them with.
  rows.push_back({"booklet of one-sheet sets",
                  {"page_layout=2", "fold_sheets=1"},
                  6,
                  {Half(4, 0) + " | " + Half(1, 1), Half(3, 1) + " | " + Half(2, 0), Half(5, 1), Half(6, 0)},
                  {},
                  {},
                  "",
                  0,
                  {"booklet_mode=2"}});
  // A 2 x 2 poster: the page doubled over four sheets, each tile shifted by
  // one printable width (2016) or height (2886); twelve cut marks on each.
  rows.push_back({"poster with cut lines",
                  {"page_layout=1", "poster_tiles=514", "poster_cut_lines=1"},
                  1,
                  {vtest::At(1, Px(42), Px(42), 0, 2.0), vtest::At(1, Px(42 - 2016), Px(42), 0, 2.0),
                   vtest::At(1, Px(42), Px(42 - 2886), 0, 2.0), vtest::At(1, Px(42 - 2016), Px(42 - 2886), 0, 2.0)},
                  {},
                  {},
                  "",
                  12});
  rows.push_back({"collated copies",
                  {"copies=2", "collate=true"},
                  3,
                  {OneUp(1), OneUp(2), OneUp(3), OneUp(1), OneUp(2), OneUp(3)},
                  {},
                  {},
                  "@PJL SET QTY=1"});
  rows.push_back({"uncollated copies", {"copies=2", "collate=false"}, 3, {OneUp(1), OneUp(2), OneUp(3)}, {}, {},
                  "@PJL SET QTY=2"});
  rows.push_back({"reverse copies",
                  {"copies=2", "collate=true", "reverse_order=1"},
                  3,
                  {OneUp(3), OneUp(2), OneUp(1), OneUp(3), OneUp(2), OneUp(1)},
                  {},
                  {},
                  "@PJL SET QTY=1"});
  // Three pages on both sides of two sheets: the second sheet's back is
  // blank, recorded once and replayed with each copy.
  rows.push_back({"two-sided copies with blank backs",
                  {"copies=2", "collate=true", "duplex=long-edge", "output_tray=3"},
                  3,
                  {OneUp(1), OneUp(2), OneUp(3), "", OneUp(1), OneUp(2), OneUp(3), ""}});
  rows.push_back({"automatic colour",
                  {"color_mode=0"},
                  4,
                  {OneUp(1), OneUp(2), OneUp(3), OneUp(4)},
                  {"#000000", "#C00000", "#808080", "#2040FF"},
                  {"KVPC=01", "KVPC=03", "KVPC=01", "KVPC=03"}});
  // The public colour setting asks the driver for its black-and-white mode.
  rows.push_back({"colour pages in black and white",
                  {"color=mono"},
                  2,
                  {OneUp(1), OneUp(2)},
                  {"#C00000", "#2040FF"},
                  {"KVPC=01", "KVPC=01"}});
  return rows;
}

using vtest::RenderTool;

class LayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own for each test, and so a machine of its own.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("vorlgfx_layouts_" + std::to_string(::getpid()) + "_" + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    vplat::close_machine();
    if (!std::getenv("VORL_KEEP_LAYOUTS")) fs::remove_all(dir_);
  }

  // Prints the document with the settings, and with the `written` driver
  // settings in the DEVMODE the application hands over; the job stream.
  Bytes Print(const std::string& name, const std::string& document, const std::vector<std::string>& settings,
              const std::vector<std::string>& written = {}) {
    const fs::path doc = dir_ / (name + ".json");
    std::ofstream(doc) << document;
    runner::Options o;
    o.package = VORLGFX_TEST_PACKAGE;
    o.machine = dir_ / "machine";
    o.output = dir_ / (name + ".prn");
    o.document = doc;
    o.settings = settings;
    if (!written.empty()) {
      o.devmode = dir_ / (name + ".devmode");
      o.settings.clear();
      if (!WriteDevmode(o.machine, settings, written, o.devmode)) return {};
    }
    std::ostringstream out, err;
    EXPECT_EQ(runner::run(o, out, err), 0) << out.str() << err.str();
    std::ifstream in(o.output, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  // The job's DEVMODE with the settings, and the written ones set as given,
  // into `file`.
  static bool WriteDevmode(const fs::path& machine, const std::vector<std::string>& settings,
                           const std::vector<std::string>& written, const fs::path& file) {
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    EXPECT_TRUE(package) << error;
    if (!package || !vplat::open_machine(machine, &error) || !runner::install_package(*package, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    auto by_name = [&](const std::vector<std::string>& list) {
      std::map<std::string, runner::SettingValue> out;
      for (const std::string& s : list)
        if (auto setting = runner::parse_setting(s, error)) out.insert(*setting);
      return out;
    };
    auto dm = runner::job_devmode(*package, by_name(settings), error);
    bool failed = false;
    const bool ok = dm && runner::set_driver_settings(*package, by_name(written), *dm, error, failed);
    vplat::close_machine();
    EXPECT_TRUE(ok) << error;
    if (!ok) return false;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(dm->data()),
                                                static_cast<std::streamsize>(dm->size()));
    return true;
  }

  fs::path dir_;
};

TEST_F(LayoutsTest, EachLayoutPlacesItsPagesWhereTheGeometrySays) {
  const bool render = fs::exists(RenderTool());
  for (const Layout& l : Layouts()) {
    SCOPED_TRACE(l.name);
    std::string file = l.name;
    for (char& c : file)
      if (c == ' ') c = '_';
    std::vector<std::string> settings = {"paper=A4", "resolution=600"};
    settings.insert(settings.end(), l.settings.begin(), l.settings.end());
    const Bytes stream = Print(file, Document(l.pages, l.colour_pages), settings, l.written);
    const auto decoded = vtest::xl::DecodeJob(stream);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const vtest::JobPages d = vtest::ReadJobPages(decoded.job, 100 * k);
    EXPECT_EQ(d.sides, l.sides);
    if (!l.colours.empty()) {
      EXPECT_EQ(d.colours, l.colours);
    }
    if (!l.copies_line.empty()) {
      EXPECT_NE(std::find(d.header.begin(), d.header.end(), l.copies_line), d.header.end()) << l.copies_line;
    }
    for (std::size_t i = 0; i < d.lines.size(); ++i) EXPECT_EQ(d.lines[i], l.marks) << "device page " << i + 1;
    if (!render) continue;
    const fs::path out = dir_ / file;
    const std::string command = "'" + RenderTool().string() + "' '" + (dir_ / (file + ".prn")).string() + "' '" +
                                out.string() + "' 40 " + std::to_string(l.sides.size()) + " > '" +
                                (dir_ / (file + ".log")).string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the interpreter refused the job; see " << file << ".log";
  }
  if (!render) GTEST_SKIP() << "render-pclxl not found at " << RenderTool() << " (the streams were checked)";
}

// In the automatic colour mode text and pictures count like fills: black
// text and a picture of black and white pixels leave a side mono, coloured
// text and colour pictures (direct or through a palette) make it colour.
TEST_F(LayoutsTest, AutomaticColourSeesTextAndPictures) {
  fs::copy_file(fs::path(VORL_DOCUMENTS) / "ramp.png", dir_ / "ramp.png");
  const std::string text = R"({"type": "text", "x": 20, "y": 20, "text": "Colour?", "color": ")";
  const std::string picture = R"({"type": "image", "file": "ramp.png", "x": 20, "y": 40, "depth": )";
  const std::string document = R"({"title": "Automatic colour", "pages": [)"
                               R"({"items": [)" + text + R"(#000000"}]}, )"
                               R"({"items": [)" + text + R"(#C00000"}]}, )"
                               R"({"items": [)" + picture + R"(1}]}, )"
                               R"({"items": [)" + picture + R"(24}]}, )"
                               R"({"items": [)" + picture + R"(8}]}]})";
  const Bytes stream = Print("automatic_colour_text_pictures", document, {"paper=A4", "resolution=600", "color_mode=0"});
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const vtest::JobPages d = vtest::ReadJobPages(decoded.job, 100 * k);
  EXPECT_EQ(d.colours, (std::vector<std::string>{"KVPC=01", "KVPC=03", "KVPC=01", "KVPC=03", "KVPC=03"}));
}

// A page whose drawing runs past its left edge (a red square from x = -30 mm)
// printed 2-up and 4-up: what leaves the page is cut at its edge and never
// lands in the neighbouring cell. The rendered sheet (A4 at 40 dpi) is
// counted for red in each cell: the page's own cell shows the half inside
// the page, its neighbour none.
TEST_F(LayoutsTest, ADrawingThatLeavesItsPageStaysInItsCell) {
  if (!fs::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  const std::string square = R"({"type": "rect", "x": -30, "y": 40, "w": 60, "h": 60, "pen": {"style": "null"},)"
                             R"( "fill": {"color": "#FF0000"}})";
  const std::string bar = R"({"type": "rect", "x": 5, "y": 5, "w": 10, "h": 10})";
  struct Cell {
    double left, top, right, bottom;  // fractions of the sheet
  };
  // The order none, which the model does not offer these pages a side, is
  // the application's own.
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    int pages;
    int leaving;  // the page with the square
    Cell own, neighbour;
    std::vector<std::string> written = {"nup_order=0"};
  } cases[] = {
      // The first page in the upper half, turned a quarter to the left: left of it lies the lower half.
      // (A row is left between the cells: the page's edge falls within it.)
      {"2-up", {"pages_per_sheet=2"}, 2, 1, {0, 0, 1, 0.5}, {0, 0.505, 1, 1}},
      // The second page top right, the first left of it.
      {"4-up", {"pages_per_sheet=4"}, 4, 2, {0.5, 0, 1, 0.5}, {0, 0, 0.495, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string document = R"({"title": "Leaving its page", "pages": [)";
    for (int n = 1; n <= c.pages; ++n)
      document += std::string(n > 1 ? ", " : "") + R"({"items": [)" + (n == c.leaving ? square : bar) + "]}";
    document += "]}";
    std::vector<std::string> settings = {"paper=A4", "resolution=600"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    const std::string file = std::string("leaving_") + c.name;
    const Bytes stream = Print(file, document, settings, c.written);
    ASSERT_FALSE(stream.empty());
    const fs::path out = dir_ / file;
    const std::string command = "'" + RenderTool().string() + "' '" + (dir_ / (file + ".prn")).string() + "' '" +
                                out.string() + "' 40 1 > '" + (dir_ / (file + ".log")).string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the interpreter refused the job; see " << file << ".log";
    vplat::DibPicture sheet;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", sheet));
    auto red_in = [&](const Cell& cell) {
      int red = 0;
      for (int y = static_cast<int>(cell.top * sheet.height()); y < static_cast<int>(cell.bottom * sheet.height()); ++y)
        for (int x = static_cast<int>(cell.left * sheet.width()); x < static_cast<int>(cell.right * sheet.width()); ++x) {
          const std::uint8_t* p = &sheet.bits[(static_cast<std::size_t>(y) * sheet.width() + x) * 4];
          if (p[2] > 200 && p[1] < 60 && p[0] < 60) ++red;
        }
      return red;
    };
    EXPECT_GT(red_in(c.own), 50) << "the half of the square inside its page";
    EXPECT_EQ(red_in(c.neighbour), 0) << "nothing of it in the neighbouring cell";
  }
}

}  // namespace
