// Host files that a process replaces whole, for the stand-in's installs and
// for tools: the new bytes go into a file of the process's own beside the
// target, which the process locks (a lock of the host, going with the
// process however it ends) before anyone may find it, and which is then
// renamed over the target. A process killed at any moment leaves at most
// that file, locked by nobody; the next replacement of that form in the
// folder removes it. A live process's file, and a file made under that
// name since, are never removed.
//
// This header is the stand-in's own service interface; deliverables never
// include it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat {

// A kind of replacement: its files are named "<lead><target's name>.<process
// id>.<n>.<trail>", and it passes the stop points "<stop>_copy" once a part
// of the new bytes is written and "<stop>_rename" as the file is to be
// renamed over the target.
struct ReplacementKind {
  std::string_view lead;
  std::string_view trail;
  std::string_view stop;
};

class VPLAT_API WholeFile {
 public:
  // Removes what killed replacements of this kind left beside `target` (a
  // host path), then makes this process's file there. ok() tells whether it
  // could; error() says why not.
  WholeFile(const std::filesystem::path& target, const ReplacementKind& kind);
  // A file not put in place goes.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // The file's descriptor, for writing into it.
  int fd() const { return fd_; }

  // Appends `n` bytes; false with why.
  bool write(const void* data, std::size_t n);
  // Appends the whole host file `from`; false with why.
  bool copy_from(const std::filesystem::path& from);
  // Gives the file `mode` (by default the mode a new file of the process
  // gets) and renames it over the target; false with why (the target is then
  // as it was). Until then only its owner may read the file.
  bool put_in_place(std::optional<mode_t> mode = std::nullopt);

 private:
  std::filesystem::path target_, file_;
  const ReplacementKind* kind_;
  int fd_ = -1;
  mode_t new_mode_ = 0;
  bool written_ = false;
  std::string error_;
};

// Removes from `folder` the files of replacements of this kind whose
// processes are gone.
VPLAT_API void remove_left_replacements(const std::filesystem::path& folder, const ReplacementKind& kind);

// Copies what is left to read of `in` to `out` in blocks, passing the stop
// point `stop` (when not empty) once the first block is written; `size`
// counts the bytes written. 0, or the errno of the read (`failed_read` set)
// or of the write that failed.
VPLAT_API int copy_host_bytes(int in, int out, std::uintmax_t& size, bool& failed_read, std::string_view stop = {});

// Locks the host file behind `fd` for this process (flock), waiting when
// `wait`; false when another holds it.
VPLAT_API bool lock_host_file(int fd, bool wait);
// Whether the file behind `fd` still has the name `file`.
VPLAT_API bool still_named(int fd, const std::filesystem::path& file);

}  // namespace vplat
