// The calls a PJL job header's rows need, each failed at every one of its
// calls while a header is built: the header fails. It never comes out whole
// in appearance with a row left out or cut, which would print the job
// without a command that was asked for and report it printed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pjl_fixture.h"
#include "vplat/errors.h"
#include "vplat/fault.h"

using vorl::DDMID;

namespace {

enum class Job {
  kPlain,             // the sample's plain job, JOBATTR mode
  kUtf8,              // the same on a model with UTF-8 PJL text
  kUserDefinedPaper,  // paper from the user-defined slot's form
  kDelayedTomorrow,   // delayed print at a time that has passed today
};

struct Case {
  Job job;
  const char* call;
  DWORD error;  // 0: the call's own
  // Rows of the clean header whose bytes need the call.
  std::vector<const char*> rows;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.call << " failing in job " << static_cast<int>(c.job); }

class PjlHeaderFaultTest : public PjlTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    LoadModel();
    PlainJob();
  }
  void TearDown() override {
    vplat::clear_all_failures();
    PjlTest::TearDown();
  }

  void Prepare(Job job) {
    switch (job) {
      case Job::kPlain: break;
      case Job::kUtf8: LoadModel("VORLUTF8.DDD", "VORLUTFB.DDD", PJL_TEST_MODEL_DIR); break;
      case Job::kUserDefinedPaper:
        AddUserDefinedPaperForm();
        Set(DDMID::MpTrayPaper, 262);
        Set(DDMID::InsertSheetsTray, 4);  // fed from the tray whose edge is MpTrayFeedEdge
        Set(DDMID::MpTrayFeedEdge, 1);
        break;
      case Job::kDelayedTomorrow:
        Set(DDMID::JobType, 4);  // 08:00 has passed at 09:26
        Set(DDMID::DelayHour, 8);
        Set(DDMID::DelayMinute, 0);
        break;
    }
  }
};

TEST_P(PjlHeaderFaultTest, AFailedCallFailsTheHeaderInsteadOfLeavingItsRowOut) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Prepare(c.job));
  vplat::reset_call_counts();
  std::string clean;
  ASSERT_GE(Build(&clean), 0);
  for (const char* row : c.rows) ASSERT_NE(clean.find(row), std::string::npos) << row << " not in\n" << clean;
  const unsigned long calls = vplat::call_count(c.call);
  ASSERT_GT(calls, 0u);
  for (unsigned long k = 0; k < calls; ++k) {
    vplat::inject_failure(c.call, c.error, 1, static_cast<int>(k));
    std::string header;
    const int result = Build(&header);
    vplat::clear_failure(c.call);
    EXPECT_TRUE(result < 0 || header == clean) << "call " << k << " failed; the header reads\n" << header;
  }
}

const Case kCases[] = {
    // The text of every line, a setting's value as much as a row's name.
    {Job::kPlain, "WideCharToMultiByte", 0,
     {"@PJL SET RESOLUTION=600\n", "@PJL SET PAPER=A4\n", "@PJL SET QTY=1\n",
      // the user's name and the document's, read in the ANSI code page
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n", "@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\"\n"}},
    // ANSI values pass through UTF-16 on their way to UTF-8.
    {Job::kUtf8, "MultiByteToWideChar", 0, {"@PJL SET JOBATTR=\"@JOAU=ada\"\n"}},
    {Job::kUtf8, "WideCharToMultiByte", 0, {"@PJL SET STRINGCODESET=UTF8\n", "@PJL SET JOBATTR=\"@JOAU=ada\"\n"}},
    // A spooler that cannot answer is no form that does not exist.
    {Job::kUserDefinedPaper, "GetFormW", ERROR_NOT_ENOUGH_MEMORY, {"@PJL SET PAPER=UNFIXED:297:210\n"}},
    {Job::kUserDefinedPaper, "GetFormW", RPC_S_SERVER_UNAVAILABLE, {"@PJL SET PAPER=UNFIXED:297:210\n"}},
    // Tomorrow's date, counted through a file time.
    {Job::kDelayedTomorrow, "SystemTimeToFileTime", 0, {"@PJL SET JOBATTR=\"@TIME=2026:03:15:08:00\"\n"}},
    {Job::kDelayedTomorrow, "FileTimeToSystemTime", 0, {"@PJL SET JOBATTR=\"@TIME=2026:03:15:08:00\"\n"}},
    // The job-attribute library's lines.
    {Job::kPlain, "LoadLibraryW", 0, {"@PJL SET JOBATTR=\"@HOAD=127.0.0.1\"\n", "@PJL SET JOBATTR=\"@NUPC=0\"\n"}},
};

INSTANTIATE_TEST_SUITE_P(Calls, PjlHeaderFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.call) + "_" + std::to_string(info.index);
                         });

}  // namespace
