// Text services over the module's resource file and the secret-text
// encoding: the name of a user-defined paper slot, and ScrambleText, which
// converts UTF-16 texts to and from their stored, scrambled form.
#pragma once

#include "vplat/windows.h"

// The resource file's string with the name of user-defined paper (at most 31
// characters are used).
inline constexpr UINT kUserDefinedPaperStringId = 16;

// Writes the name of user-defined paper slot `n` into `out` (`out_chars`
// characters): string 16 of the resource file (or, when it is missing, the
// built-in "ユーザー定義") without its trailing digits, followed by n + 1 in
// decimal. 1 when written; 0 for a null `out` or when the name does not fit
// (then `out` holds an empty text when it has room for one).
int MakeUserDefinedPaperName(UINT n, WCHAR* out, int out_chars);

inline constexpr int kScrambleTextEncode = 1;
inline constexpr int kScrambleTextDecode = 2;

// Mode 1: the text in the ANSI code page, scrambled and Base64-encoded, back
// as UTF-16. Any other mode: the reverse. 1 with a new string in *out (the
// caller frees it with GlobalFree); 0 on any failure or for an empty text.
// Work buffers holding the plain text are cleared before they are freed.
int ScrambleText(int mode, const WCHAR* text, WCHAR** out);
