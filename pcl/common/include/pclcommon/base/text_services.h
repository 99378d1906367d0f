// Text services over the module's resource file and the secret-text
// encoding: the positional message formatter used with the resource texts,
// the name of a user-defined paper slot, and ScrambleText, which converts
// UTF-16 texts to and from their stored, scrambled form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vplat/windows.h"

// String `id` of the module's resource file, at most `max_chars` characters
// (cut there as LoadStringW cuts); empty when it or the file is missing.
[[nodiscard]] std::u16string LoadResourceText(UINT id, int max_chars = 512);

// Writes the name of user-defined paper slot `n` into `out` (`out_chars`
// characters): string 16 of the resource file (or, when it is missing, the
// built-in "ユーザー定義") without its trailing digits, followed by n + 1 in
// decimal. 1 when written; 0 for a null `out` or when the name does not fit
// (then `out` holds an empty text when it has room for one).
[[nodiscard]] int MakeUserDefinedPaperName(UINT n, WCHAR* out, int out_chars);

inline constexpr int kScrambleTextEncode = 1;
inline constexpr int kScrambleTextDecode = 2;

// Mode 1: the text in the ANSI code page, scrambled and Base64-encoded, back
// as UTF-16. Any other mode: the reverse. 1 with a new string in *out (the
// caller frees it with GlobalFree); 0 on any failure or for an empty text.
// Work buffers holding the plain text are cleared before they are freed.
[[nodiscard]] int ScrambleText(int mode, const WCHAR* text, WCHAR** out);

// ScrambleText of a whole string: the converted text, an empty text for an
// empty one; nullopt when it cannot be converted, and then the caller keeps
// what it had (an empty text must never take the place of a secret). A
// decoded result is plain: the caller clears it with WipeString.
[[nodiscard]] std::optional<std::u16string> ScrambleTextCopy(int mode, std::u16string_view text);

// Clears the characters of a string that held a plain secret.
void WipeString(std::u16string& text);

// ---------------------------------------------------------------- messages

// The positional message formatter used with the resource texts, whose
// placeholders name their argument by number so that a translation can
// reorder them: "%2s and %1s".
//
// A placeholder is '%', an optional argument number 1-9 and a letter: 's' a
// UTF-16 text, 'd' a 32-bit signed integer in decimal, 'S' and 'D' the same
// kinds, taking their argument but writing nothing. Without a number a
// placeholder takes the number after the count of placeholders before it.
// "%%" is a literal '%'; any other '%' sequence is literal text. Placeholders
// are recognised only while fewer than 19 items (literal runs and
// placeholders) have been formed; the rest of the format is then one literal
// item.
//
// Arguments: each argument number that a placeholder uses takes one argument,
// in ascending order of the numbers (a number used twice takes one). In the
// list form every argument is a pointer-sized slot: a text's address (null
// writes nothing) or a 32-bit integer in its low bits; the variadic form
// takes texts as `const WCHAR*` and integers as `int`. A placeholder whose
// number is above the count of placeholders is written as it stands.
//
// Output: the items in order. With max_chars not 0, an item that would make
// the text reach max_chars characters is left out (later items that still fit
// are written), so the text and its terminator fit max_chars; with max_chars
// 0 the caller's buffer must hold the whole text. Answers the length written;
// 0 for a null `out` or `format`.

// `args` holds one slot per argument number in use (it may be null when the
// format uses none).
[[nodiscard]] int FormatPositional(WCHAR* out, int max_chars, const WCHAR* format, const ULONG_PTR* args);
int FormatPositionalV(WCHAR* out, int max_chars, const WCHAR* format, ...);
