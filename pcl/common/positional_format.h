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
// in ascending order of the numbers (a number used twice takes one); texts as
// `const WCHAR*` (null writes nothing), integers as `int`. A placeholder whose
// number is above the count of placeholders is written as it stands.
//
// Output: the items in order. With max_chars not 0, an item that would make
// the text reach max_chars characters is left out (later items that still fit
// are written), so the text and its terminator fit max_chars; with max_chars
// 0 the caller's buffer must hold the whole text. Answers the length written;
// 0 for a null `out` or `format`.
#pragma once

#include <cstdarg>

#include "vplat/types.h"

int FormatPositional(WCHAR* out, int max_chars, const WCHAR* format, va_list args);
int FormatPositionalV(WCHAR* out, int max_chars, const WCHAR* format, ...);
