// The stand-in's file core, shared by the file, find, temporary-file, mapping,
// C run time and profile functions: Windows paths to host paths, the current
// directory, host errors to platform errors, times and attributes, and the
// open files with their share modes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/handles.h"
#include "vplat/types.h"

namespace vplat::fileio {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- paths

// A caller's path made full and mapped under the machine root.
struct Resolved {
  std::u16string full;  // "c:\dir\name", as GetFullPathNameW gives it
  fs::path host;        // where it lives under the machine root
  bool trailing_separator = false;  // the caller's path ended with '\' or '/'
};

// Options of resolve().
enum class Wildcards { Refused, AllowedInLastName };

// Makes a caller's path full (from the current directory) and maps it. On
// failure answers nullopt with the platform's error in *error:
// ERROR_INVALID_NAME for forbidden characters, ERROR_BAD_NETPATH for UNC paths,
// ERROR_PATH_NOT_FOUND for a path that leaves the root, a host path, a device
// path or an empty path.
std::optional<Resolved> resolve(std::u16string_view path, DWORD* error, Wildcards wildcards = Wildcards::Refused);
std::optional<Resolved> resolve(const WCHAR* path, DWORD* error, Wildcards wildcards = Wildcards::Refused);
// The same for a path in the ANSI code page; null stays null.
std::optional<std::u16string> ansi_path(const char* path);

// GetFullPathNameW's text rule. `clamp`: ".." at the root stays at the root
// (the platform's rule); otherwise such a path is refused (nullopt).
std::optional<std::u16string> full_path(std::u16string_view path, bool clamp);

// The current directory ("c:\" or "c:\dir", no trailing '\').
std::u16string current_directory();
void set_current_directory(std::u16string full);

// The last name of a full path (the text after its last separator).
std::u16string last_name(std::u16string_view full);

// Copies a text out by the platform's rule for paths: the length without the
// terminator when it fits with it, else the size needed with the terminator
// (nothing is written then).
template <typename Char>
DWORD copy_text_out(std::basic_string_view<Char> text, Char* buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = Char{};
  return static_cast<DWORD>(text.size());
}

// ---------------------------------------------------------------- errors

// The platform error for a host errno.
DWORD error_from_errno(int e);
// ERROR_FILE_NOT_FOUND when the parent directory of `host` exists,
// ERROR_PATH_NOT_FOUND otherwise.
DWORD missing_error(const fs::path& host);
// stat() of a host path; nullopt (errno kept) when it fails.
std::optional<struct stat> host_stat(const fs::path& host);

// ---------------------------------------------------------------- times and attributes

FILETIME to_filetime(const struct timespec& ts);
// False for an all-zero FILETIME ("leave unchanged").
bool from_filetime(const FILETIME& ft, struct timespec* ts);
// Creation time: the one SetFileTime stored, else the host's birth time when
// it has one, else the last write time.
FILETIME creation_time(const fs::path& host, int fd, const struct stat& st);
void store_creation_time(int fd, const FILETIME& ft);

// Attributes of a host entry. READONLY of a file is its host write bit; the
// other bits live in an extended attribute (ARCHIVE alone when none is kept).
DWORD attributes_of(const fs::path& host, const struct stat& st);
// Stores attributes (the settable bits of `attributes`); false with the error.
bool set_attributes(const fs::path& host, const struct stat& st, DWORD attributes, DWORD* error);
// The attribute bits a caller can set.
constexpr DWORD kSettableAttributes = 0x00000001 | 0x00000002 | 0x00000004 | 0x00000020 | 0x00000100 | 0x00001000 |
                                      0x00002000;

// Fills a find record or GetFileAttributesExW record from a host entry.
struct EntryFacts {
  DWORD attributes = 0;
  FILETIME created{}, accessed{}, written{};
  std::uint64_t size = 0;
};
EntryFacts entry_facts(const fs::path& host, const struct stat& st);

// ---------------------------------------------------------------- open files

class FileObject;

// One host file (by device and inode) while this process has it open or
// mapped: the opens that share it, its mapped sections and what happens at
// the last close.
struct FileNode {
  dev_t dev = 0;
  ino_t ino = 0;
  fs::path host;                      // its current name
  std::vector<const FileObject*> opens;
  int sections = 0;                   // mapping objects and views alive
  bool delete_on_last_close = false;  // a FILE_FLAG_DELETE_ON_CLOSE open was closed
};

// The lock of every node. Share-mode decisions take it through ShareGate.
std::mutex& node_lock();
// The node of a host file, when this process has it open or mapped. Call with
// node_lock() held.
std::shared_ptr<FileNode> find_node(dev_t dev, ino_t ino);
// True when an open asking `access` and granting `share` conflicts with the
// node's opens. Call with node_lock() held.
bool share_conflict(const FileNode& node, DWORD access, DWORD share);

// Share modes hold across the processes of a machine, as the platform's do:
// an open holds locks of the host (open-file-description locks, which go
// with its last close and with its process) on marker bytes far past any
// data, one for each right it has and each right it does not share; an open
// or a deletion tests the markers of every other open of the file.
//
// Holds every share-mode decision of the machine while it lives: node_lock()
// and the machine's share-mode lock file, which every process of the
// machine takes to open, delete or rename a file, so that a test and what
// follows it are one step.
class ShareGate {
 public:
  ShareGate();
  ~ShareGate();
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

  // False when the machine's lock file could not be taken: no decision may
  // then be made for the machine's processes.
  bool held() const { return held_; }

 private:
  std::unique_lock<std::mutex> in_process_;
  int fd_ = -1;
  bool held_ = false;
};

// True when an open of the file that `fd` reads (by any process, this one
// included, other than through `fd` itself) conflicts with an open asking
// `access` and granting `share`. Call with a ShareGate held.
bool machine_share_conflict(int fd, DWORD access, DWORD share);
// The same for the file at `host`, which the caller does not hold open;
// false when it cannot be looked at.
bool machine_share_conflict(const fs::path& host, DWORD access, DWORD share);
// True when any open of any process holds the file at `host`.
bool machine_in_use(const fs::path& host);
// Takes the markers of an open with `access` and `share` on a descriptor of
// `fd`'s file that can hold them (a read descriptor; `fd` itself when it
// reads), answered in `held` (-1 for an open without data rights, which
// holds none). False when they cannot be taken. Call with a ShareGate held.
bool hold_share_markers(int fd, DWORD access, DWORD share, int& held);

// An open file: the object behind a file handle, kept alive by its handle,
// by mapping objects and views made from it and by C run time streams.
class FileObject : public handles::Object {
 public:
  // `marker_fd` holds the open's share-mode markers: `fd`, another
  // descriptor it closes with `fd`, or -1.
  FileObject(int fd, int marker_fd, DWORD access, DWORD share, bool delete_on_close, std::u16string full,
             std::shared_ptr<FileNode> node);
  ~FileObject() override;

  int fd() const { return fd_; }
  DWORD access() const { return access_; }  // specific rights (generic rights mapped)
  DWORD share() const { return share_; }
  const std::u16string& full_path() const { return full_; }
  const std::shared_ptr<FileNode>& node() const { return node_; }
  bool can_read() const;
  bool can_write() const;        // FILE_WRITE_DATA or FILE_APPEND_DATA
  bool append_only() const;      // FILE_APPEND_DATA without FILE_WRITE_DATA

 private:
  int fd_;
  int marker_fd_;
  DWORD access_;
  DWORD share_;
  bool delete_on_close_;
  std::u16string full_;
  std::shared_ptr<FileNode> node_;
};

// Generic rights mapped to a file's specific rights.
DWORD map_generic_access(DWORD access);

// What CreateFileW asks of the core.
struct OpenRequest {
  DWORD access = 0;  // as the caller gave it (generic rights allowed)
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags_and_attributes = 0;
};

// Opens or creates a file with the platform's rules for dispositions, share
// modes, read-only and hidden files. *existed tells whether the file was there
// before. Null with the error in *error.
std::shared_ptr<FileObject> open_file(const Resolved& path, const OpenRequest& request, DWORD* error,
                                      bool* existed);

// Reads a whole file that others may have open for writing (the profile
// functions' reads). False with the error.
bool read_whole_file(const Resolved& path, std::vector<std::uint8_t>* bytes, DWORD* error);

// Reads and writes the whole of `count` bytes at the fd's position (or at
// `offset` when given), retrying short transfers. False with errno set.
bool read_fully(int fd, void* buffer, std::size_t count, std::size_t* done, const std::int64_t* offset);
bool write_fully(int fd, const void* buffer, std::size_t count, std::size_t* done, const std::int64_t* offset);

}  // namespace vplat::fileio
