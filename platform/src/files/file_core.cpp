// The file core: paths, the current directory, errors, times, attributes and
// the open files with their share modes.
#include "files/file_core.h"
#include "kernel/file_pins.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>

#include "vplat/errors.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace vplat::fileio {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::mutex& cwd_lock() {
  static std::mutex m;
  return m;
}
// Use only with cwd_lock() held, as this hands out the value itself. It must keep the form
// "x:\...": full_path() takes its first three characters as the root.
std::u16string& cwd_value() {
  static std::u16string cwd = u"c:\\";
  return cwd;
}

// Splits at '\' and '/', keeping empty names (callers skip them).
std::vector<std::u16string_view> split_names(std::u16string_view s) {
  std::vector<std::u16string_view> out;
  std::size_t i = 0;
  // The test is <= so that a trailing separator yields a last empty name: "a\b\" gives "a", "b"
  // and "". The views point into s, which must outlive them.
  while (i <= s.size()) {
    std::size_t j = i;
    while (j < s.size() && !is_separator(s[j])) ++j;
    out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- paths

std::u16string current_directory() {
  std::lock_guard g(cwd_lock());
  return cwd_value();
}

void set_current_directory(std::u16string full) {
  while (full.size() > 3 && full.back() == u'\\') full.pop_back();
  // The name is stored unchecked, so callers must pass a full drive path. The loop above leaves
  // "c:\" whole, since its separator belongs to the root.
  std::lock_guard g(cwd_lock());
  cwd_value() = std::move(full);
}

// A path that ends in a separator has an empty last name.
std::u16string last_name(std::u16string_view full) {
  const std::size_t pos = full.find_last_of(u"\\/");
  return std::u16string(pos == std::u16string_view::npos ? full : full.substr(pos + 1));
}

// Builds an absolute path from a root and a list of names. With "c:\work" current, "..\a\.\b."
// becomes "c:\a\b". A step above the root stays at the root when clamp is set and gives nothing
// otherwise.
std::optional<std::u16string> full_path(std::u16string_view p, bool clamp) {
  if (p.empty()) return std::nullopt;
  std::u16string root;
  std::vector<std::u16string> parts;
  std::u16string_view rest;

  // Takes the drive root of the current directory and, unless root_only is set, its names too, so
  // that a later ".." can remove them.
  auto start_from_cwd = [&](bool root_only) {
    const std::u16string cwd = current_directory();
    root = cwd.substr(0, 3);
    if (!root_only)
      for (auto name : split_names(std::u16string_view(cwd).substr(3)))
        if (!name.empty()) parts.emplace_back(name);
  };

  if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
    // Device paths stand as they are; UNC paths keep "\\server\share" as root.
    if (p.size() >= 3 && (p[2] == u'.' || p[2] == u'?') && (p.size() == 3 || is_separator(p[3])))
      return std::u16string(p);
    std::size_t i = 2;
    std::u16string unc = u"\\\\";
    // Takes at most two names, server and share: "\\srv\share\dir" gives the root "\\srv\share"
    // and the rest "dir". Steps up with ".." therefore cannot leave the share.
    for (int level = 0; level < 2 && i < p.size(); ++level) {
      std::size_t j = i;
      while (j < p.size() && !is_separator(p[j])) ++j;
      if (level == 1) unc += u'\\';
      unc.append(p.substr(i, j - i));
      i = j + 1;
    }
    root = unc;
    // i may be one past the end after the last name, where substr() would throw.
    rest = i < p.size() ? p.substr(i) : std::u16string_view();
  } else if (p.size() >= 2 && p[1] == u':' && is_letter(p[0])) {
    if (p.size() >= 3 && is_separator(p[2])) {
      root = std::u16string(p.substr(0, 2)) + u"\\";
      rest = p.substr(3);
    } else {
      // "x:name" is relative to the current directory when it is on drive x.
      const std::u16string cwd = current_directory();
      // One current directory is kept, not one per drive: with "c:\work" current, "d:x" starts at
      // "d:\".
      if (equal_nocase(cwd.substr(0, 1), p.substr(0, 1)))
        start_from_cwd(false);
      else
        root = std::u16string(p.substr(0, 2)) + u"\\";
      rest = p.substr(2);
    }
  } else if (is_separator(p[0])) {
    // A single leading separator means the root of the current drive.
    start_from_cwd(true);
    rest = p.substr(1);
  } else {
    start_from_cwd(false);
    rest = p;
  }

  for (auto name : split_names(rest)) {
    // Doubled separators leave empty names, which count for nothing, like ".".
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (parts.empty()) {
        if (!clamp) return std::nullopt;
        continue;
      }
      parts.pop_back();
      continue;
    }
    // Trailing dots and blanks of a name are dropped; a name of only dots and
    // blanks names nothing.
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' ')) --end;
    // Such a name is treated like a step above the root: refused, or skipped when clamping.
    if (end == 0) {
      if (!clamp) return std::nullopt;
      continue;
    }
    parts.emplace_back(name.substr(0, end));
  }

  std::u16string out = root;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // A drive root already ends in a separator and a UNC root does not, so one is added only where
    // it is missing.
    if (!out.empty() && out.back() != u'\\') out += u'\\';
    out += parts[k];
  }
  // Keeps a trailing separator the caller wrote, as in "c:\dir\". With no names left, the root
  // stands as it is.
  if (!rest.empty() && is_separator(rest.back()) && !parts.empty()) out += u'\\';
  return out;
}

// Refuses what cannot name a machine file, then makes the path full and maps it to the host. The
// error is written only on failure, so callers must not read it after success.
std::optional<Resolved> resolve(std::u16string_view p, DWORD* error, Wildcards wildcards) {
  DWORD dummy = 0;
  DWORD& err = error ? *error : dummy;
  if (p.empty()) {
    err = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  // Device paths and UNC paths are both refused here, with different errors, although full_path()
  // accepts them.
  if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
    const bool device = p.size() >= 3 && (p[2] == u'.' || p[2] == u'?');
    err = device ? ERROR_PATH_NOT_FOUND : ERROR_BAD_NETPATH;
    return std::nullopt;
  }
  if (p[0] == u'/') {  // a host path, never the machine's
    err = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  const std::size_t last_sep = p.find_last_of(u"\\/");
  // Wildcards are accepted only from this position on, and only when the caller allows them.
  const std::size_t last_start = last_sep == std::u16string_view::npos ? 0 : last_sep + 1;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    bool bad = c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|';
    // A colon may stand only right after a drive letter, so "a.txt:b" is an invalid name.
    if (c == u':') bad = !(i == 1 && is_letter(p[0]));
    if (c == u'?' || c == u'*') bad = !(wildcards == Wildcards::AllowedInLastName && i >= last_start);
    if (bad) {
      err = ERROR_INVALID_NAME;
      return std::nullopt;
    }
  }
  auto full = full_path(p, /*clamp=*/false);
  if (!full) {
    err = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  auto host = map_path(*full);
  if (!host) {
    err = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  Resolved r;
  r.full = std::move(*full);
  r.host = std::move(*host);
  // Kept from the path as given, because open_file() refuses a file name that ends in a separator.
  r.trailing_separator = is_separator(p.back());
  return r;
}

std::optional<Resolved> resolve(const WCHAR* path, DWORD* error, Wildcards wildcards) {
  if (!path) {
    if (error) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  return resolve(wview(path), error, wildcards);
}

std::optional<std::u16string> ansi_path(const char* path) {
  if (!path) return std::nullopt;
  return ansi_to_utf16(path);
}

// ---------------------------------------------------------------- errors

DWORD error_from_errno(int e) {
  // Several host errors share one code, and unknown ones become ERROR_GEN_FAILURE. ENOENT gives
  // the missing-file code even when a directory of the path is missing; missing_error() tells the
  // two apart.
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Follows symbolic links, so it describes the target. On failure errno still holds the reason.
std::optional<struct stat> host_stat(const fs::path& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// Looks at the parent: if that is a directory, only the last name is missing; otherwise the path
// is.
DWORD missing_error(const fs::path& host) {
  auto parent = host_stat(host.parent_path());
  return parent && S_ISDIR(parent->st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// ---------------------------------------------------------------- times

namespace {
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr const char* kCreatedAttr = "user.vplat.created";
constexpr const char* kAttributesAttr = "user.vplat.attributes";

// Reads a small hexadecimal extended attribute (at most 16 digits).
std::optional<std::uint64_t> read_hex_xattr(const fs::path& host, int fd, const char* name) {
  char buf[17];
  // Uses the descriptor when there is one, else the path. A value longer than 16 bytes does not
  // fit the size given, so the call fails and the value counts as absent.
  const ssize_t n = fd >= 0 ? ::fgetxattr(fd, name, buf, sizeof buf - 1) : ::getxattr(host.c_str(), name, buf, sizeof buf - 1);
  if (n <= 0 || n > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buf[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return std::nullopt;
    // Each digit adds four bits: "1F" goes from 1 to 1 * 16 + 15 = 31. Sixteen digits just fill
    // the 64 bits.
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return v;
}

// Extended attributes keep what the host file system has no place for; a
// file system without them simply keeps no such facts.
bool xattr_unsupported(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }
}  // namespace

// Counts in 100 ns steps: one second after the Unix epoch is 116444736000000000 + 10000000.
// Smaller fractions are cut off, and times before 1601 become 0.
FILETIME to_filetime(const struct timespec& ts) {
  std::int64_t v = static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kUnixEpochAsFileTime;
  if (v < 0) v = 0;
  const auto u = static_cast<std::uint64_t>(v);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

bool from_filetime(const FILETIME& ft, struct timespec* ts) {
  const std::uint64_t u = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Zero is no time: the caller gets false and ts stays untouched.
  if (u == 0) return false;
  // Larger values are capped so that the signed conversion cannot turn negative.
  const std::uint64_t capped = u > static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::uint64_t>(INT64_MAX) : u;
  const std::int64_t rel = static_cast<std::int64_t>(capped) - kUnixEpochAsFileTime;
  std::int64_t sec = rel / kTicksPerSecond;
  std::int64_t rem = rel % kTicksPerSecond;
  // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970 gives sec
  // 0 and rem -1, which becomes sec -1 and rem 9999999, or 999999900 ns.
  if (rem < 0) {
    rem += kTicksPerSecond;
    --sec;
  }
  ts->tv_sec = static_cast<time_t>(sec);
  ts->tv_nsec = static_cast<long>(rem * 100);
  return true;
}

// Tries the stored time first, then the birth time the host reports, and last the modification
// time.
FILETIME creation_time(const fs::path& host, int fd, const struct stat& st) {
  if (auto stored = read_hex_xattr(host, fd, kCreatedAttr))
    return FILETIME{static_cast<DWORD>(*stored & 0xFFFFFFFFu), static_cast<DWORD>(*stored >> 32)};
  struct statx sx {};
  const int rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                         : ::statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx);
  // statx() can succeed without a birth time, so the mask has to be tested as well.
  if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
    ts.tv_nsec = static_cast<long>(sx.stx_btime.tv_nsec);
    return to_filetime(ts);
  }
  return to_filetime(st.st_mtim);
}

void store_creation_time(int fd, const FILETIME& ft) {
  char buf[17];
  const std::uint64_t u = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Sixteen digits with leading zeros, the most read_hex_xattr() accepts. Where they cannot be
  // stored, creation_time() falls back to the host's times.
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(u));
  ::fsetxattr(fd, kCreatedAttr, buf, 16, 0);
}

// ---------------------------------------------------------------- attributes

DWORD attributes_of(const fs::path& host, const struct stat& st) {
  const auto stored = read_hex_xattr(host, -1, kAttributesAttr);
  if (S_ISDIR(st.st_mode)) {
    // Directories start from no bits rather than from the archive bit, and do not carry the
    // temporary bit.
    const DWORD bits = static_cast<DWORD>(stored.value_or(0)) & kSettableAttributes & ~FILE_ATTRIBUTE_TEMPORARY;
    return bits | FILE_ATTRIBUTE_DIRECTORY;
  }
  // A file with nothing stored has the archive bit. A stored read-only bit is masked out, because
  // the host's owner write permission decides that one.
  DWORD bits = static_cast<DWORD>(stored.value_or(FILE_ATTRIBUTE_ARCHIVE)) & kSettableAttributes &
               ~FILE_ATTRIBUTE_READONLY;
  if (!(st.st_mode & S_IWUSR)) bits |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands for no other bit, so it appears only alone.
  return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

// Splits the attributes between the host mode (read-only of files) and an extended attribute (the
// rest). The mode is changed first, so when chmod() fails the stored bits are as before.
bool set_attributes(const fs::path& host, const struct stat& st, DWORD attributes, DWORD* error) {
  attributes &= kSettableAttributes;
  DWORD kept = attributes;
  if (S_ISDIR(st.st_mode)) {
    kept &= ~FILE_ATTRIBUTE_TEMPORARY;
  } else {
    // A file's read-only bit is its host write permission, so host tools see it.
    const mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, but clearing it gives back only the owner's: 0664
    // becomes 0444 and then 0644.
    const mode_t want = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (want != mode && ::chmod(host.c_str(), want) != 0) {
      if (error) *error = error_from_errno(errno);
      return false;
    }
    kept &= ~FILE_ATTRIBUTE_READONLY;
  }
  const DWORD default_bits = S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  int rc;
  // The default is kept as no attribute at all, and attributes_of() fills in the same default. The
  // two must stay in step.
  if (kept == default_bits) {
    rc = ::removexattr(host.c_str(), kAttributesAttr);
    // ENODATA means there was nothing to remove, which is the state wanted.
    if (rc != 0 && errno == ENODATA) rc = 0;
  } else {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(kept));
    rc = ::setxattr(host.c_str(), kAttributesAttr, buf, 8, 0);
  }
  // On a file system without extended attributes the bits are lost, yet the call succeeds.
  if (rc != 0 && !xattr_unsupported(errno)) {
    if (error) *error = error_from_errno(errno);
    return false;
  }
  return true;
}

EntryFacts entry_facts(const fs::path& host, const struct stat& st) {
  EntryFacts f;
  f.attributes = attributes_of(host, st);
  f.created = creation_time(host, -1, st);
  f.accessed = to_filetime(st.st_atim);
  f.written = to_filetime(st.st_mtim);
  // The host's size of a directory is not passed on.
  f.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  return f;
}

// ---------------------------------------------------------------- open files

namespace {
// Open files by device and inode, so that two names of one file share a node and with it the share
// modes. The map holds weak references and does not keep a node alive. It is not destroyed at
// exit, so late closes can still use it. Call with node_lock() held.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileNode>>& nodes() {
  static auto* m = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileNode>>;
  return *m;
}

std::shared_ptr<FileNode> node_for(dev_t dev, ino_t ino, const fs::path& host) {
  auto& all = nodes();
  // Nothing removes a node from the map when its last user goes, so dead entries are swept here.
  for (auto it = all.begin(); it != all.end();) it = it->second.expired() ? all.erase(it) : std::next(it);
  if (auto found = find_node(dev, ino)) {
    // The latest path wins; it is the one the last close checks and removes when deletion is due.
    found->host = host;
    return found;
  }
  auto node = std::make_shared<FileNode>();
  node->dev = dev;
  node->ino = ino;
  node->host = host;
  all[{dev, ino}] = node;
  return node;
}

// Executing counts as reading for share modes, and appending below counts as writing.
constexpr DWORD kReadRights = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDataRights = kReadRights | kWriteRights | DELETE;
}  // namespace

// Guards the node map, the list of opens of each node and the gate files. It is not recursive, so
// code that holds it must not take it again.
std::mutex& node_lock() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<FileNode> find_node(dev_t dev, ino_t ino) {
  auto& all = nodes();
  auto it = all.find({dev, ino});
  return it == all.end() ? nullptr : it->second.lock();
}

// Tests both directions: what the new open wants against what the others share, and what they hold
// against what it shares. If a reader shares only reading, a new writer fails the first test; a
// second reader that shares nothing fails the second.
bool share_conflict(const FileNode& node, DWORD access, DWORD share) {
  // Opens that touch no data (attributes only) take no part in sharing.
  if (!(access & kDataRights)) return false;
  const bool r = access & kReadRights, w = access & kWriteRights, d = access & DELETE;
  for (const FileObject* o : node.opens) {
    const DWORD oa = o->access();
    // Earlier opens without data access neither block nor are blocked.
    if (!(oa & kDataRights)) continue;
    if ((r && !(o->share() & FILE_SHARE_READ)) || (w && !(o->share() & FILE_SHARE_WRITE)) ||
        (d && !(o->share() & FILE_SHARE_DELETE)))
      return true;
    if (((oa & kReadRights) && !(share & FILE_SHARE_READ)) || ((oa & kWriteRights) && !(share & FILE_SHARE_WRITE)) ||
        ((oa & DELETE) && !(share & FILE_SHARE_DELETE)))
      return true;
  }
  return false;
}

namespace {

// The markers lie far past any data a file holds: byte kMarkerBase + n for
// marker n. An open holds a shared lock on each of its markers.
constexpr off_t kMarkerBase = std::numeric_limits<off_t>::max() - 64;
// The first three mark rights an open holds, the last three rights it denies to others. The
// numbers are byte offsets in the locked range, so all processes must agree on them.
enum Marker : int { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete, kMarkerCount };

struct flock marker_lock(short type, int m) {
  // Zeroed because locks of open file descriptions require l_pid to be 0.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkerBase + m;
  fl.l_len = 1;
  return fl;
}

// True when a description other than fd's holds marker `m`, or when that
// cannot be told: an open is refused rather than let past a share mode.
bool marker_held(int fd, int m) {
  // Asks whether an exclusive lock would fit: a shared lock held through another description
  // stands in its way, one held through fd's own does not.
  struct flock fl = marker_lock(F_WRLCK, m);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

bool take_marker(int fd, int m) {
  // Shared locks let many opens hold the same marker. They belong to the open file description, so
  // closing another descriptor of the file does not drop them. The call does not wait.
  struct flock fl = marker_lock(F_RDLCK, m);
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The share-mode lock file of each machine root this process used, opened
// by this process: a child made by fork shares its parent's descriptions,
// and with them its parent's lock, so it opens the file again.
struct GateFile {
  pid_t owner;
  int fd;
};

std::map<fs::path, GateFile>& gate_files() {
  static auto* files = new std::map<fs::path, GateFile>;
  return *files;
}

// Answers a descriptor that stays open for later gates, or a negative number. The map has no lock
// of its own, so node_lock() must be held.
int gate_file(const fs::path& root) {
  auto& files = gate_files();
  const pid_t self = ::getpid();
  if (auto it = files.find(root); it != files.end()) {
    // After a fork the stored process id differs. The inherited descriptor is then closed and a
    // new one opened, whose lock is separate from the parent's.
    if (it->second.owner == self) return it->second.fd;
    ::close(it->second.fd);
    files.erase(it);
  }
  const int fd = ::open((root / "share-modes.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Only a successful open is remembered, so a failed one is tried again next time.
  if (fd >= 0) files[root] = {self, fd};
  return fd;
}

// What `look` answers of a read descriptor of the file at `host`, opened
// for looking at its markers; false when the file cannot be looked at.
template <typename Look>
bool probe(const fs::path& host, Look look) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK keeps the open from waiting, should the name have become a pipe since the stat.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Must run before the close, as the answer is asked through this descriptor.
  const bool answer = look(fd);
  ::close(fd);
  return answer;
}

}  // namespace

// Closes the gap between checking share modes and taking markers. The mutex keeps out other
// threads, which share one gate descriptor and so would pass its flock(); the flock() keeps out
// other processes. Callers must test held() before going on.
ShareGate::ShareGate() {
  // The root is read before node_lock(): the machine's lock is never taken
  // inside it.
  const fs::path root = machine_root();
  in_process_ = std::unique_lock(node_lock());
  // Without a machine no other process shares this one's files.
  if (root.empty()) {
    held_ = true;
    return;
  }
  fd_ = gate_file(root);
  int r = -1;
  // A signal may interrupt the wait, which is then taken up again. r starts at -1 so that a
  // missing descriptor does not count as locked.
  while (fd_ >= 0 && (r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  held_ = fd_ >= 0 && r == 0;
  // Keeps the destructor from unlocking a lock that was not taken.
  if (!held_) fd_ = -1;
}

ShareGate::~ShareGate() {
  // The descriptor stays open for the next gate. The body runs before the members are destroyed,
  // so the file lock goes before the mutex.
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

// The counterpart of share_conflict() for other descriptions, read from their markers. An open for
// writing that shares only reading looks at kDeniesWrite, kHasWrite and kHasDelete. The check must
// come before fd takes its own markers.
bool machine_share_conflict(int fd, DWORD access, DWORD share) {
  if (fd < 0 || !(access & kDataRights)) return false;
  const bool r = access & kReadRights, w = access & kWriteRights, d = access & DELETE;
  return (r && marker_held(fd, kDeniesRead)) || (w && marker_held(fd, kDeniesWrite)) ||
         (d && marker_held(fd, kDeniesDelete)) || (!(share & FILE_SHARE_READ) && marker_held(fd, kHasRead)) ||
         (!(share & FILE_SHARE_WRITE) && marker_held(fd, kHasWrite)) ||
         (!(share & FILE_SHARE_DELETE) && marker_held(fd, kHasDelete));
}

// Looks through a new description, so the opens of this process count as well. A file that cannot
// be looked at reports no conflict.
bool machine_share_conflict(const fs::path& host, DWORD access, DWORD share) {
  return probe(host, [&](int fd) { return machine_share_conflict(fd, access, share); });
}

// An open without data access holds no markers and does not show up here.
bool machine_in_use(const fs::path& host) {
  return probe(host, [](int fd) {
    for (int m = 0; m < kMarkerCount; ++m)
      if (marker_held(fd, m)) return true;
    return false;
  });
}

// Makes an open visible to other processes. On success held is -1 when no marker was needed, fd
// itself, or a second descriptor that the caller must keep open with the file and close later.
bool hold_share_markers(int fd, DWORD access, DWORD share, int& held) {
  held = -1;
  if (!(access & kDataRights)) return true;
  int marker_fd = fd;
  if ((access & kWriteRights) && !(access & kReadRights)) {
    // Shared locks need a descriptor that reads: a second one of the same file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    marker_fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (marker_fd < 0) return false;
  }
  bool ok = true;
  if (access & kReadRights) ok &= take_marker(marker_fd, kHasRead);
  if (access & kWriteRights) ok &= take_marker(marker_fd, kHasWrite);
  if (access & DELETE) ok &= take_marker(marker_fd, kHasDelete);
  if (!(share & FILE_SHARE_READ)) ok &= take_marker(marker_fd, kDeniesRead);
  if (!(share & FILE_SHARE_WRITE)) ok &= take_marker(marker_fd, kDeniesWrite);
  if (!(share & FILE_SHARE_DELETE)) ok &= take_marker(marker_fd, kDeniesDelete);
  if (!ok) {
    // Markers taken on `fd` itself go with its close.
    if (marker_fd != fd) ::close(marker_fd);
    return false;
  }
  held = marker_fd;
  return true;
}

// Holds the file as a reader that shares reading and deleting but not writing, so opens for
// writing are refused meanwhile. With read access alone the markers sit on fd itself and last as
// long as its open description; fd must be readable.
bool hold_as_mapped(int fd, DWORD* error) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
  ShareGate gate;
  if (!gate.held()) {
    *error = ERROR_LOCK_VIOLATION;
    return false;
  }
  // Comes before the markers are taken, with the gate closing the gap between the two.
  if (machine_share_conflict(fd, FILE_READ_DATA, kShare)) {
    *error = ERROR_SHARING_VIOLATION;
    return false;
  }
  int held = -1;
  if (!hold_share_markers(fd, FILE_READ_DATA, kShare, held)) {
    *error = ERROR_LOCK_VIOLATION;
    return false;
  }
  return true;
}

// Takes over fd and marker_fd and closes them in the destructor. The node keeps a plain pointer to
// the object, which the destructor must take out again.
FileObject::FileObject(int fd, int marker_fd, DWORD access, DWORD share, bool delete_on_close, std::u16string full,
                       std::shared_ptr<FileNode> node)
    : handles::Object(handles::Kind::File),
      fd_(fd),
      marker_fd_(marker_fd),
      access_(access),
      share_(share),
      delete_on_close_(delete_on_close),
      full_(std::move(full)),
      node_(std::move(node)) {
  // Constructed with node_lock() held.
  node_->opens.push_back(this);
}

FileObject::~FileObject() {
  {
    // The last reference must not be dropped while this thread holds node_lock() or a ShareGate,
    // or it would wait for itself here.
    std::lock_guard g(node_lock());
    auto& opens = node_->opens;
    for (auto it = opens.begin(); it != opens.end(); ++it)
      if (*it == this) {
        opens.erase(it);
        break;
      }
    // The wish to delete moves to the node, because this object may go before other opens of the
    // file do.
    if (delete_on_close_) node_->delete_on_last_close = true;
    // The name goes only when no open and no section uses the file any more.
    if (opens.empty() && node_->sections == 0 && node_->delete_on_last_close) {
      node_->delete_on_last_close = false;
      // Only when the name still belongs to this file.
      struct stat st {};
      if (::stat(node_->host.c_str(), &st) == 0 && st.st_dev == node_->dev && st.st_ino == node_->ino)
        ::unlink(node_->host.c_str());
    }
  }
  // The markers go with the last descriptor of their open file description.
  if (marker_fd_ >= 0 && marker_fd_ != fd_) ::close(marker_fd_);
  ::close(fd_);
}

// Execute access alone does not allow reading, although it counts as reading for share modes.
bool FileObject::can_read() const { return access_ & FILE_READ_DATA; }
bool FileObject::can_write() const { return access_ & kWriteRights; }
bool FileObject::append_only() const { return (access_ & FILE_APPEND_DATA) && !(access_ & FILE_WRITE_DATA); }

// Replaces the four generic bits with the file rights they stand for and keeps the specific bits
// given. The checks that follow look only at specific rights.
DWORD map_generic_access(DWORD access) {
  DWORD a = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (access & GENERIC_READ) a |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) a |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) a |= FILE_GENERIC_EXECUTE;
  if (access & GENERIC_ALL) a |= FILE_ALL_ACCESS;
  return a;
}

namespace {

// Opens a symbolic link as itself (FILE_FLAG_OPEN_REPARSE_POINT): a handle
// that neither reads nor writes, never one of the file it points to. Its
// share modes hold in this process only: a descriptor of the link itself
// cannot hold the host's locks. Call with a ShareGate held.
std::shared_ptr<FileObject> open_link(const Resolved& path, const OpenRequest& rq, DWORD access, DWORD& err,
                                      bool& was_there) {
  was_there = true;
  // The link itself already takes the name, whether or not its target exists.
  if (rq.disposition == CREATE_NEW) {
    err = ERROR_FILE_EXISTS;
    return nullptr;
  }
  // O_PATH with O_NOFOLLOW gives a descriptor of the link that can be examined but not read or
  // written.
  const int fd = ::open(path.host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    err = error_from_errno(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // The link has its own inode, so its share modes are apart from those of its target.
  auto node = node_for(st.st_dev, st.st_ino, path.host);
  if (share_conflict(*node, access, rq.share)) {
    ::close(fd);
    err = ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  err = ERROR_SUCCESS;
  return std::make_shared<FileObject>(fd, -1, access, rq.share, false, path.full, std::move(node));
}

}  // namespace

// Checks the request, looks at the name, opens or creates the file, takes the markers and only
// then empties an existing file. Each failure closes what was opened, and a file created here is
// removed again if a later step fails.
std::shared_ptr<FileObject> open_file(const Resolved& path, const OpenRequest& rq, DWORD* error, bool* existed) {
  DWORD dummy = 0;
  DWORD& err = error ? *error : dummy;
  bool existed_dummy = false;
  bool& was_there = existed ? *existed : existed_dummy;
  was_there = false;

  const DWORD flags = rq.flags_and_attributes;
  DWORD access = map_generic_access(rq.access);
  // Deleting on close counts as DELETE access, so it conflicts with opens that do not share
  // deletion.
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) access |= DELETE;
  const DWORD disp = rq.disposition;
  if (disp < CREATE_NEW || disp > TRUNCATE_EXISTING ||
      (disp == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA))) {
    err = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (flags & FILE_FLAG_OVERLAPPED) {
    err = ERROR_NOT_SUPPORTED;
    return nullptr;
  }
  const bool wants_read = access & kReadRights;
  const bool wants_write = access & kWriteRights;
  // An open for attributes or deletion only still gets a reading descriptor.
  const int oflags = O_CLOEXEC | (wants_write ? (wants_read ? O_RDWR : O_WRONLY) : O_RDONLY);
  const DWORD new_attributes = (flags & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;

  // Held until return, so no other open through a gate can come between the checks, the markers
  // and the emptying.
  ShareGate gate;
  if (!gate.held()) {
    err = ERROR_LOCK_VIOLATION;
    return nullptr;
  }
  struct stat st {};
  const bool as_link = (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
  if (as_link && ::lstat(path.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return open_link(path, rq, access, err, was_there);
  const bool exists = ::stat(path.host.c_str(), &st) == 0;
  // Only a missing name may go on, as it may be created; other failures end here.
  if (!exists && errno != ENOENT) {
    err = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_from_errno(errno);
    return nullptr;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    err = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // Directories have already been refused, so the separator follows a file or a new name, which is
  // invalid.
  if (path.trailing_separator) {
    err = ERROR_INVALID_NAME;
    return nullptr;
  }
  // Set before the remaining checks, so the caller learns that the file existed even when the open
  // fails after this.
  was_there = exists;
  if (exists && disp == CREATE_NEW) {
    err = ERROR_FILE_EXISTS;
    return nullptr;
  }
  if (!exists && (disp == OPEN_EXISTING || disp == TRUNCATE_EXISTING)) {
    err = missing_error(path.host);
    return nullptr;
  }

  int fd = -1;
  std::shared_ptr<FileNode> node;
  const bool truncates = exists && (disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING);
  if (exists) {
    const DWORD current = attributes_of(path.host, st);
    // Also covers CREATE_ALWAYS with read access only, which would empty the file without asking
    // to write.
    if ((current & FILE_ATTRIBUTE_READONLY) && (wants_write || truncates)) {
      err = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    // Replacing a hidden or system file needs the same attributes given.
    if (disp == CREATE_ALWAYS && (((current & FILE_ATTRIBUTE_HIDDEN) && !(new_attributes & FILE_ATTRIBUTE_HIDDEN)) ||
                                  ((current & FILE_ATTRIBUTE_SYSTEM) && !(new_attributes & FILE_ATTRIBUTE_SYSTEM)))) {
      err = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    // A link put in place since the look above is not followed either.
    fd = ::open(path.host.c_str(), oflags | (as_link ? O_NOFOLLOW : 0));
    // Asks again through the descriptor, so the node belongs to the file that was opened even if
    // the name changed since the first look.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      err = error_from_errno(errno);
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    node = node_for(st.st_dev, st.st_ino, path.host);
    // The first test covers opens of this process, links included; the second reads the markers
    // other processes left on the file.
    if (share_conflict(*node, access, rq.share) || machine_share_conflict(fd, access, rq.share)) {
      ::close(fd);
      err = ERROR_SHARING_VIOLATION;
      return nullptr;
    }
    // A file with sections is not emptied under them.
    if (truncates && node->sections > 0) {
      ::close(fd);
      err = ERROR_USER_MAPPED_FILE;
      return nullptr;
    }
  } else {
    // O_EXCL makes the open fail if the name has appeared since the look above, instead of taking
    // over a file whose share modes were not checked.
    fd = ::open(path.host.c_str(), oflags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      err = (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND : error_from_errno(errno);
      return nullptr;
    }
    if (::fstat(fd, &st) != 0) {
      err = error_from_errno(errno);
      ::close(fd);
      return nullptr;
    }
    node = node_for(st.st_dev, st.st_ino, path.host);
    // The archive bit alone is the default and needs no storing. A new read-only file can still be
    // written through fd, because it was opened before the mode changed.
    if (new_attributes != FILE_ATTRIBUTE_ARCHIVE && !set_attributes(path.host, st, new_attributes, &err)) {
      ::close(fd);
      ::unlink(path.host.c_str());
      return nullptr;
    }
  }
  int marker_fd = -1;
  if (!hold_share_markers(fd, access, rq.share, marker_fd)) {
    // An open other processes could not see would let theirs past its share
    // mode: it is refused, and a file it made goes again.
    err = ERROR_LOCK_VIOLATION;
    ::close(fd);
    if (!exists) ::unlink(path.host.c_str());
    return nullptr;
  }
  // An existing file is emptied only once the open stands: a refused open
  // leaves it as it was.
  if (exists) {
    // Closing both descriptors also drops the markers just taken.
    auto refuse = [&](DWORD e) {
      err = e;
      if (marker_fd >= 0 && marker_fd != fd) ::close(marker_fd);
      ::close(fd);
      return nullptr;
    };
    // ftruncate() needs a writing descriptor, so an open for reading with CREATE_ALWAYS empties
    // the file by name.
    if (truncates && (wants_write ? ::ftruncate(fd, 0) : ::truncate(path.host.c_str(), 0)) != 0)
      return refuse(error_from_errno(errno));
    DWORD attribute_error = ERROR_SUCCESS;
    // CREATE_ALWAYS gives the file new attributes; TRUNCATE_EXISTING keeps the old ones.
    if (disp == CREATE_ALWAYS && !set_attributes(path.host, st, new_attributes, &attribute_error))
      return refuse(attribute_error);
  }
  err = ERROR_SUCCESS;
  // The gate is still held here, as the constructor requires. From now on the object owns both
  // descriptors.
  return std::make_shared<FileObject>(fd, marker_fd, access, rq.share, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0,
                                      path.full, std::move(node));
}

// Without an offset it reads from the file position and moves it; with one the position stays. The
// end of the file is no failure: asking for 100 bytes with 40 left gives true and a count of 40.
bool read_fully(int fd, void* buffer, std::size_t count, std::size_t* done, const std::int64_t* offset) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = offset ? ::pread(fd, p + got, count - got, static_cast<off_t>(*offset + static_cast<std::int64_t>(got)))
                             : ::read(fd, p + got, count - got);
    if (n < 0) {
      // A signal before any data arrived is no error; the same piece is asked for again.
      if (errno == EINTR) continue;
      if (done) *done = got;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (done) *done = got;
  return true;
}

// After a failure the counted bytes are already in the file, and errno tells why the rest is not.
bool write_fully(int fd, const void* buffer, std::size_t count, std::size_t* done, const std::int64_t* offset) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::size_t put = 0;
  while (put < count) {
    const ssize_t n = offset ? ::pwrite(fd, p + put, count - put, static_cast<off_t>(*offset + static_cast<std::int64_t>(put)))
                             : ::write(fd, p + put, count - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = put;
      return false;
    }
    put += static_cast<std::size_t>(n);
  }
  if (done) *done = put;
  return true;
}

bool read_whole_file(const Resolved& path, std::vector<std::uint8_t>* bytes, DWORD* error) {
  OpenRequest rq;
  rq.access = GENERIC_READ;
  // Shares everything, so it conflicts only with opens that do not share reading themselves.
  rq.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  rq.disposition = OPEN_EXISTING;
  auto file = open_file(path, rq, error, nullptr);
  if (!file) return false;
  // Cleared only once the file is open, so a refused open leaves the caller's bytes alone. A later
  // read error leaves the part read so far.
  bytes->clear();
  std::uint8_t chunk[16384];
  for (;;) {
    std::size_t got = 0;
    if (!read_fully(file->fd(), chunk, sizeof chunk, &got, nullptr)) {
      if (error) *error = error_from_errno(errno);
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
    // A chunk that is not full marks the end. A file of exactly 16384 bytes needs a second round,
    // which reads 0 bytes.
    if (got < sizeof chunk) return true;
  }
}

}  // namespace vplat::fileio
