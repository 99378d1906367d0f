// PCL held jobs whose entries the driver reads back with one call of those
// reads failing: a box job's name from the settings file the runner makes
// for it, a secure job's user and PIN kept for the machine's user. The job
// prints the clean job, or fails naming the failed call's own error; it is
// never refused for an entry that is there but could not be read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fault_sweep.h"
#include "job_runs.h"

namespace vtest::e2e {
namespace {

// Every how many calls of each read a run fails it, from the first call
// the clean job makes to the last before its first page; the sanitizer
// build, several times slower, fails fewer.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kStrideScale = 3;
#else
constexpr unsigned long kStrideScale = 1;
#endif

// A read and every how many of its calls a run fails it (the printer's
// record is read in runs of nine calls).
struct Read {
  const char* call;
  unsigned long stride;
};
struct Case {
  const char* name;
  std::vector<std::string> first;  // the job that installs the printer and keeps what the next reads back
  std::vector<std::string> job;    // the job whose reads fail
  std::vector<Read> reads;
};

TEST(HeldJobFaults, AnEntryThatCannotBeReadIsNamedByItsReadNotRefusedAsMissing) {
  const fs::path dir = FreshDirectory("held_job_faults");
  std::ofstream(dir / "pin.txt") << "1234\n";
  const std::string pin = "secure_pin=@" + (dir / "pin.txt").string();
  const std::vector<std::string> box = {"job_mode=3", "box_number=5", "job_name=Boxjob"};
  const Case cases[] = {
      {"box job's settings file", {}, box, {{"CreateFileW", 1}, {"GetFileSizeEx", 1}, {"ReadFile", 1}}},
      {"secure job's kept user and PIN", {"job_mode=1", "secure_user=ann", pin}, {"job_mode=1"},
       {{"GetPrinterDataW", 8}}},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path here = dir / std::to_string(case_number++);
    fs::create_directories(here);
    const SampleJob job(here / "machine", here / "job.prn");
    FaultOptions first;
    first.settings = c.first;
    const JobExit installed = job.Run(first);
    ASSERT_TRUE(installed.exited && installed.code == 0) << installed.Describe();
    FaultOptions clean;
    clean.settings = c.job;
    clean.calls_before_page = here / "calls-before.txt";
    const JobExit e = job.Run(clean);
    ASSERT_TRUE(e.exited && e.code == 0) << e.Describe();
    const auto reference = ReadBytes(job.output());
    const auto calls = ReadCalls(here / "calls-before.txt");
    for (const Read& read : c.reads) {
      unsigned long count = 0;
      for (const auto& [name, n] : calls)
        if (name == read.call) count = n;
      ASSERT_GT(count, 0u) << read.call;
      for (unsigned long skip = 0; skip < count; skip += read.stride * kStrideScale) {
        SCOPED_TRACE(std::string(read.call) + " failing after " + std::to_string(skip) + " calls");
        fs::remove(job.output());
        FaultOptions fault = clean;
        fault.calls_before_page.clear();
        fault.fail = read.call;
        fault.skip = skip;
        const JobExit run = job.Run(fault);
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_TRUE(run.code == 0 || run.code == 1) << run.Describe();
        EXPECT_EQ(run.messages.find(" needs "), std::string::npos) << run.messages;
        EXPECT_EQ(run.messages.find("cannot be set to"), std::string::npos) << run.messages;
        if (run.code == 0) {
          EXPECT_TRUE(ReadBytes(job.output()) == reference) << "printed over another job";
        } else {
          EXPECT_EQ(UnnamedCause(run.messages), "");
          if (const auto injected = InjectedError(run.messages))
            EXPECT_EQ(ForeignCause(run.messages, read.call, *injected), "");
        }
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vtest::e2e
