// The output of a printed job: checked before, handed over or copied after.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "vplat/spooler.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

bool is_standard_output(const fs::path& p) { return p == kStandardOutput; }

std::string reason(int e) { return std::strerror(e); }

// Copies the spool file to the descriptor `out`: a job stream runs to
// gigabytes. Blocks of 128 KiB cost the least system time measured: a copy
// inside the kernel (sendfile) and blocks of 512 KiB or more took several
// times as much. `size` counts what was written; `error` says why it failed.
bool copy_to(const fs::path& from, int out, std::uintmax_t& size, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot read the spool file " + from.string() + ": " + reason(errno);
    return false;
  }
  constexpr std::size_t kBlock = std::size_t{128} << 10;
  std::vector<char> buffer(kBlock);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = "cannot read the spool file " + from.string() + ": " + reason(errno);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = reason(w < 0 ? errno : EIO);
        ok = false;
      } else {
        done += w;
      }
    }
    if (!ok) break;
    size += static_cast<std::uintmax_t>(n);
  }
  ::close(in);
  return ok;
}

bool copy_out(const fs::path& from, const fs::path& to, std::uintmax_t& size, std::string& error) {
  if (is_standard_output(to)) return copy_to(from, STDOUT_FILENO, size, error);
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

// An output a rename may put in place: a name not taken yet, or a regular
// file of one name that the user may write (a symbolic link, or a file with
// a second name, is written through by the copy). `mode` gets the mode of
// the file there.
bool replaceable(const fs::path& to, bool& exists, mode_t& mode) {
  if (is_standard_output(to)) return false;
  struct stat st {};
  if (::lstat(to.c_str(), &st) != 0) {
    exists = false;
    return errno == ENOENT;
  }
  exists = true;
  mode = st.st_mode & 07777;
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && ::access(to.c_str(), W_OK) == 0;
}

// A free name beside `to` for a second link of the spool file.
std::optional<fs::path> link_beside(const fs::path& from, const fs::path& to) {
  const fs::path dir = to.has_parent_path() ? to.parent_path() : fs::path(".");
  const std::string stem = "." + to.filename().string() + ".spool-" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    fs::path name = dir / (stem + std::to_string(i));
    if (::link(from.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

enum class Handover { moved, copy, failed };

// Hands the spool file of a printed job over as the output without copying
// its bytes (a job stream runs to gigabytes, and every copy goes through the
// page cache twice): a second link of it beside the output, renamed over the
// output once the job has left the spool. Anything else is copied: a device
// or pipe, another file system, a job the user or the printer keeps (the
// output never shares its bytes with a file the machine still holds).
// `left` gets whether the job left the spool once it was asked to; `size`
// the stream's size; `stranded` the second link when it could not be renamed.
Handover hand_over(const fs::path& from, const fs::path& to, DWORD job, std::uintmax_t& size,
                   std::optional<bool>& left, fs::path& stranded) {
  bool exists = false;
  mode_t mode = 0;
  if (!replaceable(to, exists, mode)) return Handover::copy;
  const auto second = link_beside(from, to);
  if (!second) return Handover::copy;
  left = vplat::job_printed(job);
  struct stat st {};
  if (::stat(second->c_str(), &st) != 0) {
    stranded = *second;
    return Handover::failed;
  }
  if (st.st_nlink != 1) {
    // The machine still holds the spool file: copied from there.
    ::unlink(second->c_str());
    return Handover::copy;
  }
  if (!exists) {
    mode = ::umask(0);
    ::umask(mode);
    mode = 0666 & ~mode;
  }
  if (::chmod(second->c_str(), mode) != 0 || ::rename(second->c_str(), to.c_str()) != 0) {
    stranded = *second;
    return Handover::failed;
  }
  size = static_cast<std::uintmax_t>(st.st_size);
  return Handover::moved;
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
  Delivery d;
  fs::path stranded;
  const Handover how = keep ? Handover::copy : hand_over(spool, output, job, d.size, d.left, stranded);
  if (how == Handover::failed) {
    d.error = "the job stream is in " + stranded.string();
    return d;
  }
  // Streamed rather than copied as a file: the output may be a device or a
  // pipe (/dev/null, standard output) that cannot be replaced or measured.
  d.ok = how == Handover::moved || copy_out(spool, output, d.size, d.error);
  if (!keep && !d.left) d.left = vplat::job_printed(job);
  return d;
}

}  // namespace runner
