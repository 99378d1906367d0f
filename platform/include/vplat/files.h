// Files of the machine root (CreateFileW and friends, directories, find, temporary files, file mapping) and the INI profile functions.
//
// Every path is a Windows path ("c:\dir\file", '\' or '/' between names,
// relative paths taken from the process's current directory, c:\ at start).
// It is mapped under the machine root; a path that would leave the root
// (".." above a drive, host paths beginning with '/', UNC and device paths)
// is refused with ERROR_PATH_NOT_FOUND (ERROR_BAD_NETPATH for UNC), and a name
// with characters the platform forbids (< > " | ? * ':' after the drive,
// control characters) with ERROR_INVALID_NAME.
//
// Share modes are enforced between the open handles of this process: a
// conflicting open fails with ERROR_SHARING_VIOLATION, as the platform does.
#pragma once

#include <cstdio>

#include "vplat/errors.h"
#include "vplat/types.h"

// ---------------------------------------------------------------- constants

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Share modes.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Specific access rights of files.
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_ADD_FILE = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_EA = 0x0008;
constexpr DWORD FILE_WRITE_EA = 0x0010;
constexpr DWORD FILE_EXECUTE = 0x0020;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
constexpr DWORD FILE_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF;
constexpr DWORD FILE_GENERIC_READ =
    STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE;
constexpr DWORD FILE_GENERIC_WRITE = STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES |
                                     FILE_WRITE_EA | FILE_APPEND_DATA | SYNCHRONIZE;
constexpr DWORD FILE_GENERIC_EXECUTE = STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
// A symbolic link, as GetFileInformationByHandle reports a link opened
// with FILE_FLAG_OPEN_REPARSE_POINT.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// File flags (the high bits of CreateFileW's flags-and-attributes).
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
constexpr DWORD FILE_FLAG_POSIX_SEMANTICS = 0x01000000u;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;

// SetFilePointer move methods and failure values.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// MoveFileExW flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// File mapping protections and view access.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD SEC_IMAGE = 0x01000000;
constexpr DWORD SEC_RESERVE = 0x04000000;
constexpr DWORD SEC_COMMIT = 0x08000000;
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// ---------------------------------------------------------------- records
// These records only live in memory inside one process, so they keep the
// compiler's native layout.

// What FindFirstFileW/FindNextFileW report of one directory entry.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

// What GetFileAttributesExW reports (level GetFileExInfoStandard).
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);

// What GetFileInformationByHandle reports of an open file.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

using PLARGE_INTEGER = LARGE_INTEGER*;

extern "C" {

// ---------------------------------------------------------------- handles

// Closes any kernel-object handle (file, find, mapping, and the kinds other
// parts of the stand-in register, such as tokens). A closed or unknown handle
// fails with ERROR_INVALID_HANDLE; the pseudo-handles -1 and -2 (current
// process and thread) close as a no-op.
VPLAT_API BOOL WINAPI CloseHandle(HANDLE hObject);

// ---------------------------------------------------------------- files

// Opens or creates a file. Returns INVALID_HANDLE_VALUE on failure. On success
// the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found
// the file already there, else 0. FILE_FLAG_OVERLAPPED is not offered
// (ERROR_NOT_SUPPORTED); directories cannot be opened (ERROR_ACCESS_DENIED).
// A symbolic link as the last name is followed, unless
// FILE_FLAG_OPEN_REPARSE_POINT is given: then the link itself is opened
// (CREATE_NEW finds it there); its handle neither reads nor writes here.
VPLAT_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The same with a path in the machine's ANSI code page.
VPLAT_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Reads from the file pointer (or, with an OVERLAPPED record, from its offset,
// leaving the pointer after the bytes read). Reading at the end succeeds with 0
// bytes.
VPLAT_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                               LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Writes at the file pointer (or the OVERLAPPED offset); a handle opened with
// only FILE_APPEND_DATA writes at the end.
VPLAT_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Moves the file pointer. Without lpDistanceToMoveHigh the distance is a signed
// 32-bit value and the new position must fit in 32 bits. On failure returns
// INVALID_SET_FILE_POINTER with the error; a valid position whose low part is
// 0xFFFFFFFF is told apart by a last error of NO_ERROR.
VPLAT_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                      DWORD dwMoveMethod);
VPLAT_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod);
// Cuts or extends the file to the file pointer. A file with a mapped view
// cannot change its size (ERROR_USER_MAPPED_FILE).
VPLAT_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
VPLAT_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
// The size's low part; the high part through lpFileSizeHigh. INVALID_FILE_SIZE
// on failure (a last error of NO_ERROR tells a valid size of that value).
VPLAT_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
VPLAT_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// File times in 100 ns units since 1601-01-01 UTC; any pointer may be null.
VPLAT_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime);
// Attributes, times, size, number of hard links and file index of an open
// file (FILE_ATTRIBUTE_REPARSE_POINT for a link opened as itself).
VPLAT_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// Sets the given times (null or an all-zero FILETIME leaves one unchanged);
// needs a handle with write access.
VPLAT_API BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                  const FILETIME* lpLastWriteTime);

// ---------------------------------------------------------------- names

// Attributes of a file or directory; INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing.
VPLAT_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
VPLAT_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
VPLAT_API BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                           LPVOID lpFileInformation);
// Sets READONLY, HIDDEN, SYSTEM, ARCHIVE, TEMPORARY, OFFLINE and
// NOT_CONTENT_INDEXED (FILE_ATTRIBUTE_NORMAL alone clears them).
VPLAT_API BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
// Deletes a file. A read-only file or a directory gives ERROR_ACCESS_DENIED, a
// file open without FILE_SHARE_DELETE ERROR_SHARING_VIOLATION. The name goes at
// once; handles still open keep working on the unnamed file.
VPLAT_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
VPLAT_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
// Copies a file with its attributes and last write time. bFailIfExists: an
// existing target gives ERROR_FILE_EXISTS.
VPLAT_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file or directory; an existing target gives ERROR_ALREADY_EXISTS.
VPLAT_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// MOVEFILE_REPLACE_EXISTING replaces a file target; MOVEFILE_COPY_ALLOWED and
// MOVEFILE_WRITE_THROUGH are accepted; MOVEFILE_DELAY_UNTIL_REBOOT is not
// offered (ERROR_NOT_SUPPORTED).
VPLAT_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// Creates one directory level: ERROR_ALREADY_EXISTS when it is there,
// ERROR_PATH_NOT_FOUND when its parent is missing.
VPLAT_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
VPLAT_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Removes an empty directory (ERROR_DIR_NOT_EMPTY otherwise; ERROR_DIRECTORY
// for a file; ERROR_SHARING_VIOLATION for the current directory).
VPLAT_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);

// The process's current directory (c:\ at start). Returns the length without
// the terminator, or the size needed with it when the buffer is too small.
VPLAT_API DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
VPLAT_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);
// The full form of a path: taken from the current directory, '/' made '\',
// "." and ".." resolved (".." stops at the root), trailing dots and blanks of
// names dropped. Nothing is looked up on disk. Returns the length without the
// terminator, or the size needed with it; *lpFilePart points at the last name
// (null when the path ends with '\').
VPLAT_API DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                        LPWSTR* lpFilePart);
// The short (8.3) form of an existing path. The machine's volumes keep no
// short names, so this is the path as given, as the platform answers on such
// volumes. A missing path gives ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
// Returns the length without the terminator, or the size needed with it.
VPLAT_API DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);

// ---------------------------------------------------------------- find

// Lists the entries of a directory that match the last name of the pattern
// with the platform's wildcards ('*' any run; '?' one character, or none before
// a '.' or at the end; "*.*" everything; "*." names without a '.'), without
// regard to case, in upper-case name order; "." and ".." come first in
// directories other than a drive's root. No match: ERROR_FILE_NOT_FOUND.
VPLAT_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
VPLAT_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
VPLAT_API BOOL WINAPI FindClose(HANDLE hFindFile);

// ---------------------------------------------------------------- well-known directories

// The machine's temporary directory with a trailing backslash (created when
// missing). Length without the terminator, or the size needed with it.
VPLAT_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
VPLAT_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// "<dir>\<first three characters of the prefix><hex>.TMP" into a buffer of
// MAX_PATH characters. uUnique 0: a number not in use is chosen and the file
// created empty; otherwise only the name is made, from the low 16 bits of
// uUnique. Returns the number used, 0 on failure (ERROR_DIRECTORY for a missing
// directory, ERROR_BUFFER_OVERFLOW for a directory name longer than
// MAX_PATH - 14).
VPLAT_API UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                       LPWSTR lpTempFileName);
VPLAT_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// c:\windows and c:\windows\system32. Length without the terminator, or the size
// needed with it.
VPLAT_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
VPLAT_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);

// ---------------------------------------------------------------- file mapping

// A mapping of a file opened with read access; PAGE_READONLY or PAGE_WRITECOPY
// (writable mappings are not offered: ERROR_NOT_SUPPORTED). Size 0: the whole
// file; an empty file gives ERROR_FILE_INVALID, a size beyond the file
// ERROR_NOT_ENOUGH_MEMORY. The name is not used. Null on failure.
VPLAT_API HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                           DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                           LPCWSTR lpName);
VPLAT_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                           DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                           LPCSTR lpName);
// A view with FILE_MAP_READ, or FILE_MAP_COPY (writable, changes stay private).
// The offset is a multiple of 64 KiB (ERROR_MAPPED_ALIGNMENT); 0 bytes maps to
// the end. The view stays valid after the file and mapping handles are closed,
// until UnmapViewOfFile.
VPLAT_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                      DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
VPLAT_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

// ---------------------------------------------------------------- C run time on machine paths

// The C run time's file opening over a machine path: modes "r", "w", "a" with
// "+" and "b"/"t" (files are always binary: no line-end translation). The
// stream takes part in share-mode checks like a handle opened with
// FILE_SHARE_READ | FILE_SHARE_WRITE. Null with errno on failure. Read, seek
// and close it with the C library's calls; fileno() has no descriptor for it.
VPLAT_API FILE* _wfopen(const WCHAR* filename, const WCHAR* mode);
// The same with a path in the machine's ANSI code page (the platform's fopen).
VPLAT_API FILE* win_fopen(const char* filename, const char* mode);

// ---------------------------------------------------------------- INI profile files
// A file name without a drive or a leading '\' is taken from the Windows
// directory. Section and key names match without regard to case. A file that
// begins with the UTF-16LE byte-order mark is read and written as UTF-16LE,
// any other in the machine's ANSI code page; a new file is written in ANSI.

// The value of a key, blanks around it trimmed and one pair of surrounding
// quotes (" or ') removed. A null key lists the section's key names, a null
// section the section names, each ended by a NUL with one more NUL at the end.
// A missing file, section or key gives the default (trailing blanks cut;
// last error ERROR_FILE_NOT_FOUND). Returns the characters copied without the
// terminator; a value cut to the buffer gives nSize - 1, a cut list nSize - 2.
VPLAT_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
VPLAT_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The decimal number at the start of a key's value; the default when the key
// is missing; 0 for a negative value or a value without digits.
VPLAT_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                            LPCWSTR lpFileName);
VPLAT_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// The lines of a section as "key=value" (blanks around key and value
// trimmed, quotes kept, comment lines left out), each ended by a NUL with one
// more NUL at the end. Returns the characters copied without the last NUL;
// nSize - 2 when cut.
VPLAT_API DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                                 LPCWSTR lpFileName);
VPLAT_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName);
// The section names, as GetPrivateProfileStringW with a null section.
VPLAT_API DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// Sets a key (creating the file and the section when missing), deletes a key
// (null value) or a whole section (null key). Lines not touched keep their
// bytes.
VPLAT_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                 LPCWSTR lpFileName);
VPLAT_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);

}  // extern "C"
