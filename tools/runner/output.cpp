// The output of a printed job: checked before, handed over or copied after.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "job_claim.h"
#include "vplat/fault.h"
#include "vplat/spooler.h"
#include "vplat/whole_file.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

bool is_standard_output(const fs::path& p) { return p == kStandardOutput; }

std::string reason(int e) { return std::strerror(e); }

fs::path folder_of(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// The runner's own files beside an output, each holding a copy of a job
// until it is renamed over the output: a runner killed meanwhile leaves
// the output as it was, and its file goes with the next job into that folder.
constexpr vplat::ReplacementKind kPartialOutput{".", "partial", "output"};

// Copies the spool file to the descriptor `out`, passing the stop point
// `stop` once a part is written. `size` counts what was written; `error`
// says why it failed.
bool copy_to(const fs::path& from, int out, std::uintmax_t& size, std::string& error, std::string_view stop = {}) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot read the spool file " + from.string() + ": " + reason(errno);
    return false;
  }
  bool failed_read = false;
  const int e = vplat::copy_host_bytes(in, out, size, failed_read, stop);
  ::close(in);
  if (e != 0) error = failed_read ? "cannot read the spool file " + from.string() + ": " + reason(e) : reason(e);
  return e == 0;
}

// An output a rename may replace whole: a new name, or a regular file of one
// name that the user may write, in a folder the user may write. A symbolic
// link is followed to its file, which is replaced (the link stays). A file
// with a second name is written through, and so are devices and pipes.
struct Replaceable {
  fs::path file;               // the file the rename replaces
  std::optional<mode_t> mode;  // its mode, when it is there
  dev_t device = 0;            // its folder's file system
};

std::optional<Replaceable> replaceable(const fs::path& to) {
  if (is_standard_output(to)) return std::nullopt;
  Replaceable r{to, std::nullopt, 0};
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    r.file = fs::canonical(to, ec);
    if (ec) return std::nullopt;
  }
  if (::lstat(r.file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || ::access(r.file.c_str(), W_OK) != 0) return std::nullopt;
    r.mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  const fs::path dir = folder_of(r.file);
  if (::stat(dir.c_str(), &st) != 0 || ::access(dir.c_str(), W_OK | X_OK) != 0) return std::nullopt;
  r.device = st.st_dev;
  return r;
}

bool copy_out(const fs::path& from, const fs::path& to, std::uintmax_t& size, std::string& error) {
  if (is_standard_output(to)) return copy_to(from, STDOUT_FILENO, size, error);
  if (const auto r = replaceable(to)) {
    // Whole or not at all: the copy goes beside the output first.
    vplat::WholeFile file(r->file, kPartialOutput);
    if (!file.ok() || !copy_to(from, file.fd(), size, error, "output_copy") || !file.put_in_place(r->mode)) {
      if (error.empty()) error = file.error();
      return false;
    }
    return true;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    error = reason(errno);
    return false;
  }
  bool ok = copy_to(from, out, size, error);
  if (::close(out) != 0 && ok) {
    error = reason(errno);
    ok = false;
  }
  return ok;
}

// Hands the spool file of a printed job over as the output without copying
// its bytes (a job stream runs to gigabytes, and every copy goes through the
// page cache twice): a second name of it beside the job's claim in the
// machine, renamed over the output once the job has left the spool. A
// runner killed meanwhile leaves the output as it was, and the second name
// to the next runner on the machine. Anything else is copied: a device or
// pipe, another file system, a job the user or the printer keeps (the
// output never shares its bytes with a file the machine still holds). False
// when the job is to be copied from its spool file; else `d` says how the
// output went, and whether the job left the spool once it was asked to.
bool hand_over(const fs::path& from, const fs::path& to, DWORD job, Delivery& d) {
  const auto r = replaceable(to);
  struct stat st {};
  if (!r || ::stat(from.c_str(), &st) != 0 || st.st_dev != r->device) return false;
  const fs::path second = handed_over_stream(job);
  // A name there is stale: the claim beside it is this runner's.
  ::unlink(second.c_str());
  if (::link(from.c_str(), second.c_str()) != 0) return false;
  d.left = vplat::job_printed(job);
  if (::stat(second.c_str(), &st) != 0 || st.st_nlink != 1) {
    // The machine still holds the spool file: copied from there.
    ::unlink(second.c_str());
    return false;
  }
  mode_t mode = 0;
  if (r->mode) {
    mode = *r->mode;
  } else {
    mode = ::umask(0);
    ::umask(mode);
    mode = 0666 & ~mode;
  }
  vplat::stop_point("output_rename");
  if (::chmod(second.c_str(), mode) == 0 && ::rename(second.c_str(), r->file.c_str()) == 0) {
    d.ok = true;
    d.size = static_cast<std::uintmax_t>(st.st_size);
    return true;
  }
  // Not to be renamed there after all (another file system mounted in the
  // folder): copied from the second name, the job's only one now.
  d.ok = copy_out(second, to, d.size, d.error);
  ::unlink(second.c_str());
  return true;
}

}  // namespace

std::string output_name(const fs::path& output) {
  return is_standard_output(output) ? "standard output" : output.string();
}

std::string output_problem(const fs::path& output) {
  if (is_standard_output(output)) return ::fcntl(STDOUT_FILENO, F_GETFL) == -1 ? reason(errno) : std::string();
  struct stat st {};
  if (::stat(output.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return reason(EISDIR);
    return ::access(output.c_str(), W_OK) == 0 ? std::string() : reason(errno);
  }
  if (errno != ENOENT) return reason(errno);
  // A new file: its folder must be there and take it.
  const fs::path dir = output.has_parent_path() ? output.parent_path() : fs::path(".");
  if (::stat(dir.c_str(), &st) != 0) return reason(errno);
  if (!S_ISDIR(st.st_mode)) return reason(ENOTDIR);
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? std::string() : reason(errno);
}

Delivery deliver(const fs::path& spool, const fs::path& output, DWORD job, bool keep) {
  // What runners killed while they copied a job left beside an output file
  // goes.
  if (const auto r = replaceable(output)) vplat::remove_left_replacements(folder_of(r->file), kPartialOutput);
  Delivery d;
  if (!keep && hand_over(spool, output, job, d)) return d;
  // Streamed rather than copied as a file: the output may be a device or a
  // pipe (/dev/null, standard output) that cannot be replaced or measured.
  d.ok = copy_out(spool, output, d.size, d.error);
  if (!keep && !d.left) d.left = vplat::job_printed(job);
  return d;
}

}  // namespace runner
