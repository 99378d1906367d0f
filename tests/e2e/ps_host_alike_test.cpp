// One document through both drivers as the build's packages install them,
// with the same choice made in each: the PCL XL driver's job rendered by
// GhostPCL, the PostScript driver's (the host with the rendering plug-in,
// whose configuration turns every page image by half) by Ghostscript. The
// PostScript sheet is the PCL XL sheet turned by half, mirrored or in
// negative as asked, its pages scaled alike by an application's dmScale:
// each page's box lies where the turned PCL XL sheet has it, and the sheet
// carries as much ink. The pictures stay under the build's
// alike_pages folder, side by side, to be looked at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "driver_module.h"
#include "package.h"
#include "ppd_table.h"
#include "pclcommon/settings/settings_view.h"
#include "ps_host.h"
#include "pshost/core/features.h"
#include "pshost/core/settings.h"
#include "render_tool.h"
#include "xl_decoder.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace {

namespace fs = std::filesystem;
using vplat::testing::HaveGhostscript;
using vplat::testing::RunCommand;

// The pages' box colours.
constexpr std::array<std::array<int, 3>, 5> kColours = {
    {{200, 0, 0}, {0, 150, 0}, {0, 0, 200}, {200, 0, 200}, {230, 130, 0}}};
// Both drivers print A4: 595 by 842 points.
constexpr double kPaperWidth = 595, kPaperHeight = 842;
// The pictures' resolution: three points a pixel.
constexpr int kDpi = 24;

// How the PostScript sheet stands to the PCL XL one.
enum class Relation { kTurned, kTurnedMirrored, kTurnedNegative };

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {bgra[i + 2], bgra[i + 1], bgra[i]};
  }
};

Picture read(const fs::path& file) {
  vplat::DibPicture d;
  std::string error;
  EXPECT_TRUE(vplat::read_png(file, d, &error)) << file << ": " << error;
  return Picture{d.width(), d.height(), d.bits};
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return vtest::ReadAllText(in);
}

struct Point {
  double x = -1, y = -1;
};

// The middle of a colour's pixels, in points from the paper's top-left
// corner; {-1, -1} when there are none.
Point middle_of(const Picture& p, std::array<int, 3> colour) {
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto c = p.at(x, y);
      if (std::abs(c[0] - colour[0]) < 40 && std::abs(c[1] - colour[1]) < 40 && std::abs(c[2] - colour[2]) < 40) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  const double k = 72.0 / kDpi;
  return n < 3 ? Point{} : Point{k * sx / n, k * sy / n};
}

// The share of the pixels of a sheet's imageable area (12 points in from
// the paper's edges) that are not white (in negative: not black).
double ink(const Picture& p, bool negative) {
  const int margin = 12 * kDpi / 72 + 1;
  double n = 0, all = 0;
  for (int y = margin; y < p.height - margin; ++y)
    for (int x = margin; x < p.width - margin; ++x) {
      const auto c = p.at(x, y);
      const int v = (c[0] + c[1] + c[2]) / 3;
      if (negative ? v > 32 : v < 223) ++n;
      ++all;
    }
  return all > 0 ? n / all : 0;
}

class PsHostAlike : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef VORL_SANITIZED_BUILD
    // What is compared here is the renderings; the host's own tests run its
    // code under the sanitizers.
    GTEST_SKIP() << "renderings are compared in the normal build";
#endif
    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    if (const std::string missing = vtest::RendererMissing(); !missing.empty()) GTEST_SKIP() << missing;
    fs::create_directories(dir_);
  }

  // A document of `pages` pages, each a box of its colour 10 to 60 mm from
  // the imageable area's corner and its number below.
  fs::path document(const std::string& name, int pages, bool landscape, const std::string& extra = "") {
    std::string json = "{\"title\": \"" + name + "\", \"settings\": {\"paper\": \"A4\", \"orientation\": \"" +
                       (landscape ? "landscape" : "portrait") + "\"}, \"pages\": [";
    for (int i = 0; i < pages; ++i) {
      const auto& c = kColours[static_cast<std::size_t>(i) % kColours.size()];
      char colour[16];
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X", c[0], c[1], c[2]);
      json += std::string(i ? "," : "") + "{\"items\": [{\"type\": \"rect\", \"x\": 10, \"y\": 10, \"w\": 50, \"h\": 50, " +
              "\"fill\": {\"color\": \"" + colour + "\"}}, {\"type\": \"text\", \"x\": 10, \"y\": 75, \"text\": \"Page " +
              std::to_string(i + 1) + "\", \"font\": {\"size\": 36}}" + extra + "]}";
    }
    const fs::path file = dir_ / (name + ".json");
    std::ofstream(file) << json << "]}";
    return file;
  }

  fs::path machine(const char* package) const {
    const std::string p = package;
    return dir_ / (p == VORL_PS_PACKAGE    ? "ps-machine"
                   : p == VORL_PCL_PACKAGE ? "pcl-machine"
                                           : fs::path(p).stem().string() + "-machine");
  }

  // Prints a document through a package with these settings, over the
  // DEVMODE of a file when one is named; the job's stream.
  std::string print(const char* package, const fs::path& doc, const std::vector<std::string>& settings,
                    const fs::path& output, const fs::path& devmode = {}) {
    std::string command = std::string(VORL_RUNNER) + " --package " + package + " --machine " +
                          machine(package).string() + " --output " + output.string();
    if (!devmode.empty()) command += " --devmode " + devmode.string();
    for (const std::string& s : settings) command += " --set '" + s + "'";
    std::string said;
    EXPECT_EQ(0, RunCommand(command + " " + doc.string() + " 2>&1", said)) << said;
    return slurp(output);
  }

  // The DEVMODE an application gets from the package's printer (installed
  // by a job first), with the application's dmScale, in a file for the
  // runner. The PCL XL driver takes an application's scale where its own
  // part says that the DEVMODE carries one, as its sheet's scaling row
  // sets it: that flag is set too, through the driver's settings.
  fs::path scaled_devmode(const char* package_file, const fs::path& doc, SHORT scale) {
    return application_devmode(package_file, doc, "-scaled", [&](std::vector<std::uint8_t>& dm,
                                                                 const runner::Package& package) {
      auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
      d->dmScale = scale;
      d->dmFields |= DM_SCALE;
      if (std::string(package_file) == VORL_PCL_PACKAGE) {
        const runner::DriverModule driver(package.ui);
        EXPECT_TRUE(driver.loaded());
        EXPECT_EQ(SettingStatus::Ok, SettingsView::OfBlock(dm.data(), nullptr).SetNumber(vorl::DDMID::ScaleField, 1));
      }
    });
  }

  // The DEVMODE an application gets from the PostScript package's printer
  // with the host's booklet chosen through the host's own settings: the
  // booklet without the frames that the plug-in's sheet turns on for its
  // pages (its rules turn them on with the booklet), so that its pages
  // print as the PCL XL driver's.
  fs::path booklet_devmode(const char* package_file, const fs::path& doc) {
    return application_devmode(package_file, doc, "-booklet", [](std::vector<std::uint8_t>& dm,
                                                                 const runner::Package& package) {
      namespace ph = vplat::pshost;
      const auto features =
          ph::load_feature_set(std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(package.data));
      ASSERT_TRUE(features);
      ph::Settings settings(features, vplat::from_utf8(package.printer));
      settings.merge(dm);
      ASSERT_TRUE(settings.set_option(*features->find("%PagePerSheet"), "Booklet"));
      const std::vector<std::uint8_t> host = settings.devmode();
      std::memcpy(dm.data() + reinterpret_cast<const DEVMODEW*>(dm.data())->dmSize, host.data() + sizeof(DEVMODEW),
                  ph::kHostPartSize);
    });
  }

  // The DEVMODE an application gets from the package's printer (installed
  // by a job first), as `change` changes it, in a file for the runner named
  // after the package's machine and `what`.
  fs::path application_devmode(const char* package_file, const fs::path& doc, const std::string& what,
                               const std::function<void(std::vector<std::uint8_t>&, const runner::Package&)>& change) {
    if (!fs::exists(machine(package_file))) print(package_file, doc, {}, dir_ / "install.prn");
    std::string error;
    const auto package = runner::read_package(package_file, error);
    EXPECT_TRUE(package) << error;
    EXPECT_TRUE(vplat::open_machine(machine(package_file), &error)) << error;
    std::vector<std::uint8_t> dm;
    if (package) {
      std::u16string name = vplat::from_utf8(package->printer);
      PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
      HANDLE printer = nullptr;
      EXPECT_TRUE(OpenPrinterW(name.data(), &printer, &use)) << GetLastError();
      const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
      dm.resize(std::max<std::size_t>(static_cast<std::size_t>(std::max<LONG>(size, 0)), sizeof(DEVMODEW)));
      EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                          nullptr, DM_OUT_BUFFER));
      ClosePrinter(printer);
      change(dm, *package);
    }
    vplat::close_machine();
    const fs::path file = machine(package_file).string() + what + ".devmode";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(dm.data()),
                                                static_cast<std::streamsize>(dm.size()));
    return file;
  }

  // The sheets of jobs of both drivers, rendered: all PCL XL jobs by one
  // GhostPCL run, all PostScript parts (without the PJL around them) by
  // one Ghostscript run.
  std::pair<std::vector<Picture>, std::vector<Picture>> render(const std::string& name, const std::string& pcl,
                                                               const std::string& ps, int sheets) {
    const fs::path out = dir_ / name;
    fs::remove_all(out);
    fs::create_directories(out / "pcl");
    std::ofstream(out / "pcl.prn", std::ios::binary) << pcl;
    std::ofstream(out / "ps.ps", std::ios::binary) << ps;
    std::string said;
    EXPECT_EQ(0, RunCommand("'" + vtest::RenderTool().string() + "' " + (out / "pcl.prn").string() + " " +
                                (out / "pcl").string() + " " + std::to_string(kDpi) + " " + std::to_string(sheets) +
                                " 2>&1",
                            said))
        << said;
    EXPECT_EQ(0, RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(kDpi) +
                                " -sOutputFile=" + (out / "ps-page-%d.png").string() + " " + (out / "ps.ps").string() +
                                " 2>&1",
                            said))
        << said;
    EXPECT_EQ("", said) << "Ghostscript reported on " << name;
    std::vector<Picture> a, b;
    for (int i = 1; i <= sheets; ++i) {
      a.push_back(read(out / "pcl" / ("page-" + std::to_string(i) + ".png")));
      b.push_back(read(out / ("ps-page-" + std::to_string(i) + ".png")));
    }
    EXPECT_FALSE(fs::exists(out / ("ps-page-" + std::to_string(sheets + 1) + ".png")));
    return {a, b};
  }

  // The PostScript part of a job stream.
  static std::string postscript(const std::string& job) {
    const std::size_t from = job.find("%!PS"), to = job.rfind("%%EOF\n");
    EXPECT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    if (from == std::string::npos || to == std::string::npos || from >= to) return {};
    return job.substr(from, to + 6 - from);
  }

  const fs::path dir_ = fs::path(VORL_ALIKE_PAGES_DIR);
};

TEST_F(PsHostAlike, PagesLieWhereTheTurnedPclXlSheetHasThem) {
  struct Case {
    const char* what;
    int pages;
    bool landscape;
    std::vector<std::string> pcl, ps;
    Relation relation;
    int sheets;
    SHORT scale = 100;  // an application's dmScale, per cent
    // The host's booklet, on the PostScript printer of the sample model that
    // makes no booklets itself.
    bool host_booklet = false;
  };
  const Case cases[] = {
      {"two pages a sheet", 2, false, {"pages_per_sheet=2"}, {"%PagePerSheet=2"}, Relation::kTurned, 1},
      {"four landscape pages a sheet", 4, true, {"pages_per_sheet=4"}, {"%PagePerSheet=4"}, Relation::kTurned, 1},
      {"a mirrored page", 1, false, {}, {"%Mirroring=True"}, Relation::kTurnedMirrored, 1},
      {"a negative page", 1, false, {}, {"%Negative=True"}, Relation::kTurnedNegative, 1},
      // Five pages on the four sides of two sheets, as the PCL XL driver
      // prints its booklet.
      {"a booklet", 5, false, {"page_layout=2"}, {}, Relation::kTurned, 4, 100, true},
      // Both drivers scale what the application draws about the printable
      // area's corner, the page's origin. The application's DEVMODE goes
      // without the document's paper: the job gives it.
      {"a page at 62 percent", 1, false, {"paper=A4"}, {"paper=A4"}, Relation::kTurned, 1, 62},
      {"two pages a sheet at 50 percent", 2, false, {"paper=A4", "pages_per_sheet=2"},
       {"paper=A4", "%PagePerSheet=2"}, Relation::kTurned, 1, 50},
  };
  const std::string host_booklet =
      vorl_test::package_without_feature(VORL_PS_PACKAGE, VORL_PS_PPD, "ORSignature", dir_).string();
  std::string pcl_jobs, ps_jobs;
  int sheets = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = c.what;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    const fs::path doc = document(name, c.pages, c.landscape);
    const bool scaled = c.scale != 100;
    pcl_jobs += print(VORL_PCL_PACKAGE, doc, c.pcl, dir_ / (name + ".prn"),
                      scaled ? scaled_devmode(VORL_PCL_PACKAGE, doc, c.scale) : fs::path());
    const char* ps_package = c.host_booklet ? host_booklet.c_str() : VORL_PS_PACKAGE;
    ps_jobs += postscript(print(ps_package, doc, c.ps, dir_ / (name + "-ps.prn"),
                                scaled           ? scaled_devmode(ps_package, doc, c.scale)
                                : c.host_booklet ? booklet_devmode(ps_package, doc)
                                                 : fs::path()));
    sheets += c.sheets;
  }
  const auto [pcl, ps] = render("sheets", pcl_jobs, ps_jobs, sheets);
  ASSERT_EQ(static_cast<std::size_t>(sheets), ps.size());
  std::size_t first = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool negative = c.relation == Relation::kTurnedNegative;
    for (std::size_t s = first; s < first + static_cast<std::size_t>(c.sheets); ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s - first + 1));
      for (int page = 0; page < c.pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        auto colour = kColours[static_cast<std::size_t>(page)];
        const Point a = middle_of(pcl[s], colour);
        if (negative)
          for (int& v : colour) v = 255 - v;
        const Point b = middle_of(ps[s], colour);
        // A page the PCL XL sheet does not carry is not on this one either.
        ASSERT_EQ(a.x < 0, b.x < 0);
        if (a.x < 0) continue;
        // The sheet turned by half: mirrored as well, it is only turned
        // upside down. The drivers place their pages within a few points of
        // each other (their printable areas and the centring of pages in
        // their cells differ); a page in another cell, or turned another
        // way, lies a hundred points or more away.
        const Point expected = c.relation == Relation::kTurnedMirrored ? Point{a.x, kPaperHeight - a.y}
                                                                         : Point{kPaperWidth - a.x, kPaperHeight - a.y};
        EXPECT_NEAR(expected.x, b.x, 12);
        EXPECT_NEAR(expected.y, b.y, 12);
      }
      // As much ink (in negative, as much light on black): a page lost
      // off the paper leaves a twentieth of it. The drivers draw text and
      // thin lines a little differently.
      const double ink_pcl = ink(pcl[s], false);
      const double ink_ps = ink(ps[s], negative);
      EXPECT_NEAR(ink_pcl, ink_ps, 0.25 * ink_pcl);
    }
    first += static_cast<std::size_t>(c.sheets);
  }
}

// A hatch's lines stand as far apart through both drivers: 8 device pixels
// at 600 dpi. Read from the streams (the PostScript host's rendering of it
// is measured by its own tests at 600 dpi): the PCL XL driver's hatch is a
// pattern of 16 pixels with one line, sent at the size its destination
// gives; the host's is the platform's hatch of 8 pixels with one line, a
// PostScript pattern of that step in the scale of its matrix.
TEST_F(PsHostAlike, HatchLinesStandAsFarApartAsThePclXlDriverPrintsThem) {
  const std::string hatch =
      ", {\"type\": \"rect\", \"x\": 80, \"y\": 10, \"w\": 30, \"h\": 30, \"fill\": {\"color\": \"#000000\", "
      "\"hatch\": \"vertical\"}}";
  const fs::path doc = document("hatch", 1, false, hatch);
  const std::string pcl = print(VORL_PCL_PACKAGE, doc, {}, dir_ / "hatch.prn");
  const auto decoded = vtest::xl::DecodeJob(std::span(reinterpret_cast<const std::uint8_t*>(pcl.data()), pcl.size()));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  double pcl_step = 0;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vtest::xl::XLOperator::BeginRastPattern) {
      const auto* source = op.get(vtest::xl::XLAttribute::SourceWidth);
      const auto* size = op.get(vtest::xl::XLAttribute::DestinationSize);
      ASSERT_TRUE(source && size);
      ASSERT_EQ(16, source->i());
      pcl_step = 16 * size->num(0) / source->num();
    }
  EXPECT_EQ(8, pcl_step);
  const std::string ps = print(VORL_PS_PACKAGE, doc, {}, dir_ / "hatch-ps.prn");
  const std::size_t made = ps.find("makepattern");
  ASSERT_NE(std::string::npos, made);
  const std::size_t step = ps.rfind("/XStep ", made), matrix = ps.rfind(">>[", made);
  ASSERT_TRUE(step != std::string::npos && matrix != std::string::npos);
  EXPECT_EQ(8, std::atof(ps.c_str() + step + 7) * std::atof(ps.c_str() + matrix + 3));
}

}  // namespace
