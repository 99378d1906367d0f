// Host files replaced whole: written under a locked name of the process's
// own beside the target, then renamed over it; what killed processes left
// is removed by the next replacement of that kind in the folder.
#include "vplat/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "vplat/fault.h"

namespace fs = std::filesystem;

namespace vplat {
namespace {

std::string reason(int e) { return std::strerror(e); }

bool all_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Whether `name` is "<lead><something>.<digits>.<digits>.<trail>".
bool of_kind(std::string_view name, const ReplacementKind& kind) {
  if (!name.starts_with(kind.lead)) return false;
  name.remove_prefix(kind.lead.size());
  if (name.size() <= kind.trail.size() + 1 || !name.ends_with(kind.trail)) return false;
  name.remove_suffix(kind.trail.size());
  if (!name.ends_with('.')) return false;
  name.remove_suffix(1);
  for (int part = 0; part < 2; ++part) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || !all_digits(name.substr(dot + 1))) return false;
    name = name.substr(0, dot);
  }
  return !name.empty();
}

std::string stop_name(const ReplacementKind& kind, std::string_view step) {
  return std::string(kind.stop) + "_" + std::string(step);
}

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

}  // namespace

bool lock_host_file(int fd, bool wait) {
  int r = 0;
  while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  return r == 0;
}

bool still_named(int fd, const fs::path& file) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int copy_host_bytes(int in, int out, std::uintmax_t& size, bool& failed_read, std::string_view stop) {
  // Blocks of 128 KiB cost the least system time measured for job streams
  // of gigabytes: a copy inside the kernel (sendfile) and blocks of 512 KiB
  // or more took several times as much.
  constexpr std::size_t kBlock = std::size_t{128} << 10;
  std::vector<char> buffer(kBlock);
  failed_read = false;
  for (bool first = true;; first = false) {
    const ssize_t n = ::read(in, buffer.data(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_read = true;
      return errno;
    }
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
    size += static_cast<std::uintmax_t>(n);
    if (first && !stop.empty()) stop_point(stop);
  }
}

void remove_left_replacements(const fs::path& folder, const ReplacementKind& kind) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!of_kind(it->path().filename().native(), kind)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: its process is still at work. Nameless: put in place meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lock_host_file(fd, false) && still_named(fd, it->path()))
      ::unlink(it->path().c_str());
    ::close(fd);
  }
}

WholeFile::WholeFile(const fs::path& target, const ReplacementKind& kind) : target_(target), kind_(&kind) {
  const fs::path folder = folder_of(target);
  remove_left_replacements(folder, kind);
  static std::atomic<unsigned> made{0};
  const std::string stem =
      std::string(kind.lead) + target.filename().string() + "." + std::to_string(::getpid()) + ".";
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path file = folder / (stem + std::to_string(made++) + "." + std::string(kind.trail));
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error_ = reason(errno);
      return;
    }
    // The mode a new file gets, read from the file rather than from the
    // umask, which cannot be read without being changed for every thread.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::fchmod(fd, 0600) != 0 || !lock_host_file(fd, true)) {
      error_ = reason(errno);
      ::unlink(file.c_str());
      ::close(fd);
      return;
    }
    // Another process's sweep took it, before the lock, for a killed one's.
    if (!still_named(fd, file)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    file_ = file;
    new_mode_ = st.st_mode & 07777;
    return;
  }
  error_ = "no free name beside " + target.string();
}

WholeFile::~WholeFile() {
  if (fd_ < 0) return;
  if (still_named(fd_, file_)) ::unlink(file_.c_str());
  ::close(fd_);
}

bool WholeFile::write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  for (auto* p = static_cast<const char*>(data); n > 0;) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error_ = reason(w < 0 ? errno : EIO);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  if (!written_) {
    written_ = true;
    stop_point(stop_name(*kind_, "copy"));
  }
  return true;
}

bool WholeFile::copy_from(const fs::path& from) {
  if (fd_ < 0) return false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error_ = "cannot read " + from.string() + ": " + reason(errno);
    return false;
  }
  std::uintmax_t size = 0;
  bool failed_read = false;
  const int e = copy_host_bytes(in, fd_, size, failed_read, written_ ? std::string() : stop_name(*kind_, "copy"));
  ::close(in);
  written_ = written_ || size > 0;
  if (e != 0) error_ = failed_read ? "cannot read " + from.string() + ": " + reason(e) : reason(e);
  return e == 0;
}

bool WholeFile::put_in_place(std::optional<mode_t> mode) {
  if (fd_ < 0) return false;
  if (::fchmod(fd_, mode.value_or(new_mode_)) != 0) {
    error_ = reason(errno);
    return false;
  }
  stop_point(stop_name(*kind_, "rename"));
  if (::rename(file_.c_str(), target_.c_str()) != 0) {
    error_ = reason(errno);
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  return true;
}

}  // namespace vplat
