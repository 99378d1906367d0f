// Two print processes on one machine at once, as two users of one computer
// print: each installs the driver and the printer when it finds them
// missing, each job's page store lives beside the other's, and each job's
// start sweeps what earlier jobs left. No job is lost and nothing is left.
#include <gtest/gtest.h>

#include "job_runs.h"

namespace vtest::e2e {
namespace {

// The races show in the normal build's many rounds; the sanitizer build,
// several times slower, checks the memory of a few.
#ifdef VORL_SANITIZED_BUILD
constexpr int kRounds = 5;
#else
constexpr int kRounds = 20;
#endif

// Starts two jobs into `machine` at once and waits for both.
std::array<JobExit, 2> PrintTwice(const fs::path& dir, const fs::path& machine, int round,
                                  std::array<SampleJob, 2>* jobs_out = nullptr) {
  std::array<SampleJob, 2> jobs = {
      SampleJob(machine, dir / ("a" + std::to_string(round) + ".prn")),
      SampleJob(machine, dir / ("b" + std::to_string(round) + ".prn"))};
  std::array<pid_t, 2> pids{};
  for (int k = 0; k < 2; ++k) pids[k] = jobs[k].Start({}, jobs[k].output().string() + ".messages");
  std::array<JobExit, 2> exits;
  for (int k = 0; k < 2; ++k) exits[k] = Wait(pids[k], jobs[k].output().string() + ".messages", 300);
  if (jobs_out) *jobs_out = jobs;
  return exits;
}

TEST(ConcurrentPrint, TwoProcessesPrintingToOneMachineLoseNoJob) {
  const fs::path dir = FreshDirectory("two_processes");
  const fs::path machine = dir / "machine";
  std::vector<std::uint8_t> first;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::array<SampleJob, 2> jobs = {SampleJob(machine, {}), SampleJob(machine, {})};
    const auto exits = PrintTwice(dir, machine, round, &jobs);
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(exits[k].exited && exits[k].code == 0) << "job " << k << ": " << exits[k].Describe();
      const auto bytes = ReadBytes(jobs[k].output());
      ASSERT_FALSE(bytes.empty()) << "job " << k << " wrote no stream";
      if (first.empty()) first = bytes;
      EXPECT_EQ(bytes, first) << "job " << k;
    }
  }
  const auto jobs = SpoolJobs(machine);
  EXPECT_EQ(jobs.size(), 2u * kRounds);
  for (const auto& j : jobs) EXPECT_TRUE(j.finished) << j.id;
  EXPECT_TRUE(LeftoverFiles(machine).empty());
  EXPECT_TRUE(TempFileRegistrations(machine).empty());
  fs::remove_all(dir);
}

// Two processes meeting a machine without the driver both install it: each
// copies the driver's files under names of its own, and one of them adds
// the printer, whole, before the other looks for it.
TEST(ConcurrentPrint, TwoProcessesInstallingIntoOneMachineBothPrint) {
  const fs::path dir = FreshDirectory("two_installs");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path machine = dir / ("machine" + std::to_string(round));
    const auto exits = PrintTwice(dir, machine, round);
    for (int k = 0; k < 2; ++k)
      EXPECT_TRUE(exits[k].exited && exits[k].code == 0) << "job " << k << ": " << exits[k].Describe();
    EXPECT_TRUE(LeftoverFiles(machine).empty());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vtest::e2e
