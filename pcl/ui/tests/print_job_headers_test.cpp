// Printers whose models write their PJL job headers otherwise than the
// sample model: a row of the model's own, the job attributes outside JOBATTR
// mode as lines of their own with the booklet set's place among them, and
// fax destination lines in either form. Each job is printed through vorlgfx
// twice, vorlui building the header and vorlgfx building it, and carries the
// same header both ways; the PCL XL part of each stream (GhostPCL stops
// reading PJL at a bare attribute line, so the part after the language
// switch is what it is given) is decoded and rendered. A model whose header
// leaves its frame fails the job by either road with words that say why, and
// so does a fax whose list does not hold the destinations it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "print_fixture.h"
#include "render.h"
#include "render_tool.h"
#include "stream_read.h"
#include "vplat/spooler.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

using vtest::RenderTool;

constexpr std::string_view kUel = "\x1B%-12345X";
constexpr std::string_view kSwitch = "@PJL ENTER LANGUAGE=PCLXL\n";

// A model database, with its base file, in a folder of the build.
struct ModelFiles {
  std::string dir;
  const char* model;
  const char* base;
};

// Points the package at a model; `fax` for a direct-fax model, whose cover
// file goes beside it.
void UseModel(runner::Package& p, const ModelFiles& m, bool fax) {
  p.data = m.model;
  p.dependent.push_back(m.base);
  p.files.push_back({m.dir + "/" + m.model, "", m.model});
  p.files.push_back({m.dir + "/" + m.base, "", m.base});
  if (fax) {
    p.driver = "Vorl C3550 FAX";
    p.printer = "Vorl Fax";
    p.dependent.push_back("VORLFAXC.DAT");
    p.files.push_back({VORL_FAX_COVER_FILE, "", "VORLFAXC.DAT"});
    p.settings["fax_cover"] = 376;
    p.settings["fax_one_header"] = 379;
    p.settings["fax_destinations"] = 380;
  } else {
    p.settings["booklet_subset_jobs"] = 0x01F0;
  }
}

// One spooled job: its header's lines, without their line ends and without
// the UEL and the date and time comments, which differ from job to job; and
// its PCL XL part, from the stream header line to the trailer's UEL.
struct Spooled {
  std::vector<std::string> header;
  Bytes xl;
};

Spooled Split(const Bytes& stream) {
  Spooled s;
  const std::string text(stream.begin(), stream.end());
  const std::size_t end = text.find(kSwitch);
  if (end == std::string::npos || text.rfind(kUel, 0) != 0) return s;
  for (std::size_t at = kUel.size(); at < end + kSwitch.size();) {
    const std::size_t stop = text.find('\n', at);
    std::string line = text.substr(at, stop - at);
    at = stop + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@PJL COMMENT DATE=", 0) == 0 || line.rfind("@PJL COMMENT TIME=", 0) == 0) continue;
    s.header.push_back(line);
  }
  const std::size_t xl = end + kSwitch.size();
  const std::size_t trailer = text.rfind(kUel);
  if (trailer == std::string::npos || trailer < xl) return s;
  s.xl.assign(stream.begin() + static_cast<long>(xl), stream.begin() + static_cast<long>(trailer));
  return s;
}

// The lines without the spaces that follow a booklet set's number in the
// place vorlui's header left for it.
std::vector<std::string> Trimmed(std::vector<std::string> lines) {
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

// A printer of a model of the build, printed with through vorlgfx.
class JobHeaderTest : public PrintFixture {
 protected:
  JobHeaderTest(ModelFiles model, bool fax) : PrintFixture("vorlgfx.dll"), model_(std::move(model)), fax_(fax) {}
  void AdjustPackage(runner::Package& p) override { UseModel(p, model_, fax_); }
  void SetUp() override {
    PrintFixture::SetUp();
    UseFakeReceiver(false);
  }

  // Prints a marked page with these settings, vorlui building the header or
  // not; an application that sends faxes hands vorlgfx the destination
  // `fax_list` itself. The spool jobs the document made, in queue order.
  std::vector<Spooled> Print(std::map<std::string, runner::SettingValue> settings, bool from_ui,
                             const Bytes& fax_list) {
    settings["job_headers_from_ui"] = from_ui ? 1L : 0L;
    const std::size_t before = vplat::spool_jobs(printer_).size();
    ClearCalls();
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    EXPECT_TRUE(MakeDc(JobDevmode(settings)));
    DOCINFOW di{sizeof(DOCINFOW), u"Header forms", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc_, &di), 0) << GetLastError();
    if (!fax_list.empty())
      EXPECT_EQ(ExtEscape(dc_, 0x5024, static_cast<int>(fax_list.size()), reinterpret_cast<LPCSTR>(fax_list.data()),
                          0, nullptr),
                1);
    EXPECT_GT(StartPage(dc_), 0);
    EXPECT_TRUE(Rectangle(dc_, 0, 0, 20, 20));
    EXPECT_GT(EndPage(dc_), 0);
    EXPECT_GT(EndDoc(dc_), 0) << GetLastError();
    const auto tables = CallsOf(Calls(), 0x5025);
    EXPECT_EQ(tables.size(), from_ui ? 1u : 0u);
    for (const vtap::Call& t : tables) EXPECT_EQ(t.answer, 1);
    std::vector<Spooled> out;
    const std::vector<vplat::SpoolJob> jobs = vplat::spool_jobs(printer_);
    for (std::size_t i = before; i < jobs.size(); ++i) {
      std::ifstream in(vplat::spool_file_of_job(jobs[i].id).value_or(""), std::ios::binary);
      out.push_back(Split(vtest::ReadAllBytes(in)));
    }
    return out;
  }

  // Prints both ways. vorlui's headers hold the lines `expected` (patterns,
  // in order, one list per spool job), and vorlgfx's own the same; every
  // PCL XL part decodes with `pages` / 2 pages over its spool jobs, and goes
  // into `parts` for the interpreter.
  void CheckBothWays(const std::map<std::string, runner::SettingValue>& settings,
                     const std::vector<std::vector<std::string>>& expected, int pages, const Bytes& fax_list,
                     Bytes& parts) {
    const std::vector<Spooled> from_ui = Print(settings, true, fax_list);
    const std::vector<Spooled> own = Print(settings, false, fax_list);
    ASSERT_EQ(from_ui.size(), expected.size());
    ASSERT_EQ(own.size(), expected.size());
    for (std::size_t j = 0; j < expected.size(); ++j) {
      SCOPED_TRACE("spool job " + std::to_string(j + 1));
      EXPECT_EQ(Trimmed(from_ui[j].header), own[j].header);
      ASSERT_EQ(from_ui[j].header.size(), expected[j].size());
      for (std::size_t k = 0; k < expected[j].size(); ++k)
        EXPECT_TRUE(std::regex_match(from_ui[j].header[k], std::regex(expected[j][k])))
            << "line " << k + 1 << ": " << from_ui[j].header[k] << "\n  expected " << expected[j][k];
      for (const Spooled* s : {&from_ui[j], &own[j]}) {
        const auto decoded = vtest::xl::DecodeJob(s->xl);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        // Every spool job carries its share of the pages.
        EXPECT_EQ(std::count_if(decoded.job.ops.begin(), decoded.job.ops.end(),
                                [](const auto& o) { return o.op() == vtest::xl::XLOperator::BeginPage; }),
                  pages / static_cast<int>(2 * expected.size()));
        // The fax cover block is for the printer alone.
        const Bytes xl = vtest::xl::WithoutVendorBlocks(s->xl, decoded.job.blocks);
        parts.insert(parts.end(), kUel.begin(), kUel.end());
        parts.insert(parts.end(), xl.begin(), xl.end());
      }
    }
  }

  // The parts rendered as `pages` pages, kept as PNG files named by `name`.
  void Render(Bytes parts, int pages, const std::string& name) {
    parts.insert(parts.end(), kUel.begin(), kUel.end());
    const auto file = machine_.root() / "parts.prn";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(parts.data()),
                                                static_cast<std::streamsize>(parts.size()));
    RenderFile(file, pages, name);
  }

  // A stream in a file rendered as `pages` pages, kept as PNG files named by
  // `name`.
  void RenderFile(const std::filesystem::path& file, int pages, const std::string& name) {
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    const auto out = machine_.root() / ("rendered-" + name);
    const auto log = machine_.root() / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + file.string() + "' '" + out.string() +
                                "' 30 " + std::to_string(pages) + " > '" + log.string() + "' 2>&1";
    const int rendered = std::system(command.c_str());
    std::ifstream said(log);
    ASSERT_EQ(rendered, 0) << vtest::ReadAllText(said);
    for (int n = 1; n <= pages; ++n) {
      const std::string page = "page-" + std::to_string(n) + ".png";
      std::filesystem::copy_file(out / page, ::testing::TempDir() + "vorlui_header_" + name + "_" + page,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // Checks a job printed both ways and renders all its parts.
  void PrintsBothWays(const std::map<std::string, runner::SettingValue>& settings,
                      const std::vector<std::vector<std::string>>& expected, int pages, const std::string& name,
                      const Bytes& fax_list = {}) {
    Bytes parts;
    CheckBothWays(settings, expected, pages, fax_list, parts);
    if (HasFatalFailure()) return;
    Render(std::move(parts), pages, name);
  }

  ModelFiles model_;
  bool fax_;
};

// The comment lines every header begins with (the date and time left out).
const std::string kDocumentLine = "@PJL COMMENT DNAME=Header forms";

class RowsModelTest : public JobHeaderTest {
 protected:
  RowsModelTest() : JobHeaderTest({VORLUI_TEST_MODEL_DIR, "VORLC35R.DDD", "VORLROWB.DDD"}, false) {}
};

class BareAttributesModelTest : public JobHeaderTest {
 protected:
  BareAttributesModelTest() : JobHeaderTest({VORLUI_TEST_MODEL_DIR, "VORLC35N.DDD", "VORLBARB.DDD"}, false) {}
};

const std::map<std::string, runner::SettingValue> kBookletInSets = {
    {"paper", std::string("A4")}, {"page_layout", 2L}, {"booklet_mode", 1L}, {"booklet_subset_jobs", 1L}};

// In JOBATTR mode the attributes and the set's place are JOBATTR lines;
// the model's ready message stands among them.
TEST_F(RowsModelTest, ABookletWithTheModelsOwnRowPrintsBothWays) {
  PrintsBothWays(kBookletInSets,
                 {{kDocumentLine,
                   "@PJL JOB MODE=PRINTER",
                   "@PJL RDYMSG DISPLAY=\"Printing\"",
                   "@PJL SET QTY=1",
                   "@PJL SET JOBATTR=\"@BKTP=2\" {12}",  // the set's place of 38, its number written in
                   "@PJL SET JOBATTR=\"@NUPC=1\"",
                   "@PJL SET JOBATTR=\"@HOAD=127\\.0\\.0\\.1\"",
                   "@PJL SET JOBATTR=\"@JOOW=5:0:0:User\\\\WORKSTATION\"",
                   "@PJL SET JOBATTR=\"@HONM=WORKSTATION\"",
                   "@PJL ENTER LANGUAGE=PCLXL"}},
                 2, "jobattr");
}

// Outside JOBATTR mode the same attributes are lines of their own, the
// set's place among them.
TEST_F(BareAttributesModelTest, ABookletWithBareAttributesPrintsBothWays) {
  PrintsBothWays(kBookletInSets,
                 {{kDocumentLine,
                   "@PJL JOB MODE=PRINTER",
                   "@PJL RDYMSG DISPLAY=\"Printing\"",
                   "@PJL SET QTY=1",
                   "@BKTP=2 {13}",  // the set's place of 20, its number written in
                   "@NUPC=1",
                   "@HOAD=127\\.0\\.0\\.1",
                   "@JOOW=5:0:0:User\\\\WORKSTATION",
                   "@HONM=WORKSTATION",
                   "@PJL ENTER LANGUAGE=PCLXL"}},
                 2, "bare");
}

class FaxModelTest : public JobHeaderTest {
 protected:
  FaxModelTest() : JobHeaderTest({VORL_MODEL_DIR, "VORLC35F.DDD", "VORLFAXB.DDD"}, true) {}
};

class BareFaxModelTest : public JobHeaderTest {
 protected:
  BareFaxModelTest() : JobHeaderTest({VORLUI_TEST_MODEL_DIR, "VORLC35G.DDD", "VORLFXNB.DDD"}, true) {}
};

// Two destinations, a job and a header for each, each job with its cover page.
const std::map<std::string, runner::SettingValue> kFaxToTwo = {
    {"paper", std::string("A4")}, {"fax_cover", 1L}, {"fax_destinations", 2L}, {"fax_one_header", 0L}};

// The header of the fax model's job to these destinations.
std::vector<std::string> FaxJobAttributeHeader(const std::vector<std::string>& numbers) {
  std::vector<std::string> lines = {kDocumentLine,
                                    "@PJL JOB MODE=FAX",
                                    "@PJL SET JOBATTR=\"@JOAU=User\"",
                                    "@PJL SET JOBATTR=\"@JOBN=Header forms\"",
                                    "@PJL SET JOBATTR=\"@NUPC=0\"",
                                    "@PJL SET JOBATTR=\"@HOAD=127\\.0\\.0\\.1\"",
                                    "@PJL SET JOBATTR=\"@JOOW=5:0:0:User\\\\WORKSTATION\"",
                                    "@PJL SET JOBATTR=\"@HONM=WORKSTATION\""};
  for (const std::string& number : numbers)
    lines.push_back("@PJL SET JOBATTR=\"@FAEN='" + number + "'\"");  // ends in CR LF
  lines.insert(lines.end(), {"@PJL SET QTY=1", "@PJL SET RENDERMODE=COLOR", "@PJL SET RESOLUTION=600",
                             "@PJL ENTER LANGUAGE=PCLXL"});
  return lines;
}

TEST_F(FaxModelTest, FaxDestinationLinesInJobAttributesPrintBothWays) {
  const Bytes list = StoreFaxDestinations({"111", "222"});
  std::vector<std::vector<std::string>> expected;
  for (const char* number : {"111", "222"}) expected.push_back(FaxJobAttributeHeader({number}));
  PrintsBothWays(kFaxToTwo, expected, 8, "fax_jobattr", list);
}

TEST_F(BareFaxModelTest, BareFaxDestinationLinesPrintBothWays) {
  const Bytes list = StoreFaxDestinations({"111", "222"});
  std::vector<std::vector<std::string>> expected;
  for (const char* number : {"111", "222"})
    expected.push_back({kDocumentLine,
                        "@PJL JOB MODE=FAX",
                        "@NUPC=0",
                        "@HOAD=127\\.0\\.0\\.1",
                        "@JOOW=5:0:0:User\\\\WORKSTATION",
                        "@HONM=WORKSTATION",
                        "@FAEN='" + std::string(number) + "'",  // ends in CR LF
                        "@PJL SET QTY=1",
                        "@PJL ENTER LANGUAGE=PCLXL"});
  PrintsBothWays(kFaxToTwo, expected, 8, "fax_bare", list);
}

// The destinations a user chose for the printer, as its printer data holds
// them, with no application handing vorlgfx a list: each reaches the stream
// with its own header line, vorlui building the headers or vorlgfx. With a
// header per destination each gets a spool job of its own, cover page or
// none; with one header for all, that header names them all.
TEST_F(FaxModelTest, EveryDestinationStoredForThePrinterIsSentBothWays) {
  struct Case {
    const char* name;
    std::vector<std::string> numbers;
    long cover;
    long one_header;
  };
  const Case cases[] = {
      {"two, each with a cover page", {"111", "222"}, 1, 0},
      {"three, without a cover page", {"111", "222", "333"}, 0, 0},
      {"three in one header", {"111", "222", "333"}, 0, 1},
  };
  Bytes parts;
  int pages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)StoreFaxDestinations(c.numbers);
    // The headers of the spool jobs, in queue order.
    std::vector<std::vector<std::string>> expected;
    if (c.one_header) expected.push_back(FaxJobAttributeHeader(c.numbers));
    else
      for (const std::string& n : c.numbers) expected.push_back(FaxJobAttributeHeader({n}));
    const int case_pages = 2 * (c.cover ? 2 : 1) * static_cast<int>(expected.size());
    CheckBothWays({{"paper", std::string("A4")},
                   {"fax_cover", c.cover},
                   {"fax_destinations", static_cast<long>(c.numbers.size())},
                   {"fax_one_header", c.one_header}},
                  expected, case_pages, {}, parts);
    pages += case_pages;
  }
  if (HasFailure()) return;
  Render(std::move(parts), pages, "stored_fax");
}

// A fax whose stored list does not hold the destinations the job counts, or
// that finds no list, goes to none of them rather than to some, by either
// header road: the job fails with the driver's words and leaves no job.
TEST_F(FaxModelTest, AFaxWhoseListDoesNotHoldItsDestinationsFailsSayingWhy) {
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    const char* said;
  };
  const Case cases[] = {
      {"no list stored", {}, "no list of them was found."},
      {"three stored", {"111", "222", "333"}, "its list of destinations holds 3."},
  };
  std::string error;
  const auto doc = runner::parse_document(
      R"({"title": "Fax", "pages": [{"items": [{"type": "rect", "x": 10, "y": 10, "w": 20, "h": 20}]}]})", {}, error);
  ASSERT_TRUE(doc) << error;
  for (const Case& c : cases) {
    if (!c.stored.empty()) (void)StoreFaxDestinations(c.stored);
    for (const long from_ui : {1L, 0L}) {
      SCOPED_TRACE(std::string(c.name) + (from_ui ? ", vorlui's header" : ", vorlgfx's header"));
      error.clear();
      const auto job = runner::print_document(
          *doc, package_.printer,
          JobDevmode({{"job_headers_from_ui", from_ui}, {"fax_destinations", 2L}, {"fax_one_header", 0L}}), nullptr,
          error);
      EXPECT_FALSE(job);
      EXPECT_EQ(error, "page 1, item 1 (rect) failed: the driver said \"The fax is not sent: it is to go to 2 "
                       "destinations, but " + std::string(c.said) + "\" (error 13)");
      EXPECT_TRUE(vplat::spool_jobs(printer_).empty());
    }
  }
}

// A model and what its item table does with the switch into PCL XL.
struct SwitchCase {
  const char* name;
  ModelFiles model;
  bool prints;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// Each model printed by both header roads: a header with its one switch at
// the end prints, and the printer reads the whole job as its two pages; a
// faulty table (no switch, or a row after it) is refused alike by both,
// saying so, not with an error some earlier call left behind, and leaves no
// job that a printer would read as garbage.
class LanguageSwitchTest : public JobHeaderTest, public ::testing::WithParamInterface<SwitchCase> {
 protected:
  LanguageSwitchTest() : JobHeaderTest(GetParam().model, false) {}
};

TEST_P(LanguageSwitchTest, BothHeaderRoadsPrintOrRefuseAlike) {
  const SwitchCase& c = GetParam();
  std::string error;
  const auto doc = runner::parse_document(
      R"({"title": "Switch", "pages": [{"items": [{"type": "rect", "x": 10, "y": 10, "w": 20, "h": 20}]},
                                        {"items": [{"type": "rect", "x": 40, "y": 40, "w": 20, "h": 20}]}]})",
      {}, error);
  ASSERT_TRUE(doc) << error;
  std::vector<std::pair<std::filesystem::path, std::string>> printed;
  for (const long from_ui : {1L, 0L}) {
    SCOPED_TRACE(from_ui ? "vorlui's header" : "vorlgfx's header");
    error.clear();
    ClearCalls();
    // A stale error from before the job must not be taken for the cause.
    SetLastError(ERROR_FILE_NOT_FOUND);
    const auto job =
        runner::print_document(*doc, package_.printer, JobDevmode({{"job_headers_from_ui", from_ui}}), nullptr, error);
    const auto tables = CallsOf(Calls(), 0x5025);
    ASSERT_EQ(tables.size(), from_ui ? 1u : 0u);
    if (!c.prints) {
      EXPECT_FALSE(job);
      EXPECT_EQ(error, std::string(from_ui ? "starting the document" : "page 1, item 1 (rect)") +
                           " failed: The printer command is invalid. (error 1803)");
      if (from_ui) EXPECT_EQ(tables[0].answer, -1);
      EXPECT_TRUE(vplat::spool_jobs(printer_).empty());
      continue;
    }
    ASSERT_TRUE(job) << error;
    if (from_ui) EXPECT_EQ(tables[0].answer, 1);
    const auto file = vplat::spool_file_of_job(*job);
    ASSERT_TRUE(file);
    printed.emplace_back(*file, std::string(c.name) + (from_ui ? "_ui" : "_own"));
  }
  // The whole job as the printer gets it, header and all.
  for (const auto& [file, name] : printed) {
    SCOPED_TRACE(name);
    RenderFile(file, 2, "switch_" + name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, LanguageSwitchTest,
    ::testing::Values(SwitchCase{"WithTheSwitch", {VORLUI_TEST_MODEL_DIR, "VORLC35R.DDD", "VORLROWB.DDD"}, true},
                      SwitchCase{"WithoutTheSwitch", {VORLUI_TEST_MODEL_DIR, "VORLC35W.DDD", "VORLNSWB.DDD"}, false},
                      SwitchCase{"WithARowAfterTheSwitch", {VORLUI_TEST_MODEL_DIR, "VORLC35Z.DDD", "VORLERLB.DDD"},
                                 false}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlui_test
