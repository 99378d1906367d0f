// Every option of every feature of the sample printer's PPD, and every
// option of the host driver's own features, given to the PostScript
// package with --set: the printed job carries it (the feature's code for
// the PPD's features, the host's own effect for its features), or the job
// is refused saying why. The PPD is read by the tests' own reader; the jobs
// are read by their DSC and feature comments, and one is rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "ppd_table.h"
#include "ps_render.h"
#include "ps_host.h"
#include "runner_fixture.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace {

using runner_test::file_bytes;
using runner_test::postscript_of;
namespace fs = std::filesystem;

// Two small pages, the first red, the second blue, each with a line of
// text in a font the driver downloads. No duplex of its own: the host's
// booklet takes none but the short edge beside it.
constexpr const char* kTwoPages = R"({
  "title": "Options",
  "settings": {"paper": "A4", "copies": 1},
  "pages": [
    {"items": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 20, "fill": {"color": "#FF0000"}},
               {"type": "text", "x": 10, "y": 40, "text": "One"}]},
    {"items": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 20, "fill": {"color": "#0000FF"}},
               {"type": "text", "x": 10, "y": 40, "text": "Two"}]}
  ]
})";

// The printer as its administrator equips it, so that the finisher's,
// the trays' and the disk's options can be had: each option of a feature
// that needs one of them names it in the table below.
const std::vector<std::string> kEquipped = {"Option1=3TrayModule", "Option2=True", "Option3=True",
                                            "OROutputOptions=Finisher2and4Holes"};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the host's own features do to the job, as the host writes it. The
// default job (every feature at its default) is `plain`; `job` is the
// whole job as the printer gets it, its PJL with it.
struct HostEffect {
  const char* feature;
  const char* option;
  std::function<bool(const std::string& ps, const std::string& plain)> shows;
  const char* what;
  std::function<bool(const std::string& job)> whole = nullptr;
  // How the job gets it where the sample printer's sheet does not offer it:
  // on a printer whose sheet does, or in a DEVMODE another program made.
  enum class Way { kSet, kHostBooklet, kDevmode } way = Way::kSet;
};

bool Has(const std::string& ps, const std::string& what) { return ps.find(what) != std::string::npos; }

// Where the first page's red comes before the second page's blue.
bool RedFirst(const std::string& ps) {
  const std::size_t red = ps.find("1 0 0 rg\n"), blue = ps.find("0 0 1 rg\n");
  return red != std::string::npos && blue != std::string::npos && red < blue;
}

// Both pages on one sheet, each in a cell of its own.
bool OneSheet(const std::string& ps) { return Has(ps, "%%Pages: 1\n") && Count(ps, "/vph_cell [") == 2; }

// The job as the default's, but for its date.
bool AsPlain(const std::string& ps, const std::string& plain) {
  static const std::regex date("%%CreationDate: \\([^)]*\\)\n");
  return std::regex_replace(ps, date, "") == std::regex_replace(plain, date, "");
}

// The job's header and trailer of PJL, each after the universal exit.
constexpr std::string_view kUel = "\x1B%-12345X";
bool PjlHeader(const std::string& job) { return job.rfind(std::string(kUel) + "@PJL", 0) == 0; }
bool EndsWith(const std::string& job, const std::string& end) {
  return job.size() >= end.size() && job.compare(job.size() - end.size(), end.size(), end) == 0;
}
bool PjlTrailer(const std::string& job) {
  const std::size_t eof = job.rfind("%%EOF\n");
  return eof != std::string::npos && job.compare(eof + 6, kUel.size() + 4, std::string(kUel) + "@PJL") == 0 &&
         EndsWith(job, "\n");
}
// The PostScript alone: no PJL before it or after it.
bool NoPjl(const std::string& job) {
  return job.rfind("%!PS-Adobe-3.0", 0) == 0 && EndsWith(job, "%%EOF\n") && !Has(job, std::string(kUel));
}

// The host's error handler, in the prolog.
const std::string kErrorHandlerBegin = "%%BeginResource: procset VplatPSHostErrorHandler 1.0 0\n";
bool ErrorHandlerInProlog(const std::string& ps) {
  const std::size_t at = ps.find(kErrorHandlerBegin), end = ps.find("%%EndProlog\n");
  const std::size_t named = ps.find("%%+ procset VplatPSHostErrorHandler 1.0 0\n");
  return at != std::string::npos && end != std::string::npos && at < end &&
         ps.find("errordict/handleerror{", at) < end && named < ps.find("%%EndComments\n");
}
// The job without the error handler: the default's but for it.
bool PlainButNoErrorHandler(const std::string& ps, const std::string& plain) {
  if (Has(ps, "handleerror") || Has(ps, "VplatPSHostErrorHandler")) return false;
  std::string without = plain;
  const std::size_t at = without.find(kErrorHandlerBegin);
  const std::size_t end = without.find("%%EndResource\n", at);
  if (at == std::string::npos || end == std::string::npos) return false;
  without.erase(at, end + 14 - at);
  const std::string more = "%%+ procset VplatPSHostErrorHandler 1.0 0\n";
  const std::size_t line = without.find(more);
  if (line == std::string::npos) return false;
  without.erase(line, more.size());
  return AsPlain(ps, without);
}

const HostEffect kHostEffects[] = {
    {"%Orientation", "Portrait", [](auto& ps, auto&) { return Has(ps, "%%Orientation: Portrait\n"); }, "portrait"},
    {"%Orientation", "Landscape", [](auto& ps, auto&) { return Has(ps, "%%Orientation: Landscape\n"); },
     "landscape"},
    {"%Orientation", "RotatedLandscape",
     [](auto& ps, auto&) { return Has(ps, "%%Orientation: Landscape\n"); }, "landscape, turned the other way",
     nullptr, HostEffect::Way::kDevmode},
    {"%PagePerSheet", "1", [](auto& ps, auto&) { return Has(ps, "%%Pages: 2\n") && !Has(ps, "/vph_cell ["); },
     "a page a sheet"},
    {"%PagePerSheet", "2", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "4", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "6", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "9", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "16", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    // The host lays a booklet's pages on the sides of sheets folded on their
    // short edge: two pages, on the outer side and the blank-padded inner one.
    {"%PagePerSheet", "Booklet",
     [](auto& ps, auto&) {
       return Has(ps, "%%BeginFeature: *Duplex DuplexTumble\n") && Has(ps, "%%Pages: 2\n") &&
              Count(ps, "/vph_cell [") == 2;
     },
     "the booklet's two sides, turned on the short edge", nullptr, HostEffect::Way::kHostBooklet},
    // Speed: the pages as they are. Portability: each page saved and
    // restored (the rendering plug-in's new-sheet text restores it so).
    // EPS: the first sheet alone, an EPS file. Archive: the host's job as
    // the default's. The rendering plug-in writes no PJL for EPS or Archive.
    {"%OutputFormat", "Speed",
     [](auto& ps, auto& plain) {
       return AsPlain(ps, plain) && Count(ps, "gsave mysetup concat colspRefresh\n") == 2 && !Has(ps, "pagesave");
     },
     "pages as they are, the job header and trailer around them",
     [](auto& job) { return PjlHeader(job) && PjlTrailer(job); }},
    {"%OutputFormat", "Portability",
     [](auto& ps, auto&) {
       return Count(ps, "gsave userdict begin /pagesave save def end mysetup concat colspRefresh\n") == 2 &&
              Count(ps, "userdict /pagesave get restore\ngrestore grestore\n") == 2;
     },
     "each page saved and restored, the job header and trailer around them",
     [](auto& job) { return PjlHeader(job) && PjlTrailer(job); }},
    {"%OutputFormat", "EPS",
     [](auto& ps, auto&) {
       return ps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0) == 0 && Count(ps, "%%Page: ") == 1 &&
              Has(ps, "%%Page: 1 1\n") && Has(ps, "%%Pages: 1\n%%EOF\n") && Has(ps, "1 0 0 rg\n") &&
              !Has(ps, "0 0 1 rg\n") && !Has(ps, "handleerror") && !Has(ps, "setpagedevice") &&
              !Has(ps, "%%BeginFeature:") && !Has(ps, "/ProcSet findresource") &&
              !Has(ps, "VerticalRotation");
     },
     "an EPS file of the first page, upright: no printer set-up, no error handler, no PJL", NoPjl},
    {"%OutputFormat", "Archive", [](auto& ps, auto& plain) { return AsPlain(ps, plain); },
     "the PostScript as the default's, no PJL", NoPjl},
    // The host downloads the document's TrueType fonts in the format asked.
    {"%TTDownloadFormat", "Automatic", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%TTDownloadFormat", "Outline", [](auto& ps, auto&) { return Has(ps, "/FontType 1/"); }, "Type 1 fonts"},
    {"%TTDownloadFormat", "Bitmap",
     [](auto& ps, auto&) { return Has(ps, "/FontType 3/FontMatrix[1 0 0 1 0 0]") && Has(ps, "imagemask\n"); },
     "Type 3 fonts of bitmaps"},
    {"%TTDownloadFormat", "NativeTrueType", [](auto& ps, auto&) { return Has(ps, "/FontType 42/"); },
     "Type 42 fonts"},
    {"%OutputPSLevel", "2", [](auto& ps, auto&) { return Has(ps, "%%LanguageLevel: 2\n"); }, "level 2"},
    {"%OutputPSLevel", "3", [](auto& ps, auto&) { return Has(ps, "%%LanguageLevel: 3\n"); }, "level 3"},
    // The host sends its error handler in the prolog, or none.
    {"%PSErrorHandler", "True",
     [](auto& ps, auto& plain) { return AsPlain(ps, plain) && ErrorHandlerInProlog(ps); },
     "the default: the error handler in the prolog"},
    {"%PSErrorHandler", "False", PlainButNoErrorHandler, "the default's job without the error handler"},
    {"%Mirroring", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    // The host mirrors the page, where the plug-in places its turned page
    // for a mirrored one.
    {"%Mirroring", "True",
     [](auto& ps, auto&) {
       return Has(ps, "/mysetup [-") && Has(ps, "11.99905 11.99905 OEMPluginDict /VerticalRotation get exec");
     },
     "the page mirrored, and turned where a mirror puts it"},
    {"%Negative", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%Negative", "True", [](auto& ps, auto&) { return Has(ps, "/vph_negative true def\n"); }, "a negative page"},
    {"%PageOrder", "FrontToBack", [](auto& ps, auto&) { return RedFirst(ps); }, "the first page first"},
    {"%PageOrder", "BackToFront", [](auto& ps, auto&) { return !RedFirst(ps) && Has(ps, "1 0 0 rg\n"); },
     "the last page first"},
    // How the spooler keeps the job, not what it prints.
    {"%MetafileSpooling", "True", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%MetafileSpooling", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    // Ctrl-D ends the job in place of the PJL trailer.
    {"%CtrlDAfter", "False", [](auto& ps, auto&) { return ps.find('\x04') == std::string::npos; },
     "no Ctrl-D, the job header and trailer", [](auto& job) { return PjlHeader(job) && PjlTrailer(job); },
     HostEffect::Way::kDevmode},
    {"%CtrlDAfter", "True", [](auto& ps, auto&) { return EndsWith(ps, "%%EOF\n\x04"); },
     "the job header, and Ctrl-D its last byte: no trailer",
     [](auto& job) { return PjlHeader(job) && EndsWith(job, "%%EOF\n\x04") && Count(job, std::string(kUel)) == 1; },
     HostEffect::Way::kDevmode},
};

class RunnerOptionTableTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PS_PACKAGE;
    options_.document = dir_ / "two.json";
    std::ofstream(options_.document) << kTwoPages;
    std::string error;
    ppd_ = vorl_test::read_ppd(VORL_PS_PPD, &error);
    ASSERT_FALSE(ppd_.features.empty()) << error;
  }

  // Prints with `settings`; the job's PostScript, empty when it was not
  // printed.
  std::string Print(std::vector<std::string> settings) {
    options_.settings = std::move(settings);
    const int code = run();
    vplat::close_machine();
    return code == 0 ? postscript_of(output()) : std::string();
  }

  vorl_test::PpdTable ppd_;
};

// Options the sample printer's sheet shows only beside another choice,
// which the job then makes too.
const struct {
  const char* feature;
  const char* with;
} kShownWith[] = {
    // The sheet hides the basic RGB correction in its general mode.
    {"ORRGBBCorrection", "$GraphicsMode=Expert"},
};

// Options the sheet never shows.
const struct {
  const char* feature;
  const char* option;
  const char* refused;
} kNeverShown[] = {
    {"ORRGBCorrection", "None",
     "setting ORRGBCorrection: None is not offered by the driver's sheet (it is never shown)"},
};

TEST_F(RunnerOptionTableTest, EveryOptionOfEveryFeatureReachesTheJobOrIsRefusedSayingWhy) {
  const std::string plain = Print(kEquipped);
  ASSERT_FALSE(plain.empty()) << err_.str();
  // The document's features: many in a job, one option of each, so that
  // the table costs a few jobs; one the sheet shows only beside another
  // choice goes alone, with it. A choice the driver refuses beside the
  // others waits for a later job; refused alone it is a failure.
  struct Row {
    const vorl_test::PpdFeature* feature;
    const vorl_test::PpdOption* option;
    const char* with = nullptr;
  };
  std::vector<Row> pending;
  for (const vorl_test::PpdFeature& f : ppd_.features) {
    // The page region is the page size's: the host writes the size's code.
    if (f.installable || f.keyword == "PageRegion") continue;
    for (const vorl_test::PpdOption& o : f.options) {
      const bool never = std::any_of(std::begin(kNeverShown), std::end(kNeverShown), [&](const auto& n) {
        return f.keyword == n.feature && o.keyword == n.option;
      });
      const auto with = std::find_if(std::begin(kShownWith), std::end(kShownWith),
                                     [&](const auto& w) { return f.keyword == w.feature; });
      if (!never) pending.push_back({&f, &o, with == std::end(kShownWith) ? nullptr : with->with});
    }
  }
  ASSERT_FALSE(pending.empty());
  while (!pending.empty()) {
    std::vector<std::size_t> job;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (pending[i].with && job.empty()) {
        job.push_back(i);
        break;
      }
      if (!pending[i].with && std::none_of(job.begin(), job.end(), [&](std::size_t j) {
            return pending[j].feature == pending[i].feature;
          }))
        job.push_back(i);
    }
    while (true) {
      std::vector<std::string> settings;
      for (std::size_t i : job) settings.push_back(pending[i].feature->keyword + "=" + pending[i].option->keyword);
      if (pending[job.front()].with) settings.push_back(pending[job.front()].with);
      const std::string ps = Print(settings);
      if (ps.empty()) {
        // "vorl-print: setting NAME: why": NAME waits, unless it was alone.
        const std::string said = err_.str();
        auto refused = std::find_if(job.begin(), job.end(), [&](std::size_t i) {
          return said.rfind("vorl-print: setting " + pending[i].feature->keyword + ":", 0) == 0;
        });
        if (job.size() == 1 || refused == job.end()) {
          ADD_FAILURE() << settings.front() << (job.size() > 1 ? " and the others" : "") << ": " << said;
          for (auto it = job.rbegin(); it != job.rend(); ++it) pending.erase(pending.begin() + *it);
          break;
        }
        job.erase(refused);
        continue;
      }
      const auto features = vorl_test::job_features(ps);
      for (std::size_t i : job) {
        const Row& r = pending[i];
        SCOPED_TRACE(r.feature->keyword + "=" + r.option->keyword);
        const auto it = features.find(r.feature->keyword);
        EXPECT_TRUE(it != features.end() && it->second == r.option->keyword)
            << "the job has " << (it == features.end() ? "none" : it->second);
        EXPECT_TRUE(Has(ps, "%%BeginFeature: *" + r.feature->keyword + " " + r.option->keyword + "\n" +
                                r.option->code + "\n%%EndFeature\n"));
      }
      for (auto it = job.rbegin(); it != job.rend(); ++it) pending.erase(pending.begin() + *it);
      break;
    }
  }
  for (const auto& n : kNeverShown) {
    SCOPED_TRACE(std::string(n.feature) + "=" + n.option);
    EXPECT_TRUE(Print({std::string(n.feature) + "=" + n.option}).empty());
    EXPECT_EQ("vorl-print: " + std::string(n.refused) + "\n", err_.str());
  }
  // The printer's installed options, one at a time: it keeps each, and a
  // job prints with it.
  for (const vorl_test::PpdFeature& f : ppd_.features) {
    if (!f.installable) continue;
    for (const vorl_test::PpdOption& o : f.options) {
      SCOPED_TRACE(f.keyword + "=" + o.keyword);
      EXPECT_FALSE(Print({f.keyword + "=" + o.keyword}).empty()) << err_.str();
    }
    Print(kEquipped);
  }
  const fs::path sample_printer = options_.package;
  for (const HostEffect& e : kHostEffects) {
    SCOPED_TRACE(std::string(e.feature) + "=" + e.option);
    std::vector<std::string> settings = {std::string(e.feature) + "=" + e.option};
    options_.package = sample_printer;
    options_.machine = dir_ / "machine";
    options_.devmode.clear();
    if (e.way == HostEffect::Way::kHostBooklet) {
      options_.package = runner_test::host_booklet_package(dir_);
      options_.machine = dir_ / "host_booklet";
    } else if (e.way == HostEffect::Way::kDevmode) {
      options_.devmode = runner_test::host_option_devmode(options_, e.feature, e.option, dir_ / "option.devmode");
      settings.clear();
    }
    const std::string ps = Print(settings);
    ASSERT_FALSE(ps.empty()) << err_.str();
    EXPECT_TRUE(e.shows(ps, plain)) << e.what;
    if (e.whole) EXPECT_TRUE(e.whole(output())) << e.what;
  }
}

// A sample rendered: Black and White prints the red and blue pages grey,
// the default in colour.
TEST_F(RunnerOptionTableTest, BlackAndWhitePrintsGrey) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "option_table";
  const struct {
    const char* what;
    std::vector<std::string> settings;
    bool coloured;
  } cases[] = {
      {"colour", {}, true},
      {"black_and_white", {"ORColorMode=Black"}, false},
      {"black_and_white_by_the_plugins_name", {"KVColorMode=Black"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ps = Print(c.settings);
    ASSERT_FALSE(ps.empty()) << err_.str();
    std::string error;
    const auto pages = vorl_test::render_ps(ps, pictures / c.what, 36, &error);
    ASSERT_EQ(pages.size(), 2u) << error;
    for (const auto& page : pages) {
      EXPECT_GT(page.inked, 0);
      EXPECT_EQ(page.coloured > 0, c.coloured) << page.coloured;
    }
  }
}

}  // namespace

// The error handler proven by Ghostscript: the sample prints alike with it
// and without it; a document that raises a PostScript error on its first
// page prints that page with the error named at its foot when the handler
// is sent, and nothing when it is not.
TEST_F(RunnerOptionTableTest, TheErrorHandlerPrintsAPageNamingAPostScriptError) {
  if (!vplat::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "error_handler";
  std::vector<vorl_test::PageInk> sample;
  for (const char* handler : {"True", "False"}) {
    SCOPED_TRACE(std::string("%PSErrorHandler=") + handler);
    const std::string ps = Print({std::string("%PSErrorHandler=") + handler});
    ASSERT_FALSE(ps.empty()) << err_.str();
    const fs::path dir = pictures / (std::string("handler_") + handler);
    std::string error;
    const auto pages = vorl_test::render_ps(ps, dir / "sample", 36, &error);
    ASSERT_EQ(pages.size(), 2u) << error;
    if (sample.empty()) {
      sample = pages;
    } else {
      for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].inked, sample[i].inked) << "page " << i + 1;
        EXPECT_EQ(pages[i].coloured, sample[i].coloured) << "page " << i + 1;
      }
    }
    // The first page's drawing, after its red, calls what no printer has.
    std::string faulty = ps;
    const std::size_t red = faulty.find("1 0 0 rg\n");
    ASSERT_NE(red, std::string::npos);
    faulty.insert(red + 9, "vph_no_such_command\n");
    fs::remove_all(dir / "error");
    fs::create_directories(dir / "error");
    std::ofstream(dir / "error" / "job.ps", std::ios::binary) << faulty;
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -r36 ";
    std::string said, text;
    // Ghostscript ends the job at the error either way.
    const std::string job = (dir / "error" / "job.ps").string();
    EXPECT_NE(0, vplat::testing::RunCommand(
                     gs + "-sDEVICE=png16m -sOutputFile=" + (dir / "error" / "page-%d.png").string() + " " + job, said));
    vplat::testing::RunCommand(gs + "-sDEVICE=txtwrite -sOutputFile=- " + job, text);
    const bool sent = std::string(handler) == "True";
    EXPECT_EQ(fs::exists(dir / "error" / "page-1.png"), sent);
    EXPECT_FALSE(fs::exists(dir / "error" / "page-2.png"));
    EXPECT_EQ(Has(text, "ERROR: undefined"), sent) << text;
    EXPECT_EQ(Has(text, "OFFENDING COMMAND: vph_no_such_command"), sent) << text;
    // Without the handler only Ghostscript's own report says why.
    EXPECT_EQ(Has(said + text, "Error: /undefined in vph_no_such_command"), !sent) << said << text;
  }
}
