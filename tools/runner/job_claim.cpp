// Claims of the jobs runners print, and the removal of jobs left unsent.
#include "job_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

fs::path claims_folder() { return vplat::machine_root() / "vorl-print-jobs"; }

// Locks `fd` for this process, waiting when `wait`; false when another holds it.
bool lock(int fd, bool wait) {
  int r = 0;
  while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  return r == 0;
}

// Whether the file behind `fd` still has the name `file`: a claim settled
// meanwhile has none.
bool still_named(int fd, const fs::path& file) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The job a claim's file name names: digits alone.
bool job_of(const std::string& name, DWORD& job) {
  if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long id = std::stoull(name);
  if (id == 0 || id > 0xFFFFFFFFu) return false;
  job = static_cast<DWORD>(id);
  return true;
}

}  // namespace

JobClaim::~JobClaim() {
  if (fd_ >= 0) ::close(fd_);
}

bool JobClaim::take(DWORD job, std::string& error) {
  const fs::path folder = claims_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  file_ = folder / std::to_string(job);
  // Another runner looking for unsent jobs may hold the claim for a moment,
  // and lets it be: the job is still spooling. A claim it removed, of a job
  // gone before, is made again.
  int cause = EAGAIN;
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      cause = errno;
      break;
    }
    if (!lock(fd, true)) cause = errno;
    else if (still_named(fd, file_)) {
      fd_ = fd;
      job_ = job;
      return true;
    }
    ::close(fd);
  }
  error = "cannot claim the spool job " + std::to_string(job) + " in " + folder.string() + ": " +
          std::strerror(cause);
  return false;
}

void JobClaim::settle() {
  if (fd_ < 0) return;
  // The name goes while the lock is held: a runner that opened the claim
  // meanwhile finds it nameless once it holds it, and lets it be.
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

void JobClaim::drop() {
  if (fd_ < 0) return;
  const DWORD removed = vplat::remove_unsent_job(job_);
  if (removed == ERROR_SUCCESS || removed == ERROR_BUSY) settle();
}

bool remove_unsent_jobs(std::string& error) {
  const fs::path folder = claims_folder();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return true;
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    DWORD job = 0;
    if (!job_of(it->path().filename().string(), job)) continue;
    const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: its runner is still at work. Nameless: settled meanwhile.
    if (!lock(fd, false) || !still_named(fd, it->path())) {
      ::close(fd);
      continue;
    }
    // A job still spooling is its process's, which the spooler removes when
    // that process went: the claim stays until the job is gone.
    const DWORD removed = vplat::remove_unsent_job(job);
    if (removed == ERROR_SUCCESS) ::unlink(it->path().c_str());
    ::close(fd);
    if (removed != ERROR_SUCCESS && removed != ERROR_BUSY) {
      error = "cannot remove the spool job " + std::to_string(job) + ", which was never sent (error " +
              std::to_string(removed) + ")";
      return false;
    }
  }
  if (ec) error = "cannot read the spool jobs' claims in " + folder.string() + ": " + ec.message();
  return !ec;
}

}  // namespace runner
