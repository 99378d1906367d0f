// The PostScript package's main job with a fault of every stand-in call it
// makes, at a spread of its calls and, for the calls that read the job's
// settings, at every call before the first page, each in a print process of
// its own on a fresh copy of one installed machine. Whatever fails, the
// process does not crash or hang; a job whose stream is not the clean job's
// is reported failed; a failed job names what failed it, by the failed
// call's own error; no file is left behind; and the spool holds the whole job
// or nothing of it. A secure job likewise, with a fault of each call its user
// and PIN pass through: its PIN is never sent or kept in clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fault_sweep.h"
#include "job_compare.h"
#include "job_runs.h"
#include "vplat/errors.h"

namespace vtest::e2e {
namespace {

// Shards, each a suite of its own that ctest runs in a process of its own,
// each printing into machines of its own.
constexpr int kShards = 4;

// How many calls of each stand-in call fail, one per run, spread from its
// first call to its last; the default build adds every call of the settings
// reads before the first page. The sanitizer build, several times slower,
// runs the faults found alone (each once a crash or a wrong stream), so that
// the whole suite keeps within its time.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kSpread = 0;
constexpr bool kEverySettingsRead = false;
#else
constexpr unsigned long kSpread = 3;
constexpr bool kEverySettingsRead = true;
#endif

// Faults that once printed a wrong job reported as printed, crashed, left a
// file behind or failed the job without naming why, at the call of the clean
// job where they were found (the calls a job makes, counted from the
// runner's start).
const Fault kFoundFaults[] = {
    {"HeapAlloc", 2},          // a DC refused as it is made: the UI DLL unloaded with a session open
    {"GetPrinterDriverW", 10},  // the printer's PPD, naming the plug-in's keywords to the host
    {"GetPrinterDriverW", 11},  // the same, for the RGB correction
    {"GetPrinterDataW", 44},    // the printer's job-control form, for the job header
    {"GetPrinterDataW", 54},    // the same, for the trailer
    {"WritePrinter", 23},       // the third page's set-up
    {"WritePrinter", 44},       // the second collated copy, written again at the document's end
    {"CloseHandle", 4},         // the PPD's binary cache written
    {"MultiByteToWideChar", 0},        // the configuration file's path: the document refused for it
    {"HeapAlloc", 3},                  // the room of the job's information, as the DC is made
    {"HeapAlloc", 20},                 // the rendering plug-in's printer data at the document's start
    {"GetPrivateProfileStringW", 0},   // the host's plug-in names in the driver's INI file
    {"GetPrivateProfileSectionA", 0},  // the configuration's section
    {"WideCharToMultiByte", 6},        // the driver's name, naming the configuration's section
};

// Failures whose job rightly names another error than the failed call's own.
const OtherCause kOtherCauses[] = {
    // A plug-in whose start-up fails is refused by the loader with the
    // loader's own error, as the platform's loader refuses it.
    {"GetProcessHeap", ERROR_DLL_INIT_FAILED},
    {"HeapCreate", ERROR_DLL_INIT_FAILED},
    {"HeapAlloc", ERROR_DLL_INIT_FAILED},
    {"GetModuleFileNameW", ERROR_DLL_INIT_FAILED},
    // FindResourceW's own failure is the resource's absence: the driver's
    // version information is then missing.
    {"FindResourceW", ERROR_RESOURCE_TYPE_NOT_FOUND},
};

// The machine's files, by their paths below it.
std::set<std::string> FilesOf(const fs::path& machine) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(machine, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) out.insert(it->path().lexically_relative(machine).generic_string());
  return out;
}

// Files of the machine itself (its database and locks), which any run
// changes.
bool MachineOwnFile(const std::string& path) { return path.find('/') == std::string::npos; }

class PsFailPointSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("ps_sweep_" + std::to_string(GetParam())); }
  void TearDown() override { fs::remove_all(dir_); }

  // The job of one run, on a fresh copy of the installed machine, run with
  // the fault armed.
  JobExit RunFailing(const fs::path& installed, const Fault& f, const std::vector<std::string>& settings,
                     SampleJob& job) const {
    fs::remove_all(run_dir());
    fs::create_directories(run_dir());
    fs::copy(installed, run_dir() / "machine", fs::copy_options::recursive);
    job = SampleJob(run_dir() / "machine", run_dir() / "job.prn", kPsPackage);
    FaultOptions fault;
    fault.fail = f.call;
    fault.skip = f.skip;
    fault.settings = settings;
    return job.Run(fault);
  }
  fs::path run_dir() const { return dir_ / "run"; }

  fs::path dir_;
};

TEST_P(PsFailPointSweep, AFaultAnywhereFailsTheJobOrPrintsItWhole) {
  // The first job installs the driver; the second is the clean job, whose
  // calls the sweep fails, each run on a copy of the machine it left.
  const fs::path installed = dir_ / "installed";
  const SampleJob install(installed, dir_ / "install.prn", kPsPackage);
  const JobExit first = install.Run();
  ASSERT_TRUE(first.exited && first.code == 0) << first.Describe();
  const SampleJob clean_job(installed, dir_ / "clean.prn", kPsPackage);
  FaultOptions clean;
  clean.calls = dir_ / "calls.txt";
  clean.calls_before_page = dir_ / "calls-before.txt";
  const JobExit e = clean_job.Run(clean);
  ASSERT_TRUE(e.exited && e.code == 0) << e.Describe();
  const auto reference = ReadBytes(clean_job.output());
  ASSERT_NE(std::string(reference.begin(), reference.end()).find("%%EOF"), std::string::npos);
  std::set<DWORD> kept;
  for (const auto& j : SpoolJobs(installed, kPsPackage.printer)) kept.insert(j.id);
  const std::set<std::string> files = FilesOf(installed);
  auto faults = Spread(ReadCalls(dir_ / "calls.txt"), kSpread, kFoundFaults);
  if (kEverySettingsRead) AddEverySettingsRead(faults, ReadCalls(dir_ / "calls-before.txt"));
  ASSERT_GE(faults.size(), kSpread == 0 ? std::size(kFoundFaults) : 100u);

  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
    SCOPED_TRACE(f.call + " failing after " + std::to_string(f.skip) + " calls");
    SampleJob job(installed, {}, kPsPackage);
    const JobExit run = RunFailing(installed, f, {}, job);
    ASSERT_TRUE(run.exited) << run.Describe();
    // A failed GetProcAddress reads as an entry the package's DLL lacks: bad
    // input (2) to the runner. Any other failure is the machine's (1).
    EXPECT_TRUE(run.code == 0 || run.code == 1 || (run.code == 2 && f.call == "GetProcAddress")) << run.Describe();
    std::vector<vplat::SpoolJob> jobs;
    for (const auto& j : SpoolJobs(job.machine(), kPsPackage.printer))
      if (!kept.count(j.id)) jobs.push_back(j);
    std::set<std::string> spooled;
    if (run.code == 0) {
      EXPECT_EQ(PsJobDifference(ReadBytes(job.output()), reference), "") << "reported printed over another stream";
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_TRUE(jobs[0].finished);
      EXPECT_EQ(PsJobDifference(SpoolBytes(job.machine(), jobs[0].id), reference), "")
          << "the spool holds another job than the one printed";
      if (const auto file = SpoolFile(job.machine(), jobs[0].id)) spooled.insert(file->generic_string());
    } else {
      EXPECT_TRUE(jobs.empty()) << "the failed job stays in the spool";
      EXPECT_EQ(UnnamedCause(run.messages), "");
      if (const auto injected = InjectedError(run.messages))
        EXPECT_EQ(ForeignCause(run.messages, f.call, *injected, kOtherCauses), "");
    }
    for (const std::string& file : FilesOf(job.machine()))
      EXPECT_TRUE(files.count(file) || spooled.count(file) || MachineOwnFile(file)) << "left behind: " << file;
  }
}

// The calls through which a secure job's user and PIN are read, converted,
// checked, kept for the user and written into its header. A registry read
// or an identity parse that fails answers as a value that is not there (the
// stand-in's failure of RegOpenKeyExW, RegQueryValueExW and UuidFromStringW
// is the "not found" answer), which rightly asks or refuses as for a missing
// text: they are left to the sweep above.
constexpr std::string_view kSecureJobCalls[] = {"GetPrinterDataW", "WideCharToMultiByte", "MultiByteToWideChar",
                                                "GetProcAddress",  "RegCreateKeyExW",     "RegSetValueExW",
                                                "SetPrinterDataW"};

// Faults that once sent or kept the PIN in clear, printed another job name
// or named another cause, at the call of the clean secure job where they
// were found.
const Fault kSecureFoundFaults[] = {
    {"GetPrinterDataW", 2},       // whether the printer takes its PINs scrambled, as the PIN is kept
    {"GetPrinterDataW", 3},       // the printer's identity, naming the user's key the PIN goes into
    {"GetPrinterDataW", 4},       // the same, as the new key's stale neighbours are swept
    {"GetPrinterDataW", 5},       // the same, for the user's name
    {"WideCharToMultiByte", 4},   // the PIN as its rule checks it
    {"WideCharToMultiByte", 7},   // the PIN as it is scrambled
    {"WideCharToMultiByte", 52},  // the kept PIN into the job's information
    {"MultiByteToWideChar", 7},   // the job's name, read for its header
    {"WideCharToMultiByte", 60},  // the job's name, checked for its header
    {"GetProcAddress", 13},       // the printer model's rule that cuts the job's name
};

#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kSecureSpread = 0;
#else
constexpr unsigned long kSecureSpread = 3;
#endif

// A secure job (its user, its PIN from a file, the storage device) with a
// fault of one of those calls, at the faults found and a spread of each
// call. A run prints the clean job byte for byte or fails naming its own
// cause; no run sends the PIN in clear, nor keeps it so: the next job, which
// takes the user and PIN kept, sends the scrambled PIN, or is refused for a
// text the failed run never kept.
TEST_P(PsFailPointSweep, ASecureJobPrintsWholeOrFailsAndNeverSendsOrKeepsItsPinInClear) {
  const fs::path installed = dir_ / "installed";
  const SampleJob install(installed, dir_ / "install.prn", kPsPackage);
  const JobExit first = install.Run();
  ASSERT_TRUE(first.exited && first.code == 0) << first.Describe();
  const fs::path pin = dir_ / "pin";
  std::ofstream(pin) << "1234\n";
  const std::vector<std::string> secure = {"$JobType=Secure", "$StoredJobUserId=ann",
                                           "$StoredJobPassword=@" + pin.string(), "Option2=True"};
  const std::vector<std::string> kept_texts = {"$JobType=Secure", "Option2=True"};
  const std::string clear_key = "HOLDKEY=\"1234\"";
  const auto sends_clear = [&](const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end()).find(clear_key) != std::string::npos;
  };
  // The clean job, on a copy of the installed machine as every run.
  const fs::path clean_machine = dir_ / "clean";
  fs::copy(installed, clean_machine, fs::copy_options::recursive);
  const SampleJob clean_job(clean_machine, dir_ / "clean.prn", kPsPackage);
  FaultOptions clean;
  clean.calls = dir_ / "calls.txt";
  clean.settings = secure;
  const JobExit e = clean_job.Run(clean);
  ASSERT_TRUE(e.exited && e.code == 0) << e.Describe();
  const auto reference = ReadBytes(clean_job.output());
  const std::string text(reference.begin(), reference.end());
  ASSERT_NE(text.find("@PJL SET HOLDKEY=\"eqwW5w==\"\r\n"), std::string::npos);
  ASSERT_NE(text.find("@PJL SET JOBNAME=\"Vorl sample \"\r\n"), std::string::npos);
  CallCounts calls;
  for (const auto& [call, count] : ReadCalls(dir_ / "calls.txt"))
    if (std::find(std::begin(kSecureJobCalls), std::end(kSecureJobCalls), call) != std::end(kSecureJobCalls))
      calls.emplace_back(call, count);
  const auto faults = Spread(calls, kSecureSpread, kSecureFoundFaults);

  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
    SCOPED_TRACE(f.call + " failing after " + std::to_string(f.skip) + " calls");
    SampleJob job(installed, {}, kPsPackage);
    const JobExit run = RunFailing(installed, f, secure, job);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_TRUE(run.code == 0 || run.code == 1 || (run.code == 2 && f.call == "GetProcAddress")) << run.Describe();
    const auto printed = ReadBytes(job.output());
    EXPECT_FALSE(sends_clear(printed)) << "the PIN went out in clear";
    for (const auto& j : SpoolJobs(job.machine(), kPsPackage.printer))
      EXPECT_FALSE(sends_clear(SpoolBytes(job.machine(), j.id))) << "the spool holds the PIN in clear";
    if (run.code == 0) {
      EXPECT_EQ(PsJobDifference(printed, reference), "") << "reported printed over another stream";
    } else {
      EXPECT_EQ(UnnamedCause(run.messages), "");
      if (const auto injected = InjectedError(run.messages))
        EXPECT_EQ(ForeignCause(run.messages, f.call, *injected, kOtherCauses), "");
    }
    // What the run kept for the user, as the next job takes it.
    if (f.call != "GetPrinterDataW" && f.call != "WideCharToMultiByte") continue;
    const SampleJob next(job.machine(), run_dir() / "next.prn", kPsPackage);
    FaultOptions plain;
    plain.settings = kept_texts;
    const JobExit after = next.Run(plain);
    ASSERT_TRUE(after.exited) << after.Describe();
    const auto next_bytes = ReadBytes(next.output());
    EXPECT_FALSE(sends_clear(next_bytes)) << "the PIN was kept in clear";
    if (run.code == 0) {
      EXPECT_EQ(after.code, 0) << after.Describe();
      EXPECT_EQ(PsJobDifference(next_bytes, reference), "") << "the next job is held otherwise";
    } else {
      EXPECT_TRUE(after.code == 0 || (after.code == 2 && after.messages.find("none is given or kept") !=
                                                              std::string::npos))
          << after.Describe();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shard0, PsFailPointSweep, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Shard1, PsFailPointSweep, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Shard2, PsFailPointSweep, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(Shard3, PsFailPointSweep, ::testing::Values(3));
static_assert(kShards == 4, "one instantiation a shard");

}  // namespace
}  // namespace vtest::e2e
