// Time: the machine clock in the platform's forms (SYSTEMTIME, FILETIME in
// 100 ns units since 1601) and the C run time's 64-bit time functions. Local
// time is UTC plus the machine's time-zone offset; a test can fix "now"
// (kernel.h), so every reader of the clock sees the same instant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "vplat/types.h"

using __time64_t = std::int64_t;

extern "C" {

VPLAT_API void WINAPI GetSystemTime(LPSYSTEMTIME out);
VPLAT_API void WINAPI GetLocalTime(LPSYSTEMTIME out);
VPLAT_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME out);
// FALSE with ERROR_INVALID_PARAMETER for a time beyond the year 30827.
VPLAT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out);
// wDayOfWeek is ignored; any other field out of range fails with
// ERROR_INVALID_PARAMETER.
VPLAT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out);
VPLAT_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out);
VPLAT_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out);
// -1, 0 or 1.
VPLAT_API LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);

}  // extern "C"

// Seconds since 1970 (UTC) from the machine clock; also stored through `out`.
VPLAT_API __time64_t _time64(__time64_t* out);
// Broken-down time (local: with the machine's offset); 0 or EINVAL.
VPLAT_API int _localtime64_s(std::tm* out, const __time64_t* time);
VPLAT_API int _gmtime64_s(std::tm* out, const __time64_t* time);
// Local broken-down time to seconds since 1970; fields out of range are
// carried over and `t` is normalised with its day of week and year.
VPLAT_API __time64_t _mktime64(std::tm* t);
// Formats `t` as strftime does in the C locale (%a %A %b %B %c %d %H %I %j
// %m %M %p %S %U %w %x %X %y %Y %%, and '#' to drop leading zeros). Answers
// the length, or 0 when the text and its terminator do not fit.
VPLAT_API std::size_t wcsftime(WCHAR* out, std::size_t size, const WCHAR* format, const std::tm* t);
// "Wed Jan 02 02:03:55 1980\n" for a local time; the text lives until the
// thread's next call. Null for a negative time. (time_t is 64-bit here, so
// both names take the same argument.)
VPLAT_API WCHAR* _wctime64(const __time64_t* time);
VPLAT_API WCHAR* _wctime(const __time64_t* time);
