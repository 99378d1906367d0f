// Printers whose models write their PJL job headers otherwise than the
// sample model: a row of the model's own, the job attributes outside JOBATTR
// mode as lines of their own with the booklet set's place among them, and
// fax destination lines in either form. Each job is printed through vorlgfx
// twice, vorlui building the header and vorlgfx building it, and carries the
// same header both ways; the PCL XL part of each stream (GhostPCL stops
// reading PJL at a bare attribute line, so the part after the language
// switch is what it is given) is decoded and rendered. A model whose header
// leaves its frame fails the job with words that say why.
#include <gtest/gtest.h>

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
  // PCL XL part decodes, and all of them render as `pages` pages in all.
  void PrintsBothWays(const std::map<std::string, runner::SettingValue>& settings,
                      const std::vector<std::vector<std::string>>& expected, int pages, const std::string& name,
                      const Bytes& fax_list = {}) {
    const std::vector<Spooled> from_ui = Print(settings, true, fax_list);
    const std::vector<Spooled> own = Print(settings, false, fax_list);
    ASSERT_EQ(from_ui.size(), expected.size());
    ASSERT_EQ(own.size(), expected.size());
    Bytes parts;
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
        // The fax cover block is for the printer alone.
        const Bytes xl = vtest::xl::WithoutVendorBlocks(s->xl, decoded.job.blocks);
        parts.insert(parts.end(), kUel.begin(), kUel.end());
        parts.insert(parts.end(), xl.begin(), xl.end());
      }
    }
    parts.insert(parts.end(), kUel.begin(), kUel.end());

    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    const auto file = machine_.root() / "parts.prn";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(parts.data()),
                                                static_cast<std::streamsize>(parts.size()));
    const auto out = machine_.root() / "rendered";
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

TEST_F(FaxModelTest, FaxDestinationLinesInJobAttributesPrintBothWays) {
  const Bytes list = StoreFaxDestinations({"111", "222"});
  std::vector<std::vector<std::string>> expected;
  for (const char* number : {"111", "222"})
    expected.push_back({kDocumentLine,
                        "@PJL JOB MODE=FAX",
                        "@PJL SET JOBATTR=\"@JOAU=User\"",
                        "@PJL SET JOBATTR=\"@JOBN=Header forms\"",
                        "@PJL SET JOBATTR=\"@NUPC=0\"",
                        "@PJL SET JOBATTR=\"@HOAD=127\\.0\\.0\\.1\"",
                        "@PJL SET JOBATTR=\"@JOOW=5:0:0:User\\\\WORKSTATION\"",
                        "@PJL SET JOBATTR=\"@HONM=WORKSTATION\"",
                        "@PJL SET JOBATTR=\"@FAEN='" + std::string(number) + "'\"",  // ends in CR LF
                        "@PJL SET QTY=1",
                        "@PJL SET RENDERMODE=COLOR",
                        "@PJL SET RESOLUTION=600",
                        "@PJL ENTER LANGUAGE=PCLXL"});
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

// A faulty model whose item table goes on after the switch into PCL XL: the
// header vorlui builds is refused, and the job fails saying so, not with an
// error some earlier call left behind.
class SwitchEarlyModelTest : public JobHeaderTest {
 protected:
  SwitchEarlyModelTest() : JobHeaderTest({VORLUI_TEST_MODEL_DIR, "VORLC35Z.DDD", "VORLERLB.DDD"}, false) {}
};

TEST_F(SwitchEarlyModelTest, ARefusedHeaderFailsTheJobNamingItsCause) {
  std::string error;
  const auto doc = runner::parse_document(R"({"title": "Early", "pages": [{"items": []}]})", {}, error);
  ASSERT_TRUE(doc) << error;
  // A stale error from before the job must not be taken for the cause.
  SetLastError(ERROR_FILE_NOT_FOUND);
  const auto job = runner::print_document(*doc, package_.printer, JobDevmode({{"job_headers_from_ui", 1L}}),
                                          nullptr, error);
  EXPECT_FALSE(job);
  EXPECT_EQ(error, "starting the document failed: The printer command is invalid. (error 1803)");
  const auto tables = CallsOf(Calls(), 0x5025);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].answer, -1);
}

}  // namespace
}  // namespace vorlui_test
