// Formatted text: the wsprintf family with the platform's rules, and the C
// run time's bounded swprintf on WCHAR.
//
// Conversions: %d %i %u %x %X %o %c %C %s %S %p %%; flags '-', '0', '#';
// width and precision as digits. Sizes: h (16-bit), l and I32 (32-bit: long
// is 32-bit on the platform), ll, I64 and I (64-bit). In a W function %s and
// %c take WCHAR texts and %S, %C, %hs, %hc narrow ones (machine ANSI code
// page); in an A function the other way round; %ls and %lc are always wide.
// There are no floating-point conversions. An unknown conversion character is
// written as it stands. A null text prints "(null)".
#pragma once

#include <cstdarg>
#include <cstddef>

#include "vplat/types.h"

// The variadic calling convention marker; one convention here.
#ifndef WINAPIV
#define WINAPIV
#endif

extern "C" {

// Writes at most 1024 characters (bytes for the A forms), terminator
// included, as the platform does, and answers the number written without
// the terminator. The buffer must be large enough for that.
VPLAT_API int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...);
VPLAT_API int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
VPLAT_API int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);
VPLAT_API int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);

}  // extern "C"

// As wsprintfW without the 1024-character limit, and also with the flags '+'
// and ' ' and '*' for width and precision: writes at most `count` characters,
// terminator included, always terminated when count > 0; answers the length,
// or -1 when the text did not fit.
VPLAT_API int swprintf(WCHAR* out, std::size_t count, const WCHAR* format, ...);
VPLAT_API int vswprintf(WCHAR* out, std::size_t count, const WCHAR* format, va_list args);
