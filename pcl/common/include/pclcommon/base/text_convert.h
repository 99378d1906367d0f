// Text conversions between UTF-16, the ANSI or another code page and UTF-8.
// New buffers come from GlobalAlloc and are the caller's to free with
// GlobalFree. Texts given here are terminated.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// `code_page` when it is CP_UTF8 or a valid installed code page other than 0;
// otherwise the ANSI code page.
[[nodiscard]] UINT ResolveCodePage(UINT code_page);

// 1 with a new terminated string in the resolved code page in *out and its
// length without terminator in *length (may be null); 0 on failure, nothing
// left allocated.
[[nodiscard]] int WideToMultiByteAlloc(const WCHAR* text, char** out, int* length, UINT code_page);

// 1 with a new UTF-16 string in *out and its character count with the
// terminator in *count (may be null); 0 on failure.
[[nodiscard]] int MultiByteToWideAlloc(const char* text, WCHAR** out, int* count, UINT code_page);

// The number of characters of `text` in `code_page` (0: the ANSI code page),
// a double-byte character counting as one. With out_chars > 0 the text is
// converted into `out` and terminated: at that count, or cut to
// out_chars - 1 characters when the buffer is smaller.
[[nodiscard]] int MultiByteToWideCounted(UINT code_page, WCHAR* out, const char* text, int out_chars);

// The UTF-8 size of `text` with its terminator. With out_bytes 0 only that
// size is answered; a negative size, a positive size without `out`, or a
// buffer smaller than the size answers 0; otherwise the text is converted
// and terminated.
[[nodiscard]] int WideToUtf8(const WCHAR* text, char* out, int out_bytes);

// A new zeroed UTF-8 string and its size with terminator in *bytes (may be
// null); null when memory is short.
[[nodiscard]] char* WideToUtf8Alloc(const WCHAR* text, int* bytes);

// The size of `text` in the resolved code page with its terminator (a
// double-byte character counts two bytes); rules as WideToUtf8.
[[nodiscard]] int ToNarrow(UINT code_page, const WCHAR* text, char* out, int out_bytes);

// A new zeroed string of ToNarrow's size plus one byte; null on failure.
[[nodiscard]] char* WideToMultiByteCpAlloc(UINT code_page, const WCHAR* text);

// A new UTF-16 string of the counted characters plus terminator, and the
// count in *count (may be null); null on failure.
[[nodiscard]] WCHAR* MultiByteToWideCpAlloc(UINT code_page, const char* text, int* count);

// The ANSI text as a new UTF-8 string, its size with terminator in *bytes
// (may be null); null on failure. The PJL job header's UTF-8 mode uses it.
[[nodiscard]] char* AnsiToUtf8Alloc(const char* text, int* bytes);
