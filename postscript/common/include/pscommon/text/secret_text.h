// The stored form of the passwords and PINs the PostScript user interface
// keeps in printer data when the printer asks for it: the text's bytes
// scrambled with the system's key and written in Base64 (the encoding of
// drivershared/scrambler.h, which the PCL driver and the printer share).
// Texts of up to 64 bytes are encoded; work buffers are cleared after use.
// On failure the output is left untouched.
#pragma once

#include <cstddef>

#include "vplat/windows.h"

namespace pscommon {

// The longest text (in bytes of its ANSI form) the text functions encode.
inline constexpr std::size_t kMaxSecretBytes = 64;

// The stored form, terminated, into `output` of `capacity` bytes: it takes
// 4 x ceil(bytes / 3) + 1, so 17 admit texts of up to 12 bytes and 64 up to
// 45. An empty text gives the empty text.
[[nodiscard]] bool ScrambleAnsiText(const char* text, char* output, std::size_t capacity);
// The text back from its stored form; the text with its terminator must fit
// `capacity` bytes (else ERROR_INSUFFICIENT_BUFFER). An empty stored form
// gives the empty text. A text that is no stored form fails with
// ERROR_INVALID_DATA; without memory or the key the decoder's own error
// stands.
[[nodiscard]] bool UnscrambleAnsiText(const char* stored, char* output, std::size_t capacity);
// The same on UTF-16 texts in the ANSI code page (at most 128 bytes);
// `capacity` in characters. A text is scrambled in the bytes its check
// takes (CheckTypedText), every character as typed: one the code page lacks
// fails the scramble (last error ERROR_NO_UNICODE_TRANSLATION), as does a
// conversion that fails (its own error). The stored form comes back through
// the C run time's multibyte code page, the same code page.
[[nodiscard]] bool ScrambleStringW(const WCHAR* text, WCHAR* output, std::size_t capacity);
[[nodiscard]] bool UnscrambleStringW(const WCHAR* stored, WCHAR* output, std::size_t capacity);

}  // namespace pscommon
