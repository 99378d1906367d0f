// Code pages: conversion between UTF-16 and the ANSI and OEM code pages of the
// machine (1252 by default, 932 selectable), UTF-8, and the code page facts.
#pragma once

#include <cstddef>

#include "vplat/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

constexpr unsigned MAX_DEFAULTCHAR = 2;
constexpr unsigned MAX_LEADBYTES = 12;

// What a code page is made of: the longest character in bytes, the default
// character for unmappable text, and the lead-byte ranges as pairs of
// first/last bytes ended by a zero pair.
struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};
static_assert(sizeof(CPINFO) == 20);
using LPCPINFO = CPINFO*;

extern "C" {

// Bytes of `code_page` to UTF-16. length -1: up to and with the terminator.
// out_size 0 asks for the size needed. Bytes that do not form a character
// become the code page's default character (U+30FB for 932, U+FFFD for UTF-8
// sequences) unless MB_ERR_INVALID_CHARS, which fails the call with
// ERROR_NO_UNICODE_TRANSLATION. Flags other than MB_PRECOMPOSED and
// MB_ERR_INVALID_CHARS are refused (ERROR_INVALID_FLAGS).
VPLAT_API int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR in, int in_length, LPWSTR out,
                                         int out_size);
// UTF-16 to bytes of `code_page`. out_size 0 asks for the size needed.
// Characters without a mapping become `default_char` (or the code page's
// '?') and set *used_default; without WC_NO_BEST_FIT_CHARS some of them are
// first mapped to a similar character as the platform does (full-width
// ASCII and accented Latin letters to plain ones in 1252; the yen sign to
// 0x5C and a few JIS look-alikes in 932). For UTF-8, default_char and
// used_default must be null and WC_ERR_INVALID_CHARS fails on an unpaired
// surrogate.
VPLAT_API int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR in, int in_length, LPSTR out,
                                         int out_size, LPCSTR default_char, LPBOOL used_default);

// The machine's ANSI and OEM code pages (facts "ACP" and "OEMCP").
VPLAT_API UINT WINAPI GetACP();
VPLAT_API UINT WINAPI GetOEMCP();
// TRUE for the code pages this machine converts: 437, 932, 1252 and 65001.
VPLAT_API BOOL WINAPI IsValidCodePage(UINT code_page);
VPLAT_API BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info);
// Whether a byte begins a double-byte character in the ANSI code page (or
// in `code_page`).
VPLAT_API BOOL WINAPI IsDBCSLeadByte(BYTE test_char);
VPLAT_API BOOL WINAPI IsDBCSLeadByteEx(UINT code_page, BYTE test_char);

}  // extern "C"

// The C run time's conversions in the ANSI code page (the code of a program
// that set its locale from the system). `out` null: the size needed without
// the terminator. They answer (size_t)-1 for a character or byte sequence
// that does not convert; at most `count` units are written, terminator
// included when it fits.
VPLAT_API std::size_t mbstowcs(WCHAR* out, const char* in, std::size_t count);
// The size query with a literal null, which would otherwise also match the
// host's wchar_t form.
inline std::size_t mbstowcs(std::nullptr_t, const char* in, std::size_t count) {
  return mbstowcs(static_cast<WCHAR*>(nullptr), in, count);
}
VPLAT_API std::size_t wcstombs(char* out, const WCHAR* in, std::size_t count);
