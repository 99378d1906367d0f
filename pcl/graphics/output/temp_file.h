// The temporary-file object of vorlgfx: a "KVP" file in the temporary
// directory that one job writes and reads back (the page store, the image
// queue's spool file, the JPEG band output). Every live file is registered
// under HKEY_LOCAL_MACHINE so that the files of a job that ended abnormally
// are found and deleted at the next job start.
//
// Operations answer 0 (or a count) for success and -1 for failure.
#pragma once

#include <cstdint>
#include <string>

#include "vplat/windows.h"

namespace vorlgfx {

inline constexpr std::size_t kTempPathChars = 260;
// The longest registry base key taken, in characters.
inline constexpr std::size_t kRegistryBaseChars = 127;
// The base key until a model database names its own.
inline constexpr const WCHAR* kDefaultRegistryBase = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\";
// The subkey below the base that holds one key per live file.
inline constexpr const WCHAR* kTempFileSubkey = u"TempFile\\";

struct TempFile {
  HMODULE owner;  // its string resources 5 and 6 give the write-failure prompt
  HANDLE handle;  // INVALID_HANDLE_VALUE when closed
  WCHAR path[kTempPathChars];
  std::uint32_t size;      // highest position written so far
  std::uint32_t position;  // current file position
  std::int32_t writable;   // 1 after creation until a write is cancelled
  // Whether the file's registration was made: a job that could not register
  // its file (no right to write the machine's key) still deletes it at its
  // end, and the trace log says so.
  std::int32_t registered;
};

// With `sweep` 1 the stale registrations are swept first; then the object
// is closed and empty with `owner` set.
[[nodiscard]] int InitTempFile(TempFile* file, int sweep, HMODULE owner);
// A new empty file (an earlier file of the object is deleted first), opened
// for reading and writing without sharing (but for its own deletion) and
// registered. On failure no file
// is left and the path is empty.
[[nodiscard]] int CreateTempFile(TempFile* file);
// Writes at the position; a failed write asks the user: OK goes on with the
// bytes not yet written, Cancel makes the file not writable and fails. n or -1.
[[nodiscard]] std::int64_t WriteTempFile(TempFile* file, const void* bytes, std::uint32_t n);
// Reads n bytes at the position: n, or -1 when they lie beyond the size.
[[nodiscard]] std::int64_t ReadTempFile(TempFile* file, void* buffer, std::uint32_t n);
// 0 <= pos <= size.
[[nodiscard]] int SeekTempFile(TempFile* file, std::uint32_t pos);
// The end of the file: its position.
[[nodiscard]] std::int64_t SeekTempFileEnd(TempFile* file);
std::int64_t GetTempFileSize(const TempFile* file);
// 1 when open and writable, else -1.
[[nodiscard]] int IsTempFileWritable(const TempFile* file);
// Deletes the file and closes it, then removes its registration; the object
// is reset (its owner kept). -1 when the file could not be deleted: it keeps
// its registration for the next job's sweep. An object without a file gives 0.
[[nodiscard]] int DeleteTempFile(TempFile* file);

// The registry base key of the module (the model database's machine-wide
// path): -1 for null or a key longer than 127 characters, which leaves the
// previous one.
[[nodiscard]] int SetDriverRegistryKey(const WCHAR* key);
std::u16string GetDriverRegistryKey();

// Removes the registrations of files that no job holds any more and deletes
// those files. Only the driver's own files are deleted: a name with the
// "KVP" prefix and the ".tmp" extension directly in the temporary directory;
// the registration of any other path is removed and its file left alone. A
// file another job holds open keeps its registration. 0 when the
// registrations ran out, -1 when the key is missing, cannot be enumerated or
// a registration cannot be removed.
[[nodiscard]] int SweepTempFiles();

// True when `path` names a file that the driver itself makes in the
// temporary directory.
[[nodiscard]] bool IsOwnTempFilePath(std::u16string_view path);

}  // namespace vorlgfx
