// A job killed half-way (kill -9: nothing of it cleans up) leaves an
// unfinished spool job and its page store behind; the next job on the
// machine finds them gone and prints as usual.
#include <gtest/gtest.h>

#include <signal.h>

#include "job_runs.h"

namespace vtest::e2e {
namespace {

// The spool files in the machine's spool directory.
std::vector<std::string> SpoolFiles(const fs::path& machine) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(machine / "drive_c", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".SPL") out.push_back(it->path().filename().string());
  return out;
}

TEST(KilledJob, TheNextJobFindsNothingOfItLeft) {
  const fs::path dir = FreshDirectory("killed_job");
  const SampleJob job(dir / "machine", dir / "sample.prn");
  const JobExit first = job.Run();
  ASSERT_TRUE(first.exited && first.code == 0) << first.Describe();
  const auto clean = ReadBytes(job.output());
  ASSERT_FALSE(clean.empty());

  // Killed as its second page starts: the first page waits in the page
  // store for the second copy, and the spool job is open.
  FaultOptions kill;
  kill.kill_at_page = 2;
  const JobExit killed = job.Run(kill);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
  EXPECT_FALSE(LeftoverFiles(job.machine()).empty());
  EXPECT_EQ(SpoolFiles(job.machine()).size(), 2u);

  const JobExit next = job.Run();
  ASSERT_TRUE(next.exited && next.code == 0) << next.Describe();
  EXPECT_EQ(ReadBytes(job.output()), clean);
  EXPECT_TRUE(LeftoverFiles(job.machine()).empty());
  EXPECT_TRUE(TempFileRegistrations(job.machine()).empty());
  // The first and the last job, both finished; the killed one is gone with
  // its spool file.
  const auto jobs = SpoolJobs(job.machine());
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) EXPECT_TRUE(j.finished) << j.id;
  EXPECT_EQ(SpoolFiles(job.machine()).size(), 2u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vtest::e2e
