// The register of the document sheet's temporary files in the user's
// registry, and its sweep. Each file the sheet makes is recorded as a
// REG_BINARY value "DFaxInfo_<n>" of 544 bytes {path (UTF-16, 264 characters
// with the terminator), u64 owner window, u64 module instance of that window}
// under HKEY_CURRENT_USER "Software\Hako Vimla\KV Printer Driver Data\TempFile".
// The sweep visits that key and the older
// "Software\Hako Vimla\KV RMQ Printer Driver\DirectFax\TempFile": an entry
// goes when its file cannot be opened, or when its window is gone (or belongs
// to another module instance) and the file was last written seven days ago or
// earlier; the file is then deleted too, but only when it is one of the
// driver's own temporary files ("KVF*.tmp" directly in the temporary
// directory). Any other path named by a value is never deleted: its entry is
// dropped and the file left alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

inline constexpr const WCHAR* kDriverDataTempFileKey = u"Software\\Hako Vimla\\KV Printer Driver Data\\TempFile";
inline constexpr const WCHAR* kDirectFaxTempFileKey =
    u"Software\\Hako Vimla\\KV RMQ Printer Driver\\DirectFax\\TempFile";
inline constexpr const WCHAR* kTempFileValuePrefix = u"DFaxInfo_";
// The prefix and extension of the document sheet's temporary files.
inline constexpr const WCHAR* kDocumentTempFilePrefix = u"KVF";
inline constexpr const WCHAR* kDocumentTempFileExtension = u".tmp";

// The record's layout.
inline constexpr std::size_t kTempFileRecordBytes = 544;
inline constexpr std::size_t kTempFilePathBytes = 528;
inline constexpr std::size_t kTempFileWindowOffset = 528;
inline constexpr std::size_t kTempFileInstanceOffset = 536;
static_assert(kTempFileInstanceOffset + 8 == kTempFileRecordBytes);
// Characters of a path without its terminator.
inline constexpr std::size_t kTempFilePathMaxChars = kTempFilePathBytes / 2 - 1;
// Age from which a file whose window is gone is swept.
inline constexpr std::uint32_t kTempFileMaxAgeSeconds = 604800;

// The window questions the register asks: whether a window exists, its
// top-level ancestor (parent after parent), and its module instance
// (GWLP_HINSTANCE).
struct TempFileWindowQueries {
  BOOL (*is_window)(HWND window) = nullptr;
  HWND (*top_level)(HWND window) = nullptr;
  ULONG_PTR (*instance)(HWND window) = nullptr;
};

// Installs the window questions (a copy is kept); null restores the default,
// which takes every recorded window as still open (so nothing is swept by
// age), a window as its own top level and 0 as its instance.
void SetTempFileWindowQueries(const TempFileWindowQueries* queries);

// True for a path that is one of the driver's own temporary files: a name
// beginning with "KVF" and ending in ".tmp" (in any case) directly inside
// the temporary directory.
[[nodiscard]] bool IsOwnDocumentTempFile(const WCHAR* path);

// Sweeps the "DFaxInfo_" entries of one key under HKEY_CURRENT_USER; a key
// that cannot be opened is skipped.
void SweepTempFiles(const WCHAR* key_path);

// Sweeps the DirectFax key, then the driver-data key.
void CleanupDirectFaxTempFiles();

// Sweeps both keys, then records `path` with the top-level ancestor of
// `window` and its module instance under the driver-data key (created when
// missing), unless a value already records the same path (in any case),
// window and instance. The new value takes the first free number from 1. A
// path longer than the record holds is not recorded.
void RegisterDocumentTempFile(HWND window, const WCHAR* path, int ignored);
