// UTF-16 and ANSI string calls: the lstr family, locale-aware comparison,
// case mapping, MulDiv, and the C run-time's wide-string helpers on the
// platform's 16-bit WCHAR (the host's wchar_t is 32-bit and is never used).
#pragma once

#include <cstddef>

#include "vplat/types.h"

// CompareStringW answers.
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// CompareStringW flags.
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
constexpr DWORD LINGUISTIC_IGNORECASE = 0x00000010;
constexpr DWORD LINGUISTIC_IGNOREDIACRITIC = 0x00000020;
constexpr DWORD SORT_STRINGSORT = 0x00001000;
constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;

// Buffer sizes of the path-splitting helpers, terminator included.
constexpr unsigned _MAX_PATH = 260;
constexpr unsigned _MAX_DRIVE = 3;
constexpr unsigned _MAX_DIR = 256;
constexpr unsigned _MAX_FNAME = 256;
constexpr unsigned _MAX_EXT = 256;

extern "C" {

// Length in characters (bytes for the A form); 0 for null.
VPLAT_API int WINAPI lstrlenW(LPCWSTR s);
VPLAT_API int WINAPI lstrlenA(LPCSTR s);
// Copy and append, terminator included; null when a pointer is null.
VPLAT_API LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
VPLAT_API LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
VPLAT_API LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
VPLAT_API LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
// Copies at most max_length - 1 characters (bytes for the A form) and always
// terminates when max_length > 0.
VPLAT_API LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max_length);
VPLAT_API LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max_length);
// Locale order, as CompareStringW with the thread's locale: negative, 0 or
// positive. A null string sorts before any other. The A forms read the
// machine's ANSI code page.
VPLAT_API int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
VPLAT_API int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
VPLAT_API int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
VPLAT_API int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);

// Compares two texts (length -1: up to the terminator) in the locale's order:
// letters by their base letter first, then by accent, then lower case before
// upper case; digits before letters and other characters before digits.
// Answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 on error
// (ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS).
VPLAT_API int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int a_length, LPCWSTR b, int b_length);

// Case mapping of Latin, Greek, Cyrillic and full-width letters. A pointer
// whose upper bits are 0 is one character, answered in the low word.
VPLAT_API LPWSTR WINAPI CharUpperW(LPWSTR s);
VPLAT_API LPWSTR WINAPI CharLowerW(LPWSTR s);
// In place over `length` characters; answers the number processed.
VPLAT_API DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD length);
VPLAT_API DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD length);

// a * b / c with a 64-bit intermediate, rounded to the nearest integer (halves
// away from zero); -1 when c is 0 or the result does not fit 32 bits.
VPLAT_API int WINAPI MulDiv(int a, int b, int c);

// ---------------------------------------------------------------- C run time

// Integer parsing as the platform's C run time: leading white space, an
// optional sign, ASCII digits. long is 32-bit there, so the results are LONG
// and ULONG; overflow saturates (wcstoul: ULONG max; a leading '-' negates).
VPLAT_API int _wtoi(const WCHAR* s);
VPLAT_API LONG _wtol(const WCHAR* s);
VPLAT_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
VPLAT_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t n);
VPLAT_API int _stricmp(const char* a, const char* b);
VPLAT_API int _strnicmp(const char* a, const char* b, std::size_t n);

// Splits a path into drive ("c:"), directory (with its final '\' or '/'),
// file name and extension (with its '.'). Any part may be null; each part is
// cut to its _MAX_* size. The narrow form never takes the second byte of a
// double-byte character for a separator.
VPLAT_API void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext);
VPLAT_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

}  // extern "C"

// The standard wide-string functions on WCHAR. _wcsicmp and _wcsnicmp fold
// only A-Z, as the C locale does.
VPLAT_API std::size_t wcslen(const WCHAR* s);
VPLAT_API std::size_t wcsnlen(const WCHAR* s, std::size_t max);
VPLAT_API int wcscmp(const WCHAR* a, const WCHAR* b);
VPLAT_API int wcsncmp(const WCHAR* a, const WCHAR* b, std::size_t n);
VPLAT_API WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
// Copies at most n characters and pads with zeros; no terminator when src
// has n or more characters.
VPLAT_API WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, std::size_t n);
VPLAT_API WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
VPLAT_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
VPLAT_API WCHAR* wcschr(WCHAR* s, WCHAR c);
VPLAT_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
VPLAT_API WCHAR* wcsrchr(WCHAR* s, WCHAR c);
VPLAT_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
VPLAT_API WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
VPLAT_API LONG wcstol(const WCHAR* s, WCHAR** end, int base);
VPLAT_API ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
// A decimal (or hexadecimal, "inf", "nan") floating-point number, '.' as the
// decimal point, as the "%f" scan form reads it.
VPLAT_API double wcstod(const WCHAR* s, WCHAR** end);
