// A fault of every stand-in call the main job makes, at a spread of its
// calls and, for the calls that read the job's settings, at every call before
// the first page, each in a print process of its own. Whatever fails, the
// process does not crash or hang; a job printed otherwise than the clean job
// is reported failed, unless the driver took a fallback its design names and
// its trace log says so, and then the job's settings still print as the
// clean job's; a failed job names what failed it, by the failed call's own
// error; no temporary file is left; and the spool holds the whole job, which
// decodes to its trailer, or nothing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "fault_sweep.h"
#include "job_compare.h"
#include "job_runs.h"
#include "vplat/errors.h"
#include "xl_decoder.h"

namespace vtest::e2e {
namespace {

// The sweep runs in shards, each a suite of its own, so that ctest (which
// runs a suite a process) runs them side by side; each shard prints into a
// machine of its own. The sanitizer build's shorter sweep needs fewer: its
// last instantiations skip, sparing their clean jobs.
constexpr int kInstantiated = 12;
#ifdef VORL_SANITIZED_BUILD
constexpr int kShards = 8;
#else
constexpr int kShards = kInstantiated;
#endif

// How many calls of each stand-in call fail, one per run, spread evenly
// from its first call to its last; the default build adds every call of the
// settings reads before the first page. The sanitizer build runs several
// times slower: it fails the first call of each, besides the faults found.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kSpread = 1;
constexpr bool kEverySettingsRead = false;
#else
constexpr unsigned long kSpread = 5;
constexpr bool kEverySettingsRead = true;
#endif

// The fallbacks the driver takes where a call fails, each with the line its
// trace log then holds and what it may print otherwise: the job prints,
// differently, and says why.
struct Fallback {
  const char* call;
  const char* traced;
  JobMask differs;
};
const Fallback kFallbacks[] = {
    // A font whose TrueType data cannot be read is sent as bitmaps.
    {"FONTOBJ_pvTrueTypeFontFile", "its glyphs are sent as bitmaps", {{}, true}},
    // The job's user name when the user's own cannot be read: the machine's
    // default user, else "UnknownUser", in the job's attributes and its
    // annotation.
    {"GetUserNameW",
     "the user's name cannot be read; the job takes",
     {{"@PJL SET JOBATTR=\"@JOAU=", "@PJL SET JOBATTR=\"@JOOW="}, true}},
    // The annotation's date in year-month-day order when the user's order
    // cannot be read.
    {"GetLocaleInfoW", "the user's date order cannot be read", {{}, true}},
};

// Faults that once printed a wrong job reported as printed, left a file or
// a cut job behind, or failed the job without naming why, at the call of the
// clean job where they were found (the calls a traced job makes, counted
// from the runner's start); each runs whatever the spread takes.
const Fault kFoundFaults[] = {
    {"EnumFormsW", 0},               // the forms, matching the application's paper
    {"LoadLibraryW", 4},             // the user-interface DLL, loaded for the DC
    {"GetProcAddress", 3},           // vorldata's entry, reading the DEVMODE's header
    {"MultiByteToWideChar", 0},      // a text setting stored through vorldata
    {"MultiByteToWideChar", 3714},   // a tray's name, telling a blank back side
    {"GlobalAlloc", 122},            // the job's DEVMODE handed to GDI
    {"GetVersionExW", 7},            // the stream header line
    {"GetPrinterW", 9},              // the port in the job stamp
    {"GetComputerNameA", 0},         // the job owner's host
    {"GetDeviceCaps", 0},            // the runner's resolution
    {"Polygon", 1},                  // the watermark's frame
    {"GetTextExtentPoint32W", 0},    // the watermark measured
    {"LoadStringW", 337},            // the text after the page number
    {"WideCharToMultiByte", 195},    // a downloaded font's name
    {"ReadFile", 320},               // the stored copy read back
    {"SetFilePointerEx", 325},       // the page store
    {"WritePrinter", 214},           // the job's bytes half-way
    {"CloseHandle", 395},            // the page store's file closed
    {"DeleteFileW", 0},              // the page store's file deleted
    {"XFORMOBJ_iGetXform", 15},      // a geometric line's transform, its pen's width
    {"MultiByteToWideChar", 287},    // the model's name, checked to take the DEVMODE's private part
    {"MultiByteToWideChar", 303},    // the duplex checked against the model's options in the merge
    {"MultiByteToWideChar", 167},    // a model record read as the DC is made: its cause said
    {"LoadStringW", 29},             // the annotation date's format
    {"WideCharToMultiByte", 54},     // the annotation's user name, to the ANSI code page
    {"MultiByteToWideChar", 1290},   // and back
    {"GlobalAlloc", 147},            // an image's rows, its cause kept through the blocks' cleanup
    {"GlobalLock", 3},               // the same, locked
};

// Failures whose job rightly names another error than the failed call's own.
const OtherCause kOtherCauses[] = {
    // The registry's enumeration fails as its list ends (ERROR_NO_MORE_ITEMS):
    // the stamp it did not list is not found.
    {"RegEnumValueW", ERROR_FILE_NOT_FOUND},
};

// The trace logs of the machine's drivers, as one text.
std::string TraceLogs(const fs::path& machine) {
  std::string text;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(machine / "drive_c" / "DEBUG_LOG" / "WIN2000", ec)) {
    const auto bytes = ReadBytes(e.path());
    text.append(bytes.begin(), bytes.end());
  }
  return text;
}

// What the job may print otherwise after a failure of `call`: only what a
// fallback the trace log names changes.
JobMask MayDiffer(const std::string& call, const std::string& trace) {
  for (const Fallback& f : kFallbacks)
    if (call == f.call && trace.find(f.traced) != std::string::npos) return f.differs;
  return {};
}

class FailPointSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("sweep_" + std::to_string(GetParam()));
    job_ = std::make_unique<SampleJob>(dir_ / "machine", dir_ / "job.prn");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The spool jobs the last run added.
  std::vector<vplat::SpoolJob> NewJobs() {
    std::vector<vplat::SpoolJob> out;
    for (const auto& j : SpoolJobs(job_->machine()))
      if (seen_.insert(j.id).second) out.push_back(j);
    return out;
  }

  fs::path dir_;
  std::unique_ptr<SampleJob> job_;
  std::set<DWORD> seen_;
};

TEST_P(FailPointSweep, AFaultAnywhereLeavesAWholeJobOrNone) {
  if (GetParam() >= kShards) GTEST_SKIP() << "this build sweeps in " << kShards << " shards";
  // The first job installs the driver, which then traces; the second is
  // the clean job, whose calls the sweep fails.
  const JobExit install = job_->Run();
  ASSERT_TRUE(install.exited && install.code == 0) << install.Describe();
  std::ofstream(job_->machine() / "drive_c/windows/system32/spool/drivers/x64/3/vorl.cfg")
      << "[DEFAULT]\r\nLog=0x3\r\n";
  FaultOptions clean;
  clean.calls = dir_ / "calls.txt";
  clean.calls_before_page = dir_ / "calls-before.txt";
  const JobExit e = job_->Run(clean);
  ASSERT_TRUE(e.exited && e.code == 0) << e.Describe();
  NewJobs();
  const auto reference = ReadBytes(job_->output());
  const auto decoded = xl::DecodeJob(reference);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  auto faults = Spread(ReadCalls(dir_ / "calls.txt"), kSpread, kFoundFaults);
  if (kEverySettingsRead) AddEverySettingsRead(faults, ReadCalls(dir_ / "calls-before.txt"));
  ASSERT_GT(faults.size(), 100u);

  const fs::path logs = job_->machine() / "drive_c" / "DEBUG_LOG";
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
    SCOPED_TRACE(f.call + " failing after " + std::to_string(f.skip) + " calls");
    fs::remove(job_->output());
    fs::remove_all(logs);
    FaultOptions fault;
    fault.fail = f.call;
    fault.skip = f.skip;
    const JobExit run = job_->Run(fault);
    ASSERT_TRUE(run.exited) << run.Describe();
    // A failed GetProcAddress reads as an entry the package's DLL lacks: bad
    // input (2) to the runner, which cannot tell the two apart. Any other
    // failure is the machine's (1).
    EXPECT_TRUE(run.code == 0 || run.code == 1 || (run.code == 2 && f.call == "GetProcAddress")) << run.Describe();
    const auto jobs = NewJobs();
    if (run.code == 0) {
      EXPECT_EQ(jobs.size(), 1u);
      const auto printed = ReadBytes(job_->output());
      if (printed != reference) {
        EXPECT_EQ(XlJobDifference(printed, reference, MayDiffer(f.call, TraceLogs(job_->machine()))), "")
            << "reported printed over another job";
      }
    } else {
      EXPECT_TRUE(jobs.empty()) << "the failed job stays in the spool";
      EXPECT_EQ(UnnamedCause(run.messages), "");
      if (const auto injected = InjectedError(run.messages))
        EXPECT_EQ(ForeignCause(run.messages, f.call, *injected, kOtherCauses), "");
    }
    for (const auto& j : jobs) {
      EXPECT_TRUE(j.finished) << "spool job " << j.id << " left unfinished";
      const auto spooled = xl::DecodeJob(SpoolBytes(job_->machine(), j.id));
      EXPECT_TRUE(spooled.ok) << "spool job " << j.id << ": " << spooled.error;
      EXPECT_FALSE(spooled.job.trailer.empty()) << "spool job " << j.id << " has no trailer";
    }
    // (A registration whose removal failed may stay: its file is gone, and
    // the next job's start takes the registration.)
    const auto left = LeftoverFiles(job_->machine());
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Shard0, FailPointSweep, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Shard1, FailPointSweep, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Shard2, FailPointSweep, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(Shard3, FailPointSweep, ::testing::Values(3));
INSTANTIATE_TEST_SUITE_P(Shard4, FailPointSweep, ::testing::Values(4));
INSTANTIATE_TEST_SUITE_P(Shard5, FailPointSweep, ::testing::Values(5));
INSTANTIATE_TEST_SUITE_P(Shard6, FailPointSweep, ::testing::Values(6));
INSTANTIATE_TEST_SUITE_P(Shard7, FailPointSweep, ::testing::Values(7));
INSTANTIATE_TEST_SUITE_P(Shard8, FailPointSweep, ::testing::Values(8));
INSTANTIATE_TEST_SUITE_P(Shard9, FailPointSweep, ::testing::Values(9));
INSTANTIATE_TEST_SUITE_P(Shard10, FailPointSweep, ::testing::Values(10));
INSTANTIATE_TEST_SUITE_P(Shard11, FailPointSweep, ::testing::Values(11));
static_assert(kInstantiated == 12 && kShards <= kInstantiated, "one instantiation a shard");

}  // namespace
}  // namespace vtest::e2e
