// The text writers of the PJL job header and trailer. Every write puts the
// converted text at the given place of a byte buffer, always followed by a
// NUL, and answers the bytes written without the NUL (so the next write
// starts on that NUL), or a negative PJL result code. `room` is the number of
// bytes left at `out`, the NUL included; a text that does not fit is not
// written and answers kPjlCopyFailed.
//
// PJL text mode: a module-wide switch (each PCL module has its own copy) of
// how texts are written: ANSI (the system code page) or UTF-8. It starts
// undecided, the first write that finds it undecided fixes it to ANSI, and
// every job header sets it anew; the trailer written after a header uses the
// header's mode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pclcommon/pjl/pjl_vocabulary.h"
#include "vplat/windows.h"

enum class PjlTextMode : int {
  kUndecided = 0,
  kAnsi = 1,
  kUtf8 = 2,
};

[[nodiscard]] PjlTextMode GetPjlTextMode();
void SetPjlTextMode(PjlTextMode mode);

// The Universal Exit Language command: ESC "%-12345X" (9 bytes).
[[nodiscard]] int WritePjlUel(char* out, std::size_t room);

// Puts the line end (LF alone, as UTF-16) with its terminator into the
// caller's text buffer of at least 2 characters: 1; kPjlCopyFailed for a null
// buffer.
[[nodiscard]] int WriteLineEnd(WCHAR* buffer);

// A UTF-16 text in the current mode; kPjlConversionFailed when it cannot be
// converted.
[[nodiscard]] int WriteNarrowText(const WCHAR* text, char* out, std::size_t room);

// An ANSI text: copied in ANSI mode, converted to UTF-8 (through UTF-16) in
// UTF-8 mode.
[[nodiscard]] int WriteAnsiText(const char* text, char* out, std::size_t room);

// WriteNarrowText of the name, then of the value.
[[nodiscard]] int WriteNameValue(const WCHAR* name, const WCHAR* value, char* out, std::size_t room);

// A UTF-16 text that comes from an application or a user, in the current
// mode, neutralised after its conversion as NeutralisePjlText
// (drivershared/pjl_safe_text.h) does: the system code page's best-fit
// mapping can turn another character (a full-width quote) into a quote.
// With `exact` (a name the user typed, which must reach the printer as
// typed) no character is replaced: one the code page lacks answers
// kPjlConversionFailed with ERROR_NO_UNICODE_TRANSLATION.
[[nodiscard]] int WriteOutsideText(const WCHAR* text, char* out, std::size_t room, bool exact = false);

// A UTF-16 text (up to its terminator) in `code_page` (CP_ACP, CP_UTF8, ...)
// without a terminator; false when it cannot be converted.
[[nodiscard]] bool ConvertWideText(UINT code_page, const WCHAR* text, std::string& out);

// The text in `code_page` with no character replaced, neither by a look-alike
// nor by the default character, so that it reads back as it was: true with
// the bytes in `out`. False when the code page lacks a character: `lost`
// then holds the first of them (a surrogate pair whole), or stays empty when
// the conversion itself failed.
[[nodiscard]] bool ConvertWideTextExact(UINT code_page, std::u16string_view text, std::string& out,
                                        std::u16string* lost = nullptr);
