// The small layer between vorlgfx and the system's files and spooler: file
// handles with a fixed sharing and creation policy, names of temporary files,
// the spool job GDI opened for the DC and second spool jobs on the same
// printer, WritePrinter in bounded pieces, and directory creation with the
// user's say when it fails.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace vorlgfx {

// The largest piece one WritePrinter call is given.
inline constexpr DWORD kWritePrinterPiece = 1000000;
// Prefix of vorlgfx's temporary files.
inline constexpr const WCHAR* kTempFilePrefix = u"KVP";
// Data type of second spool jobs.
inline constexpr const WCHAR* kSecondJobDatatype = u"RAW";
// The longest document name a second spool job carries, in characters.
inline constexpr std::size_t kSecondJobNameChars = 260;

// OpenFileHandle flags: kOpenReadOnly opens for reading only (else reading
// and writing); kOpenCreateNew makes the file anew (else it is opened, or
// made when missing); kOpenOwnDeletion lets the file's owner delete it while
// it still holds it (no other sharing).
inline constexpr DWORD kOpenCreateNew = 1;
inline constexpr DWORD kOpenReadOnly = 2;
inline constexpr DWORD kOpenOwnDeletion = 4;

// CreateFileW without sharing (but deletion with kOpenOwnDeletion);
// INVALID_HANDLE_VALUE for a null path or a failed open.
[[nodiscard]] HANDLE OpenFileHandle(const WCHAR* path, DWORD flags);
// 1 when a valid handle was closed, else 0.
int CloseFileHandle(HANDLE file);
// 1 or 0; a count of 0 succeeds without a call; *done is 0 on failure.
[[nodiscard]] int ReadFileHandle(HANDLE file, void* buffer, DWORD count, DWORD* done);
// 1 when all `count` bytes were written (a short write is a failure, with
// *done telling how many went out); a count of 0 succeeds without a call.
[[nodiscard]] int WriteFileHandle(HANDLE file, const void* buffer, DWORD count, DWORD* done);
// The new position from the start of the file, or -1.
[[nodiscard]] std::int64_t SeekFileHandle(HANDLE file, std::int64_t offset);

// A new, empty temporary file named with the prefix "KVP" (GetTempFileNameW)
// in the temporary directory, else the Windows directory, the system
// directory or the current directory; its full path goes to `out`
// (MAX_PATH characters). When none of them takes a file, a name of this
// process made unique in the temporary directory (created exclusively, so no
// two jobs ever share it). 1, or 0 for a null buffer or when no file could
// be made at all.
[[nodiscard]] int MakeTempFileName(WCHAR* out);

// The name a temporary file with the prefix "KVP" and the number `unique`
// (1 to 0xFFFF) has in the temporary directory (GetTempFileNameW with that
// number, which makes no file): a name to register before its file is made.
// 1, or 0 for a null buffer or when the directory cannot be named.
[[nodiscard]] int TempFileNameFor(UINT unique, WCHAR* out);

// The spool job GDI opened for this DC is written to directly: the handle is
// the sink as it is.
[[nodiscard]] HANDLE UseSpoolerJob(HANDLE printer);
int IsSpoolerHandleSet(HANDLE printer);

// A new RAW spool job with one page on the printer of `printer`, named
// `document` (at most 260 characters); its own handle, or null when the
// printer cannot be opened or the document or page cannot be started.
[[nodiscard]] HANDLE OpenSecondPrintJob(HANDLE printer, const WCHAR* output, const WCHAR* document);
// Ends the page and the document and closes the handle (all three always
// tried): 1 when all succeeded, 0 otherwise and for a null handle.
[[nodiscard]] int CloseSecondPrintJob(HANDLE job);
// Throws the job away (AbortPrinter) and closes the handle: 1 when both
// succeeded, 0 otherwise and for a null handle.
int AbortSecondPrintJob(HANDLE job);

// WritePrinter in pieces of at most kWritePrinterPiece bytes. 1 when every
// byte was taken; 0 with *written 0 when a call fails or takes a piece only
// in part (a short write of any piece, the last one included, is a failure),
// for a null handle, or a null buffer with a length.
[[nodiscard]] int WritePrinterChunked(HANDLE printer, const void* bytes, DWORD length, DWORD* written);

// Answers of the directory creation.
inline constexpr int kDirectoryReady = 0;
inline constexpr int kDirectoryGoOn = -1;    // the user chose to go on without it
inline constexpr int kDirectoryCancel = -2;  // the user cancelled

// Creates `path` (already there counts as success); on any other failure the
// user is asked (text: string 2 of `resources`, caption: the warning word):
// OK goes on without it, Cancel cancels.
[[nodiscard]] int CreateDirectoryWithPrompt(HMODULE resources, const WCHAR* path);
// The same for every directory along `path`: separators '\', '/' and the yen
// sign; a UNC path starts after its server and share; the separator after a
// drive letter and its colon is skipped; the whole path unless it ends with
// a separator. The first non-zero answer ends the walk. An empty path gives 0.
[[nodiscard]] int CreateDirectoryPath(HMODULE resources, const WCHAR* path);

}  // namespace vorlgfx
