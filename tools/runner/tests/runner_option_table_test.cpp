// Every option of every feature of the sample printer's PPD, and every
// option of the host driver's own features, given to the PostScript
// package with --set: the printed job carries it (the feature's code for
// the PPD's features, the host's own effect for its features), or the job
// is refused saying why. The PPD is read by the tests' own reader; the jobs
// are read by their DSC and feature comments, and one is rendered.
#include <gtest/gtest.h>

#include <algorithm>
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
namespace fs = std::filesystem;

// Two small pages, the first red, the second blue, each with a line of
// text in a font the driver downloads.
constexpr const char* kTwoPages = R"({
  "title": "Options",
  "settings": {"paper": "A4", "copies": 1, "duplex": "simplex"},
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

// The PostScript part of a job, its PJL cut off.
std::string PostScript(const std::string& job) {
  const std::size_t begin = job.find("%!PS");
  const std::size_t end = job.find("%%EOF");
  if (begin == std::string::npos || end == std::string::npos) return {};
  // A Ctrl-D the host sends after the end is the job's too.
  const std::size_t stop = end + 6 < job.size() && job[end + 6] == '\x04' ? end + 7 : end + 6;
  return job.substr(begin, stop - begin);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the host's own features do to the job, as the host writes it. The
// default job (every feature at its default) is `plain`.
struct HostEffect {
  const char* feature;
  const char* option;
  std::function<bool(const std::string& ps, const std::string& plain)> shows;
  const char* what;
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

const HostEffect kHostEffects[] = {
    {"%Orientation", "Portrait", [](auto& ps, auto&) { return Has(ps, "%%Orientation: Portrait\n"); }, "portrait"},
    {"%Orientation", "Landscape", [](auto& ps, auto&) { return Has(ps, "%%Orientation: Landscape\n"); },
     "landscape"},
    {"%Orientation", "RotatedLandscape",
     [](auto& ps, auto&) { return Has(ps, "%%Orientation: Landscape\n"); }, "landscape, turned the other way"},
    {"%PagePerSheet", "1", [](auto& ps, auto&) { return Has(ps, "%%Pages: 2\n") && !Has(ps, "/vph_cell ["); },
     "a page a sheet"},
    {"%PagePerSheet", "2", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "4", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "6", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "9", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    {"%PagePerSheet", "16", [](auto& ps, auto&) { return OneSheet(ps); }, "both pages on one sheet"},
    // The host prints a booklet as two pages a sheet, in their order.
    {"%PagePerSheet", "Booklet", [](auto& ps, auto&) { return OneSheet(ps); }, "two pages a sheet"},
    {"%OutputFormat", "Speed", [](auto& ps, auto&) { return Has(ps, "gsave mysetup concat"); }, "pages as they are"},
    {"%OutputFormat", "Portability", [](auto& ps, auto&) { return Has(ps, "/pagesave save def"); },
     "each page saved and restored"},
    {"%OutputFormat", "EPS", [](auto& ps, auto&) { return ps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0) == 0; },
     "an EPS header"},
    {"%OutputFormat", "Archive", [](auto& ps, auto& plain) { return AsPlain(ps, plain); },
     "the PostScript as the default's (the plug-in leaves the job header out)"},
    // The host downloads the document's TrueType fonts one way whatever
    // the format asked.
    {"%TTDownloadFormat", "Automatic", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%TTDownloadFormat", "Outline", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "as Automatic"},
    {"%TTDownloadFormat", "Bitmap", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "as Automatic"},
    {"%TTDownloadFormat", "NativeTrueType", [](auto& ps, auto& plain) { return AsPlain(ps, plain); },
     "as Automatic"},
    {"%OutputPSLevel", "1", [](auto& ps, auto&) { return Has(ps, "%%LanguageLevel: 1\n"); }, "level 1"},
    {"%OutputPSLevel", "2", [](auto& ps, auto&) { return Has(ps, "%%LanguageLevel: 2\n"); }, "level 2"},
    {"%OutputPSLevel", "3", [](auto& ps, auto&) { return Has(ps, "%%LanguageLevel: 3\n"); }, "level 3"},
    // The host sends no error handler either way.
    {"%PSErrorHandler", "True", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%PSErrorHandler", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "as True"},
    {"%Mirroring", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    // The plug-in places its turned page for a mirrored one; the host does
    // not mirror.
    {"%Mirroring", "True",
     [](auto& ps, auto&) { return Has(ps, "11.99905 11.99905 OEMPluginDict /VerticalRotation get exec"); },
     "the turned page placed for a mirror"},
    {"%Negative", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%Negative", "True", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "as False"},
    {"%PageOrder", "FrontToBack", [](auto& ps, auto&) { return RedFirst(ps); }, "the first page first"},
    {"%PageOrder", "BackToFront", [](auto& ps, auto&) { return !RedFirst(ps) && Has(ps, "1 0 0 rg\n"); },
     "the last page first"},
    // How the spooler keeps the job, not what it prints.
    {"%MetafileSpooling", "True", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%MetafileSpooling", "False", [](auto& ps, auto& plain) { return AsPlain(ps, plain); }, "the default"},
    {"%CtrlDAfter", "False", [](auto& ps, auto&) { return ps.find('\x04') == std::string::npos; }, "no Ctrl-D"},
    {"%CtrlDAfter", "True", [](auto& ps, auto&) { return ps.find("%%EOF\n\x04") != std::string::npos; },
     "Ctrl-D after the end"},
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
    return code == 0 ? PostScript(output()) : std::string();
  }

  vorl_test::PpdTable ppd_;
};

TEST_F(RunnerOptionTableTest, EveryOptionOfEveryFeatureReachesTheJobOrIsRefusedSayingWhy) {
  const std::string plain = Print(kEquipped);
  ASSERT_FALSE(plain.empty()) << err_.str();
  // The document's features: many in a job, one option of each, so that
  // the table costs a few jobs. A choice the driver refuses beside the
  // others waits for a later job; refused alone it is a failure.
  struct Row {
    const vorl_test::PpdFeature* feature;
    const vorl_test::PpdOption* option;
  };
  std::vector<Row> pending;
  for (const vorl_test::PpdFeature& f : ppd_.features) {
    // The page region is the page size's: the host writes the size's code.
    if (f.installable || f.keyword == "PageRegion") continue;
    for (const vorl_test::PpdOption& o : f.options) pending.push_back({&f, &o});
  }
  ASSERT_FALSE(pending.empty());
  while (!pending.empty()) {
    std::vector<std::size_t> job;
    for (std::size_t i = 0; i < pending.size(); ++i)
      if (std::none_of(job.begin(), job.end(), [&](std::size_t j) { return pending[j].feature == pending[i].feature; }))
        job.push_back(i);
    while (true) {
      std::vector<std::string> settings;
      for (std::size_t i : job) settings.push_back(pending[i].feature->keyword + "=" + pending[i].option->keyword);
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
  for (const HostEffect& e : kHostEffects) {
    SCOPED_TRACE(std::string(e.feature) + "=" + e.option);
    const std::string ps = Print({std::string(e.feature) + "=" + e.option});
    ASSERT_FALSE(ps.empty()) << err_.str();
    EXPECT_TRUE(e.shows(ps, plain)) << e.what;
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
