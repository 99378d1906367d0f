// Documents, packages and options a printer cannot take: the runner refuses
// them as bad input (exit 2) naming the field, shows the text it quotes with
// its control characters escaped, and prints what lies at the very limits
// of the printer's coordinates as it lies.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

#include "render_tool.h"
#include "runner_fixture.h"
#include "vplat/gdi_services.h"
#include "vplat/spooler.h"
#include "stream_read.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class RunnerHostileTest : public runner_test::RunnerFixture {
 protected:
  // Whether a message holds a byte a terminal would act on.
  static bool holds_control(const std::string& text) {
    return std::any_of(text.begin(), text.end() - (text.empty() ? 0 : 1), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b < 0x20 || b == 0x7F;
    });
  }

  // Runs the document, which must be refused as bad input with `message`
  // (escaped as the runner shows it) and leave nothing printed behind.
  void ExpectRefused(const std::string& document, const std::string& message) {
    std::ofstream(dir_ / "doc.json", std::ios::binary) << document;
    options_.document = dir_ / "doc.json";
    EXPECT_EQ(2, run()) << err_.str();
    EXPECT_EQ("vorl-print: " + options_.document.string() + ": " + message + "\n", err_.str());
    EXPECT_FALSE(holds_control(err_.str())) << err_.str();
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Vorl Recording Printer").empty());
    vplat::close_machine();
  }
};

std::string page_of(const std::string& items) { return "{\"pages\": [{\"items\": [" + items + "]}]}"; }

TEST_F(RunnerHostileTest, DocumentsThePrinterCannotTakeExitWithTwoNamingTheField) {
  fs::copy_file(fs::path(VORL_SAMPLE_DOCUMENT).parent_path() / "ramp.png", dir_ / "ramp.png");
  // The recording driver's page is of 300 dots per inch.
  const std::string beyond =
      "lies beyond the printer's page coordinates, which reach 2774.2 mm at 300 dots per inch from the page's corner";
  struct Case {
    std::string document;
    std::string message;
  };
  const Case cases[] = {
      // The device refused the transform: the job failed with error 87.
      {page_of(R"({"type": "rect", "x": 1, "y": 1, "w": 5, "h": 5},
                  {"type": "transform", "matrix": [2, 1, 4, 2, 0, 0]})"),
       "pages[0].items[1].matrix: is singular (its determinant is 0): it flattens what follows to a line or a point"},
      // It printed in 12 pt.
      {page_of(R"({"type": "text", "x": 1, "y": 1, "text": "big", "font": {"size": 1e30}})"),
       "pages[0].items[0].font.size: is larger than the printer's page coordinates reach (7864.0 pt at 300 dots per "
       "inch)"},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "w": 1e8, "h": 1e8})"),
       "pages[0].items[0].w: " + beyond},
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "w": 1e11})"), "pages[0].items[0].w: " + beyond},
      // The side that follows from the picture's shape (twice as wide as high).
      {page_of(R"({"type": "image", "file": "ramp.png", "x": 0, "y": 0, "h": 1500})"),
       "pages[0].items[0].h: with the picture's shape, makes a width that " + beyond},
      // The title printed as "a", the picture as ramp.png.
      {R"({"title": "a\u0000b", "pages": [{}]})", "document.title: must not hold a NUL (\\u0000)"},
      {page_of(R"({"type": "image", "file": "ramp.png\u0000.txt", "x": 0, "y": 0})"),
       "pages[0].items[0].file: must not hold a NUL (\\u0000)"},
      // What the message quotes shows its escape sequences.
      {R"({"pages": [{}], "\u001b[2J\u001b[31mred": 1})", "document.\\u001b[2J\\u001b[31mred: is not a known field"},
      {page_of(R"({"type": "\u009b31m"})"), "pages[0].items[0].type: unknown item type '\\u009b31m'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    ExpectRefused(c.document, c.message);
  }
  // A picture that cannot be read names its file as it is, escaped.
  std::ofstream(dir_ / "doc.json") << page_of(R"({"type": "image", "file": "x\u001b[2J.png", "x": 0, "y": 0})");
  EXPECT_EQ(2, run());
  EXPECT_EQ(0u, err_.str().find("vorl-print: " + options_.document.string() + ": page 1, item 1 (image x\\u001b[2J.png:"))
      << err_.str();
  EXPECT_FALSE(holds_control(err_.str())) << err_.str();
}

// The command line's own words are shown escaped too: an escape sequence
// or a byte that is no UTF-8 in an option never reaches the terminal.
TEST_F(RunnerHostileTest, TheCommandLinesWordsAreShownEscaped) {
  const fs::path err = dir_ / "err.txt";
  std::ofstream(dir_ / "doc.json") << page_of("");
  struct Case {
    std::string args;  // as the shell gets them, quoted
    std::string message;
  };
  const Case cases[] = {
      {"'--\x1b[2J'", "vorl-print: unknown option --\\u001b[2J\n"},
      {"--package p.json --machine m -o - --set 'copies\x9b" "31m' doc.json",
       "vorl-print: a setting is written name=value: 'copies\\x9b31m'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string command = "cd '" + dir_.string() + "' && '" + VORL_PRINT_PROGRAM + "' " + c.args + " 2>'" +
                                err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status));
    EXPECT_EQ(c.message, runner_test::file_bytes(err));
  }
}

// Options and packages reach the runner as strings that may hold a NUL
// (through run(), or the package's JSON): the rest of a name would be cut
// off, so they are refused.
TEST_F(RunnerHostileTest, ANulInAnOptionOrAPackageIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> facts;
    fs::path output;
    const char* message;
  };
  const Case cases[] = {
      {"a setting's value", {"copies=2", "paper=A4\0Letter"s}, {}, "", "--set paper: must not hold a NUL (\\u0000)"},
      {"a fact", {}, {"UserName=ann\0root"s}, "", "--fact UserName: must not hold a NUL (\\u0000)"},
      {"the output", {}, {}, "job.out\0.txt"s, "--output: must not hold a NUL (\\u0000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_.settings = c.settings;
    options_.facts = c.facts;
    options_.output = c.output.empty() ? dir_ / "job.out" : dir_ / c.output;
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + std::string(c.message) + "\n", err_.str());
    EXPECT_FALSE(fs::exists(dir_ / "job.out"));
    EXPECT_FALSE(fs::exists(options_.machine)) << "nothing was installed";
  }
  options_.settings.clear();
  options_.facts.clear();
  options_.output = dir_ / "job.out";
  std::ifstream in(VORL_RECORDER_PACKAGE);
  std::string package = vtest::ReadAllText(in);
  const std::string printer = "\"printer\": \"Vorl Recording Printer\"";
  ASSERT_NE(std::string::npos, package.find(printer));
  for (const auto& [from, to, place] :
       {std::tuple{printer, std::string("\"printer\": \"Vorl Recording Printer\\u0000\\u001b[2J\""), "printer"},
        std::tuple{std::string("\"to\": \"vrecord.dat\""), std::string("\"to\": \"vrecord.dat\\u0000.txt\""),
                   "files[2].to"}}) {
    SCOPED_TRACE(place);
    std::string text = package;
    text.replace(text.find(from), from.size(), to);
    std::ofstream(dir_ / "package.json") << text;
    options_.package = dir_ / "package.json";
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + options_.package.string() + ": " + place + ": must not hold a NUL (\\u0000)\n",
              err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
  }
}

// A page drawn out to the very limits of the printer's page coordinates
// prints, as GhostPCL renders it, what the same page drawn just past the
// paper's edge prints: a band, a diagonal, a filled path and a band under a
// tenfold transform, all running off the page. A picture as wide as the
// page's coordinates reach and text of the largest size print too.
TEST_F(RunnerHostileTest, APageAtTheLimitsPrintsAsThePageItShows) {
  if (!fs::exists(VORL_PCL_PACKAGE)) GTEST_SKIP() << "no PCL package in this build: " << VORL_PCL_PACKAGE;
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  fs::copy_file(fs::path(VORL_SAMPLE_DOCUMENT).parent_path() / "ramp.png", dir_ / "ramp.png");
  options_.package = VORL_PCL_PACKAGE;
  // At 1200 dots per inch the page's coordinates reach 693.5 mm.
  const double reach = 693.5;
  // The page's shapes reach out to `far` millimetres.
  auto page = [&](double far) {
    const auto n = [](double v) { return std::to_string(v); };
    return R"({"settings": {"paper": "A4", "resolution": 1200}, "pages": [{"items": [
        {"type": "rect", "x": 10, "y": 10, "w": )" + n(far - 10) + R"(, "h": 20, "fill": {"color": "#000000"}},
        {"type": "line", "points": [[10, 50], [)" + n(far - 40) + ", " + n(far) + R"(]], "pen": {"width": 1}},
        {"type": "path", "segments": [["move", 100, 60], ["line", )" + n(far) + R"(, 60], ["line", )" + n(far) +
           R"(, 70], ["line", 100, 70], ["close"]], "fill": {"color": "#000000"}},
        {"type": "image", "file": "ramp.png", "x": )" + n(-reach) + R"(, "y": 240, "w": )" + n(2 * reach) +
           R"(, "h": 40},
        {"type": "text", "x": )" + n(reach) + ", \"y\": " + n(reach) + R"(, "text": "H", "font": {"size": 1966}},
        {"type": "transform", "matrix": [10, 0, 0, 10, 0, 0]},
        {"type": "rect", "x": 1, "y": 20, "w": )" + n(far / 10 - 1) + R"(, "h": 1, "fill": {"color": "#000000"}}
      ]}]})";
  };
  const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "limits";
  fs::create_directories(pictures);
  std::vector<vplat::DibPicture> rendered;
  for (const auto& [far, name] : {std::pair{reach, std::string("limits")}, {300.0, std::string("paper")}}) {
    SCOPED_TRACE(name);
    std::ofstream(dir_ / (name + ".json")) << page(far);
    options_.document = dir_ / (name + ".json");
    options_.output = dir_ / (name + ".prn");
    ASSERT_EQ(0, run()) << err_.str();
    const fs::path out = dir_ / ("rendered-" + name);
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + options_.output.string() + "' '" +
                                out.string() + "' 50 1 >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    fs::copy_file(out / "page-1.png", pictures / (name + ".png"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(vplat::read_png(pictures / (name + ".png"), rendered.emplace_back()));
  }
  const vplat::DibPicture& limits = rendered[0];
  const vplat::DibPicture& paper = rendered[1];
  ASSERT_EQ(limits.width(), paper.width());
  ASSERT_EQ(limits.height(), paper.height());
  std::size_t dark = 0, differ = 0;
  for (std::size_t i = 0; i < paper.bits.size(); i += 4) {
    const bool a = paper.bits[i + 1] < 128, b = limits.bits[i + 1] < 128;
    dark += a;
    differ += a != b;
  }
  // Three bands across the page and a diagonal: thousands of dark pixels,
  // the same in both but for a few at the diagonal's edge.
  EXPECT_GT(dark, 10000u);
  EXPECT_LE(differ, 20u) << "of " << dark;
}

// A stream that never ends its line: the same character, as often as it
// is read, counting how often.
class EndlessLine : public std::streambuf {
 public:
  explicit EndlessLine(char c) : c_(c) {}
  std::size_t served() const { return served_; }

 protected:
  int_type underflow() override {
    ++served_;
    setg(&c_, &c_, &c_ + 1);
    return traits_type::to_int_type(c_);
  }

 private:
  char c_;
  std::size_t served_ = 0;
};

// A secret read from a file or standard input that never ends its line (a
// device without end, a program writing without end) is read no further
// than a character past what its setting takes, and refused at once by its
// setting's rule, through both drivers; from a real pipe too.
TEST_F(RunnerHostileTest, ASecretWithoutEndIsReadNoFurtherThanItsSettingTakes) {
  const std::vector<std::string> ps = {"$JobType=Secure", "$StoredJobUserId=ann", "Option2=True"};
  const std::vector<std::string> pcl = {"job_mode=1", "secure_user=ann"};
  const struct {
    const char* package;
    std::vector<std::string> settings;
    std::string secret;
    char endless;  // what standard input repeats, for "-"
    const char* refused;
  } cases[] = {
      {VORL_PS_PACKAGE, ps, "$StoredJobPassword=@/dev/zero", 0,
       "setting $StoredJobPassword: the secret must not hold a NUL (\\u0000)"},
      {VORL_PS_PACKAGE, ps, "$StoredJobPassword=-", '7',
       "setting $StoredJobPassword: is too long (the driver's sheet takes at most 12 digits)"},
      {VORL_PCL_PACKAGE, pcl, "secure_pin=@/dev/zero", 0,
       "setting secure_pin: the secret must not hold a NUL (\\u0000)"},
      {VORL_PCL_PACKAGE, pcl, "secure_pin=-", '7',
       "setting secure_pin: must be at most 12 characters (bytes in the ANSI code page)"},
      {VORL_PCL_PACKAGE, pcl, "secure_pin=-", 0, "setting secure_pin: the secret must not hold a NUL (\\u0000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secret + (c.endless ? " (" + std::string(1, c.endless) + "...)" : ""));
    options_.package = c.package;
    options_.settings = c.settings;
    options_.settings.push_back(c.secret);
    EndlessLine input(c.endless);
    std::streambuf* was = std::cin.rdbuf(&input);
    EXPECT_EQ(2, run());
    std::cin.rdbuf(was);
    EXPECT_EQ("vorl-print: " + std::string(c.refused) + "\n", err_.str());
    // Thirteen characters at most, a few bytes each.
    EXPECT_LE(input.served(), 64u);
    EXPECT_FALSE(fs::exists(options_.output));
    vplat::close_machine();
  }
  // A program that writes digits without end into the runner's pipe.
  const std::string command = "yes 7 | tr -d '\\n' | timeout 60 '" + std::string(VORL_PRINT_PROGRAM) +
                              "' --package '" + VORL_PS_PACKAGE + "' --machine '" + options_.machine.string() +
                              "' --output '" + options_.output.string() +
                              "' --set '$JobType=Secure' --set '$StoredJobUserId=ann' --set '$StoredJobPassword=-' '" +
                              std::string(VORL_SAMPLE_DOCUMENT) + "' 2>'" + (dir_ / "err.txt").string() + "'";
  // The pipeline's status is the runner's (timeout's 124 had it not ended).
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(2, WEXITSTATUS(status)) << runner_test::file_bytes(dir_ / "err.txt");
  EXPECT_EQ("vorl-print: setting $StoredJobPassword: is too long (the driver's sheet takes at most 12 digits)\n",
            runner_test::file_bytes(dir_ / "err.txt"));
}

}  // namespace
