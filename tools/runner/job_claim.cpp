// Claims of the jobs runners print and of the temporary files they make,
// and the removal of jobs left unsent and of files left behind.
#include "job_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "vplat/files.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/whole_file.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

fs::path claims_folder() { return vplat::machine_root() / "vorl-print-jobs"; }
fs::path temp_claims_folder() { return vplat::machine_root() / "vorl-print-temp-files"; }

using vplat::still_named;

bool lock(int fd, bool wait) { return vplat::lock_host_file(fd, wait); }

// The job a claim's file name names: digits alone.
bool job_of(const std::string& name, DWORD& job) {
  if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long id = std::stoull(name);
  if (id == 0 || id > 0xFFFFFFFFu) return false;
  job = static_cast<DWORD>(id);
  return true;
}

// The machine's temporary directory, with its closing backslash.
std::optional<std::u16string> temp_directory(std::string& error) {
  WCHAR dir[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) {
    error = "cannot find the machine's temporary folder (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  return std::u16string(dir, n);
}

// Removes `file` when it is the file `fd` holds: a file of that name made
// by someone else is theirs. False when it stays.
bool remove_linked(int fd, const fs::path& file) {
  return !still_named(fd, file) || ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

std::filesystem::path handed_over_stream(DWORD job) { return claims_folder() / (std::to_string(job) + ".stream"); }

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
  // The stream handed over from beside the claim goes before it.
  ::unlink(handed_over_stream(job_).c_str());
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
    if (removed == ERROR_SUCCESS) {
      // A stream it was handing over goes with it: it never reached the
      // output, and its job has left the spool.
      ::unlink(handed_over_stream(job).c_str());
      ::unlink(it->path().c_str());
    }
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

ClaimedTempFile::~ClaimedTempFile() {
  if (fd_ < 0) return;
  // The file first: a kill in between leaves a claim that links nothing.
  (void)remove_linked(fd_, file_);
  ::unlink(claim_.c_str());
  ::close(fd_);
}

std::u16string ClaimedTempFile::make(std::u16string_view prefix, std::string& error) {
  const std::optional<std::u16string> dir = temp_directory(error);
  if (!dir) return {};
  const fs::path folder = temp_claims_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::u16string lead(prefix);
  // Runners starting together rarely try the same numbers first.
  const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                          (static_cast<unsigned>(::getpid()) << 8));
  for (unsigned i = 0; i < 0xFFFFu; ++i) {
    const UINT number = (seed + i) % 0xFFFFu + 1;
    WCHAR name[MAX_PATH + 1] = {};
    if (GetTempFileNameW(dir->c_str(), lead.c_str(), number, name) == 0) {
      error = "cannot name a file in " + vplat::to_utf8(*dir) + " (error " + std::to_string(GetLastError()) + ")";
      return {};
    }
    const std::optional<fs::path> file = vplat::map_path(vplat::wview(name));
    if (!file) {
      error = "the machine's temporary folder " + vplat::to_utf8(*dir) + " is not on its drive";
      return {};
    }
    // The claim first, under the file's name: taken by another runner, the
    // name is theirs.
    const fs::path claim = folder / file->filename();
    const int fd = ::open(claim.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "cannot claim a temporary file in " + folder.string() + ": " + std::strerror(errno);
      return {};
    }
    if (!lock(fd, true)) {
      error = "cannot claim a temporary file in " + folder.string() + ": " + std::strerror(errno);
      ::unlink(claim.c_str());
      ::close(fd);
      return {};
    }
    // A runner cleaning up took the claim for a dead one's, and removed it.
    if (!still_named(fd, claim)) {
      ::close(fd);
      continue;
    }
    // The file is the claim under a second name, made only where no file is.
    if (::link(claim.c_str(), file->c_str()) != 0) {
      const int cause = errno;
      ::unlink(claim.c_str());
      ::close(fd);
      if (cause == EEXIST) continue;
      error = "cannot make " + file->string() + ": " + std::strerror(cause);
      return {};
    }
    fd_ = fd;
    claim_ = claim;
    file_ = *file;
    return std::u16string(vplat::wview(name));
  }
  error = "no free name for a temporary file in " + vplat::to_utf8(*dir);
  return {};
}

bool remove_left_temp_files(std::string& error) {
  const fs::path folder = temp_claims_folder();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return true;
  std::optional<std::u16string> dir;
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: its runner is still at work. Nameless: gone meanwhile.
    if (!lock(fd, false) || !still_named(fd, it->path())) {
      ::close(fd);
      continue;
    }
    if (!dir) dir = temp_directory(error);
    // Only the claim's own file goes, whatever its name maps to.
    const std::optional<fs::path> file =
        dir ? vplat::map_path(*dir + vplat::from_utf8(it->path().filename().string())) : std::nullopt;
    const bool removed = dir && (!file || remove_linked(fd, *file));
    if (dir && !removed) error = "cannot remove the temporary file " + file->string() + ": " + std::strerror(errno);
    if (removed) ::unlink(it->path().c_str());
    ::close(fd);
    if (!removed) return false;
  }
  if (ec) error = "cannot read the temporary files' claims in " + folder.string() + ": " + ec.message();
  return !ec;
}

}  // namespace runner
