// The runner is the port of the jobs it prints: it alone sends a job it
// spooled to its output. A runner claims its job as soon as the spooler gives
// it an id (a lock of the host on a file named by the job, in the machine)
// and holds the claim until the job has left the spool or stays where the
// user or the printer keeps it; then the claim goes. A claim there that
// nobody holds is left by a runner that was killed, or that failed, before it
// sent its job: the next runner removes that job from the queue. It does not
// send it: its own output is its own job's, and the other runner's output is
// a pipe that is gone, or a file the user may have written again since.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vplat/types.h"

namespace runner {

class JobClaim {
 public:
  JobClaim() = default;
  // The process's end lets the claim go, never the object's: a job not sent
  // leaves its claim for the next runner.
  ~JobClaim();
  JobClaim(const JobClaim&) = delete;
  JobClaim& operator=(const JobClaim&) = delete;

  // Claims the open machine's spool job `job`; false with why.
  bool take(DWORD job, std::string& error);
  // The job left the spool, or stays kept: the claim goes.
  void settle();
  // The job will not be sent: it leaves the queue now, and the claim with
  // it. One still spooling is the spooler's to remove once this process has
  // gone; one that cannot be removed keeps its claim for the next runner.
  void drop();

 private:
  int fd_ = -1;
  DWORD job_ = 0;
  std::filesystem::path file_;
};

// The second name of job `job`'s spool file that its runner hands the job's
// stream over from, renamed over the output: beside the claim, held only
// while the claim is. A runner killed meanwhile leaves it with its claim,
// and the next runner removes both; nothing is left beside the output.
std::filesystem::path handed_over_stream(DWORD job);

// Removes from the open machine's queues the finished jobs whose runners
// went without sending them, with their claims, and the claims of jobs that
// are gone. False with why when a job cannot be removed.
bool remove_unsent_jobs(std::string& error);

// A file of the machine's temporary directory that the runner makes for its
// job (the driver's settings file of a held job, which holds its name and
// box code) and that goes when the runner returns. Its claim, a hard link to
// it in the machine that this process locks, is made before the file's name
// and goes after it: a runner killed at any moment leaves at most a claim
// that nobody holds, and the next runner removes it with the file it links.
// A file of that name that is another file (made since by someone else) is
// never removed.
class ClaimedTempFile {
 public:
  ClaimedTempFile() = default;
  // Removes the file and its claim.
  ~ClaimedTempFile();
  ClaimedTempFile(const ClaimedTempFile&) = delete;
  ClaimedTempFile& operator=(const ClaimedTempFile&) = delete;

  // Makes a new empty file "<prefix><hex>.TMP" (the prefix's first three
  // characters, one to four hexadecimal digits) in the machine's temporary
  // directory, never one that was there before; its Windows path, or empty
  // with why in `error`. Once per object.
  std::u16string make(std::u16string_view prefix, std::string& error);

 private:
  int fd_ = -1;
  std::filesystem::path claim_, file_;
};

// Removes the temporary files of runners that were killed before they
// returned, with their claims. False with why when one cannot be removed.
bool remove_left_temp_files(std::string& error);

}  // namespace runner
