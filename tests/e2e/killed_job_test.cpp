// A job killed half-way (kill -9: nothing of it cleans up) leaves an
// unfinished spool job and its page store behind; the next job on the
// machine finds them gone and prints as usual. A box job killed while it
// holds the settings file made for it leaves that file to the next job.
//
// Kills spread over a first job on a fresh machine, for both drivers: over
// the install with its printer's set-up, over the pages, as the spooled job
// is to be sent, and inside the changes the job makes to files and stores
// (each driver file half copied and whole before its rename, the output as
// it is to be renamed over, a kept job's copy of its output, the spool file
// and each store just changed). After each, the output that was there is
// whole, and the next job into that machine prints the clean job, and no
// job stays in the queue nor a file on the machine or beside the output: a
// printer whose set-up did not finish is made again, a job whose runner was
// killed before it sent it leaves the queue, and what the killed runner was
// writing goes. VORL_KILL_SWEEP_POINTS=N in the environment spreads N kills
// over the calls before the first page, N over the rest of the job, N over
// the passes of each place inside a change, and N by the clock, in place of
// the few of CI; "every" kills at every call and place, with 20 by the
// clock (a sweep to run by hand, for hours). VORL_KILL_SWEEP_SHARD=I/N runs
// every Nth of those kills from the Ith, so that several processes share a
// sweep.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string_view>
#include <thread>

#include "fault_sweep.h"
#include "job_compare.h"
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

// The driver's settings files a machine holds: files named as the driver
// names them ("KVF"), and files holding a settings snapshot (UTF-16
// "NDEV001" first) whatever their names, anywhere in the machine.
std::vector<std::string> SettingsFiles(const fs::path& machine) {
  static constexpr char kSnapshotStart[] = {'N', 0, 'D', 0, 'E', 0, 'V', 0, '0', 0, '0', 0, '1', 0, 0, 0};
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(machine, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::array<char, sizeof kSnapshotStart> head{};
    std::ifstream in(it->path(), std::ios::binary);
    in.read(head.data(), head.size());
    const bool snapshot =
        in.gcount() == sizeof kSnapshotStart && std::memcmp(head.data(), kSnapshotStart, head.size()) == 0;
    if (name.rfind("KVF", 0) == 0 || snapshot) out.push_back(it->path().lexically_relative(machine).string());
  }
  return out;
}

// A box job's name and code go into a settings file of the driver, made for
// the job in the machine's temporary folder (the code scrambled, but
// reversibly). A runner killed while it holds one leaves it; the next job on
// the machine removes it, but not a file that another program made under
// its name since.
TEST(KilledBoxJob, TheNextJobRemovesTheSettingsFileItLeft) {
  const fs::path dir = FreshDirectory("killed_box_job");
  std::ofstream(dir / "code") << "12345678901234567890\n";
  const std::vector<std::string> box = {"job_mode=3", "box_number=5", "job_name=Boxjob",
                                        "box_code=@" + (dir / "code").string()};
  const std::string others = "a file another program made";
  const struct {
    const char* why;
    int page;          // killed as this page starts ...
    const char* call;  // ... or as this stand-in call starts
    bool name_taken;   // the file left is replaced by another program's before the next job
  } kills[] = {
      {"as its first page starts", 1, "", false},
      {"as its spooled job is to be sent", 0, "spool_file_of_job", true},
  };
  for (const auto& k : kills) {
    SCOPED_TRACE(std::string("killed ") + k.why);
    const fs::path run = dir / "run";
    fs::remove_all(run);
    fs::create_directories(run);
    const SampleJob job(run / "machine", run / "job.prn");
    FaultOptions kill{.keep_spool = false};
    kill.settings = box;
    kill.kill_at_page = k.page;
    kill.kill_call = k.call;
    const JobExit killed = job.Run(kill);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
    const std::vector<std::string> left = SettingsFiles(job.machine());
    ASSERT_FALSE(left.empty()) << "the killed job made no settings file";
    std::vector<std::string> kept;
    if (k.name_taken) {
      const auto in_drive =
          std::find_if(left.begin(), left.end(), [](const std::string& f) { return f.rfind("drive_c", 0) == 0; });
      ASSERT_NE(in_drive, left.end());
      fs::remove(job.machine() / *in_drive);
      std::ofstream(job.machine() / *in_drive) << others;
      kept.push_back(*in_drive);
    }
    const JobExit next = job.Run(FaultOptions{.keep_spool = false});
    ASSERT_TRUE(next.exited && next.code == 0) << "the next job: " << next.Describe();
    EXPECT_EQ(SettingsFiles(job.machine()), kept);
    for (const std::string& f : kept) {
      const auto bytes = ReadBytes(job.machine() / f);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), others) << f;
    }
    EXPECT_TRUE(SpoolJobs(job.machine()).empty());
  }
  fs::remove_all(dir);
}

// How many kills each part of the first job gets: the calls before its
// first page (the install, the printer's set-up, the job's settings), the
// calls after, the passes of each place inside a change of a file or a
// store, and kills by the clock. The sanitizer build, several times slower
// and with nothing of its own to find in a killed process, kills at the
// named calls alone.
struct KillsPerPart {
  unsigned long install = 0, rest = 0, timed = 0, changes = 0;
  bool every = false;  // at every call and place
  unsigned long shard = 0, shards = 1;
};

KillsPerPart Kills() {
  KillsPerPart k;
#ifdef VORL_SANITIZED_BUILD
  k = {0, 0, 0, 0};
#else
  k = {3, 2, 1, 1};
#endif
  if (const char* points = std::getenv("VORL_KILL_SWEEP_POINTS")) {
    const unsigned long n = std::strtoul(points, nullptr, 10);
    k.every = std::string_view(points) == "every";
    k.install = k.rest = k.changes = n;
    k.timed = k.every ? 20 : n;
  }
  if (const char* shard = std::getenv("VORL_KILL_SWEEP_SHARD")) {
    char* slash = nullptr;
    k.shard = std::strtoul(shard, &slash, 10);
    k.shards = *slash == '/' ? std::max(1ul, std::strtoul(slash + 1, nullptr, 10)) : 1;
  }
  return k;
}

// A kill at a stand-in call or place of the first job.
struct KillPoint {
  std::string call;  // "*": any call
  unsigned long skip;
  std::string why;
  bool keep_spool = false;  // the killed job is kept in the spool, its output a copy
};

// The places inside the changes to files and stores that every first job
// passes: each file the install puts in place, half copied and whole before
// it is renamed over its target; the output as the job's stream is to be
// renamed over it; the spool file made before its job is seen, and left
// after its job went; and each store just changed.
constexpr std::string_view kChangePlaces[] = {"install_copy",    "install_rename",      "output_rename",
                                              "spool_file_made", "spool_file_removing", "store_committed"};

unsigned long Total(const CallCounts& calls) {
  return std::accumulate(calls.begin(), calls.end(), 0ul, [](unsigned long n, const auto& c) { return n + c.second; });
}

unsigned long CountOf(const CallCounts& calls, std::string_view call) {
  for (const auto& [name, count] : calls)
    if (name == call) return count;
  return 0;
}

// `n` calls of `call` ("*": any) spread evenly over [from, to), as kill
// points.
void SpreadKills(std::vector<KillPoint>& out, const std::string& call, unsigned long from, unsigned long to,
                 unsigned long n, const std::string& part) {
  n = std::min(n, to - from);
  for (unsigned long k = 0; k < n && to > from; ++k) {
    const unsigned long at = from + (to - from) * (2 * k + 1) / (2 * n);
    out.push_back({call, at, part + (call == "*" ? ", call " : ", pass ") + std::to_string(at + 1)});
  }
}

// What the killed runner left beside the job's output, and on the machine
// outside its drive, once the next job printed and left the queue: files of
// the output's folder other than the output and the runs' messages,
// anything in the folder of the runners' claims, and any spool file.
std::vector<std::string> LeftBehind(const SampleJob& job) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(job.output().parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p != job.output() && p != job.machine() && p.extension() != ".messages") out.push_back(p.filename());
  }
  for (fs::directory_iterator it(job.machine() / "vorl-print-jobs", ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().lexically_relative(job.machine()));
  for (const std::string& f : SpoolFiles(job.machine())) out.push_back(f);
  return out;
}

class KilledFirstJob : public ::testing::TestWithParam<int> {
 protected:
  const Package& package() const { return GetParam() == 0 ? kPclPackage : kPsPackage; }
};

// Puts the clean job where the killed job's output goes, as a job printed
// there before.
void PrintedBefore(const SampleJob& job, const std::vector<std::uint8_t>& clean) {
  std::ofstream(job.output(), std::ios::binary).write(reinterpret_cast<const char*>(clean.data()),
                                                      static_cast<std::streamsize>(clean.size()));
}

// What a machine holds after a kill: the output as it was or with the whole
// killed job, both the clean job; and after the job that followed, the
// clean job, and nothing left in the queue, on the drive or beside the
// output.
void ExpectWhole(const SampleJob& next, const std::vector<std::uint8_t>& clean) {
  EXPECT_EQ(JobDifference(next.package(), ReadBytes(next.output()), clean), "") << "the killed job cut the output";
  const JobExit printed = next.Run(FaultOptions{.keep_spool = false});
  ASSERT_TRUE(printed.exited && printed.code == 0) << "the next job: " << printed.Describe();
  EXPECT_EQ(JobDifference(next.package(), ReadBytes(next.output()), clean), "") << "the next job prints another job";
  // The files first: opening the machine to read its queue starts its
  // spooler in this process, which would sweep what the next job left.
  EXPECT_EQ(LeftoverFiles(next.machine()), std::vector<std::string>{});
  EXPECT_EQ(LeftBehind(next), std::vector<std::string>{});
  const auto jobs = SpoolJobs(next.machine(), next.package().printer);
  EXPECT_TRUE(jobs.empty()) << jobs.size() << " jobs stay in the queue, the first " << jobs.front().id
                            << (jobs.front().finished ? ", finished" : ", unfinished");
}

TEST_P(KilledFirstJob, TheNextJobPrintsTheCleanJob) {
  const KillsPerPart kills = Kills();
  const fs::path dir = FreshDirectory(std::string("killed_first_") + (GetParam() == 0 ? "pcl" : "ps") +
                                      std::to_string(kills.shard));
  // The clean first job, and the calls it makes before its first page and
  // in all, as the kills count them.
  FaultOptions counted{.keep_spool = false};
  counted.calls = dir / "calls.txt";
  counted.stops = dir / "stops.txt";
  counted.calls_before_page = dir / "calls-before.txt";
  const SampleJob clean(dir / "clean", dir / "clean.prn", package());
  const auto started = std::chrono::steady_clock::now();
  const JobExit first = clean.Run(counted);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(first.exited && first.code == 0) << first.Describe();
  const auto reference = ReadBytes(clean.output());
  ASSERT_FALSE(reference.empty());
  EXPECT_TRUE(SpoolJobs(clean.machine(), package().printer).empty()) << "the printed job stays";
  const CallCounts before = ReadCalls(dir / "calls-before.txt"), all = ReadCalls(dir / "calls.txt"),
                   places = ReadCalls(dir / "stops.txt");
  const unsigned long install = Total(before), total = Total(all);
  ASSERT_GT(install, 100u);
  ASSERT_GT(total, install);

  // Named points: the printer's set-up done but its DEVMODE not yet the
  // driver's; a temporary file being made; the job spooled, as the runner
  // starts to send it, and its stream handed over, before the job leaves the
  // queue.
  std::vector<KillPoint> points;
  ASSERT_GT(CountOf(before, "SetPrinterW"), 0u);
  points.push_back({"SetPrinterW", CountOf(before, "SetPrinterW") - 1, "as the printer takes its DEVMODE"});
  // The first file the job makes once its pages start (the PCL page store).
  if (CountOf(all, "CreateFileW") > CountOf(before, "CreateFileW"))
    points.push_back({"CreateFileW", CountOf(before, "CreateFileW"), "as the job makes its page store"});
  points.push_back({"spool_file_of_job", 0, "as the spooled job is to be sent"});
  points.push_back({"job_printed", 0, "as the sent job is to leave the queue"});
  SpreadKills(points, "*", 0, install, kills.every ? install : kills.install, "before the first page");
  SpreadKills(points, "*", install, total, kills.every ? total - install : kills.rest, "after");
  // Inside the changes of files and stores; and a job kept in the spool,
  // whose output is a copy: killed as the copy is half written beside the
  // output, and as it is to be renamed over it.
  for (const std::string_view place : kChangePlaces) {
    const unsigned long passes = CountOf(places, place);
    ASSERT_GT(passes, 0u) << "the clean job passed no " << place;
    SpreadKills(points, std::string(place), 0, passes, kills.every ? passes : kills.changes, std::string(place));
  }
  if (kills.changes > 0 || kills.every) {
    points.push_back({"output_copy", 0, "as the kept job's copy of its output is half written", true});
    points.push_back({"output_rename", 0, "as the kept job's copy is to be renamed over its output", true});
  }

  const fs::path run = dir / "run";
  for (std::size_t i = kills.shard; i < points.size(); i += kills.shards) {
    const KillPoint& point = points[i];
    SCOPED_TRACE("killed " + point.why + " (" + point.call + " after " + std::to_string(point.skip) + ")");
    fs::remove_all(run);
    fs::create_directories(run);
    const SampleJob job(run / "machine", run / "job.prn", package());
    PrintedBefore(job, reference);
    FaultOptions kill{.keep_spool = point.keep_spool};
    kill.kill_call = point.call;
    kill.kill_skip = point.skip;
    const JobExit killed = job.Run(kill);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
    ExpectWhole(job, reference);
  }
  // Real kills, spread over the time the clean job took: wherever they
  // land, the next job prints the clean job.
  for (unsigned long k = kills.shard; k < kills.timed; k += kills.shards) {
    const auto after = took * (2 * k + 1) / (2 * kills.timed);
    SCOPED_TRACE("killed after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(after).count()) + " ms");
    fs::remove_all(run);
    fs::create_directories(run);
    const SampleJob job(run / "machine", run / "job.prn", package());
    PrintedBefore(job, reference);
    const fs::path messages = run / "killed.messages";
    const pid_t pid = job.Start(FaultOptions{.keep_spool = false}, messages);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
    const JobExit killed = Wait(pid, messages, 120);
    ASSERT_TRUE(killed.signal == SIGKILL || (killed.exited && killed.code == 0)) << killed.Describe();
    ExpectWhole(job, reference);
  }
  unsigned long passes = 0;
  for (const std::string_view place : kChangePlaces) passes += CountOf(places, place);
  std::cout << package().file << ": " << points.size() << " kills at calls of " << total << " (" << install
            << " before the first page) and at places of " << passes << " inside changes, " << kills.timed
            << " by the clock; shard " << kills.shard << " of " << kills.shards << "\n";
  fs::remove_all(dir);
}

// A suite for each driver, so that ctest runs them side by side.
std::string DriverName(const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "pcl" : "ps"; }
INSTANTIATE_TEST_SUITE_P(Pcl, KilledFirstJob, ::testing::Values(0), DriverName);
INSTANTIATE_TEST_SUITE_P(Ps, KilledFirstJob, ::testing::Values(1), DriverName);

}  // namespace
}  // namespace vtest::e2e
