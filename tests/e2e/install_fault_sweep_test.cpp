// A fault of each stand-in call a printer's first install makes, for both
// drivers, each in a print process of its own on a fresh machine: the
// install job prints the clean job, or fails naming the failed call's own
// error and leaves no spool job; either way the next job into that machine
// prints the clean job, as a printer whose set-up failed is made again
// whole. The calls of the install are those of the install alone, and those
// the first job makes before its first page beyond what a job on an
// installed machine makes (the stores made at their first use); each fails
// at its first few calls and at a spread of the others.
//
// VORL_INSTALL_SWEEP_EVERY=1 in the environment fails every call of the
// install instead, each once (thousands of runs: a sweep to run by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <cstdlib>
#include <map>
#include <set>

#include "fault_sweep.h"
#include "job_compare.h"
#include "job_runs.h"
#include "vplat/errors.h"

namespace vtest::e2e {
namespace {

// Each driver's sweep runs in shards, each a suite of its own, so that ctest
// runs them side by side.
constexpr int kShards = 3;

// How often each call of the install fails, one run each: its first calls,
// then a spread from the next to its last. The sanitizer build, several
// times slower, fails the first call of every third call of the install,
// and the faults found.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kFirst = 1;
constexpr unsigned long kSpread = 0;
constexpr std::size_t kCallSample = 3;
#else
constexpr unsigned long kFirst = 2;
constexpr unsigned long kSpread = 2;
constexpr std::size_t kCallSample = 1;
#endif

struct Driver {
  const char* name;
  const Package* package;
  // Faults that once left a printer no job printed on, or named another
  // error than their own, at the call of the install where they were found.
  std::vector<Fault> found;
  // Failures whose job rightly names another error than the failed call's.
  std::vector<OtherCause> other_causes;
};

const Driver kDrivers[] = {
    {"pcl",
     &kPclPackage,
     {
         // The printer's settings record not stored by the set-up event,
         // which answers TRUE whatever fails.
         {"GlobalAlloc", 2},
         {"GlobalAlloc", 28},
         {"MultiByteToWideChar", 52},
         {"MultiByteToWideChar", 697},
     },
     {}},
    {"ps",
     &kPsPackage,
     {
         // The set-up's error overwritten by the sweep of other printers'
         // settings that follows it.
         {"CreateFileW", 1},
     },
     {
         // A plug-in whose start-up fails is refused by the loader with the
         // loader's own error, as the platform's loader refuses it.
         {"GetProcessHeap", ERROR_DLL_INIT_FAILED},
         {"HeapCreate", ERROR_DLL_INIT_FAILED},
         {"HeapAlloc", ERROR_DLL_INIT_FAILED},
         {"GetModuleFileNameW", ERROR_DLL_INIT_FAILED},
         // FindResourceW's own failure is the resource's absence.
         {"FindResourceW", ERROR_RESOURCE_TYPE_NOT_FOUND},
     }},
};

// The calls of the install: each call of the install alone, or that the
// first job makes more often than a job on an installed machine, with the
// larger number (the install comes first in the job).
CallCounts InstallCalls(const CallCounts& install, const CallCounts& first, const CallCounts& again) {
  std::map<std::string, unsigned long> more(install.begin(), install.end());
  const std::map<std::string, unsigned long> later(again.begin(), again.end());
  for (const auto& [call, count] : first) {
    const auto seen = later.find(call);
    const unsigned long before = seen == later.end() ? 0 : seen->second;
    if (count > before) more[call] = std::max(more[call], count - before);
  }
  return CallCounts(more.begin(), more.end());
}

// The faults of a driver's sweep: each sampled call's first kFirst calls and
// kSpread more spread evenly from the next to its last (every call of each
// with `every`), then the faults found.
std::vector<Fault> InstallFaults(const CallCounts& install, const std::vector<Fault>& found, bool every) {
  std::vector<Fault> out;
  for (std::size_t i = 0; i < install.size(); ++i) {
    if (!every && i % kCallSample != 0) continue;
    const auto& [call, count] = install[i];
    std::set<unsigned long> skips;
    for (unsigned long k = 0; k < count && (every || k < kFirst); ++k) skips.insert(k);
    for (unsigned long i = 0; !every && count > kFirst && i < kSpread; ++i)
      skips.insert(kSpread == 1 ? count - 1 : kFirst + i * (count - 1 - kFirst) / (kSpread - 1));
    for (unsigned long s : skips) out.push_back({call, s});
  }
  for (const Fault& f : found)
    if (std::none_of(out.begin(), out.end(), [&](const Fault& o) { return o.call == f.call && o.skip == f.skip; }))
      out.push_back(f);
  return out;
}

class InstallFaultSweep : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    const auto [driver, shard] = GetParam();
    dir_ = FreshDirectory(std::string("install_") + kDrivers[driver].name + "_" + std::to_string(shard));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_P(InstallFaultSweep, AFailedInstallLeavesAMachineTheNextJobPrintsOn) {
  const auto [index, shard] = GetParam();
  const Driver& driver = kDrivers[index];
  const Package& package = *driver.package;
  // The install alone; the clean first job installs the printer, the second
  // prints on it.
  FaultOptions alone;
  alone.install_calls = dir_ / "calls-install.txt";
  const JobExit counted = SampleJob(dir_ / "counted", dir_ / "counted.prn", package).Run(alone);
  ASSERT_TRUE(counted.exited && counted.code == 0) << counted.Describe();
  const SampleJob clean(dir_ / "clean", dir_ / "clean.prn", package);
  FaultOptions first, again;
  first.calls_before_page = dir_ / "calls-first.txt";
  again.calls_before_page = dir_ / "calls-again.txt";
  const JobExit installed = clean.Run(first);
  ASSERT_TRUE(installed.exited && installed.code == 0) << installed.Describe();
  const auto reference = ReadBytes(clean.output());
  ASSERT_FALSE(reference.empty());
  const JobExit printed = clean.Run(again);
  ASSERT_TRUE(printed.exited && printed.code == 0) << printed.Describe();
  const CallCounts install = InstallCalls(ReadCalls(dir_ / "calls-install.txt"), ReadCalls(dir_ / "calls-first.txt"),
                                          ReadCalls(dir_ / "calls-again.txt"));
  ASSERT_GT(install.size(), 10u);
  const auto faults = InstallFaults(install, driver.found, std::getenv("VORL_INSTALL_SWEEP_EVERY") != nullptr);

  const fs::path run_dir = dir_ / "run";
  std::size_t runs = 0, failed = 0, unfired = 0;
  for (std::size_t i = static_cast<std::size_t>(shard); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
    SCOPED_TRACE(std::string(driver.name) + ": " + f.call + " failing after " + std::to_string(f.skip) + " calls");
    fs::remove_all(run_dir);
    fs::create_directories(run_dir);
    const SampleJob job(run_dir / "machine", run_dir / "job.prn", package);
    FaultOptions fault;
    fault.fail = f.call;
    fault.skip = f.skip;
    const JobExit run = job.Run(fault);
    ASSERT_TRUE(run.exited) << run.Describe();
    ++runs;
    unfired += InjectedError(run.messages) ? 0 : 1;
    // A failed GetProcAddress reads as an entry the package's DLL lacks: bad
    // input (2) to the runner. Any other failure is the machine's (1).
    EXPECT_TRUE(run.code == 0 || run.code == 1 || (run.code == 2 && f.call == "GetProcAddress")) << run.Describe();
    if (run.code == 0) {
      EXPECT_EQ(JobDifference(package, ReadBytes(job.output()), reference), "") << "reported printed over another job";
      continue;
    }
    ++failed;
    EXPECT_TRUE(SpoolJobs(job.machine(), package.printer).empty()) << "the failed job stays in the spool";
    EXPECT_EQ(UnnamedCause(run.messages), "");
    if (const auto injected = InjectedError(run.messages))
      EXPECT_EQ(ForeignCause(run.messages, f.call, *injected, driver.other_causes), "");
    fs::remove(job.output());
    const JobExit next = job.Run();
    ASSERT_TRUE(next.exited && next.code == 0) << "the next job: " << next.Describe();
    EXPECT_EQ(JobDifference(package, ReadBytes(job.output()), reference), "") << "the next job prints another job";
  }
  std::cout << driver.name << ", shard " << shard << ": " << runs << " installs with a fault, " << failed
            << " failed and were followed by a next job, " << runs - failed << " printed (" << unfired
            << " of them with the fault not reached)\n";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string(kDrivers[std::get<0>(info.param)].name) + "_shard" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Pcl0, InstallFaultSweep, ::testing::Values(std::tuple(0, 0)), CaseName);
INSTANTIATE_TEST_SUITE_P(Pcl1, InstallFaultSweep, ::testing::Values(std::tuple(0, 1)), CaseName);
INSTANTIATE_TEST_SUITE_P(Pcl2, InstallFaultSweep, ::testing::Values(std::tuple(0, 2)), CaseName);
INSTANTIATE_TEST_SUITE_P(Ps0, InstallFaultSweep, ::testing::Values(std::tuple(1, 0)), CaseName);
INSTANTIATE_TEST_SUITE_P(Ps1, InstallFaultSweep, ::testing::Values(std::tuple(1, 1)), CaseName);
INSTANTIATE_TEST_SUITE_P(Ps2, InstallFaultSweep, ::testing::Values(std::tuple(1, 2)), CaseName);
static_assert(kShards == 3, "one instantiation a shard");

}  // namespace
}  // namespace vtest::e2e
