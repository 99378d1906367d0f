// Texts a user types for the printer (user names, job names, PINs), in the
// ANSI code page as the job header carries them: every character as it is,
// none replaced by a look-alike or by the default character. A check of a
// typed text and the writer that puts it into a job header or a stored
// secret convert through this one function, so that what the check takes is
// what the printer gets.
#pragma once

#include <string>
#include <string_view>

#include "vplat/windows.h"

// What converting a text found.
enum class ExactText {
  Converted,  // `out` holds the bytes
  Lost,       // the code page lacks a character: `lost` names the first
  Failed,     // the conversion itself failed: the last error says why
};

// The text in the ANSI code page with no character replaced, so that it
// reads back as it was. A character the code page lacks is named in `lost`
// (a surrogate pair whole); `out` is empty unless the text converted. The
// bytes of the pieces tried while looking for the lost character are wiped:
// the text may be a secret.
[[nodiscard]] ExactText ConvertTextExactly(std::u16string_view text, std::string& out,
                                           std::u16string* lost = nullptr);
// The same in `code_page` (CP_ACP, CP_UTF8, ...): a PJL job header written in
// UTF-8 carries its typed texts so.
[[nodiscard]] ExactText ConvertTextExactlyIn(UINT code_page, std::u16string_view text, std::string& out,
                                             std::u16string* lost = nullptr);
