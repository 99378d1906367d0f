// Texts a user types, in the ANSI code page as the printer and the PJL lines
// take them: their byte length (a double-byte character counts two),
// cutting without splitting a character, and the check of a typed text
// against the allowed and forbidden characters of the resource file's
// character tables. The sheets' boxes and the tools that set the same
// settings check texts with them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/windows.h"

// The text in the ANSI code page, in a new buffer whose size is its length:
// true; false when it cannot be converted (`out` is then empty).
bool WideToAnsiAlloc(std::u16string_view text, std::string& out);
// An ANSI text back in UTF-16: true; false when it cannot be converted, or
// with `exact` when a byte is no character of the code page (a lead byte
// without its trail), which would otherwise read as the default character.
bool AnsiToWideAlloc(std::string_view text, std::u16string& out, bool exact = false);

// The text in the ANSI code page with no character replaced, neither by a
// look-alike nor by the default character, so that it reads back as it was:
// true with the bytes in `out`. False when the code page lacks a character:
// `lost` then holds the first of them (a surrogate pair whole), or stays
// empty when the conversion itself failed.
[[nodiscard]] bool WideToAnsiExact(std::u16string_view text, std::string& out, std::u16string* lost = nullptr);

// A character as a message names it: itself and its code ("ő (U+0151)"), or
// only its code when it shows no mark (a control or private-use character,
// a blank). A surrogate pair is one character.
[[nodiscard]] std::u16string TypedCharacterName(std::u16string_view character);
// The character of `text` whose ANSI bytes hold byte `offset` of the text's
// ANSI form (a surrogate pair whole); empty when none does or a character
// cannot be converted.
[[nodiscard]] std::u16string CharacterAtAnsiOffset(std::u16string_view text, std::size_t offset);
// A control or private-use character: no text to keep, whichever byte a
// code page gives it.
[[nodiscard]] bool IsControlOrPrivate(char16_t c);

// The bytes of the text's ANSI form, without a terminator.
[[nodiscard]] std::uint16_t GetAnsiByteLength(std::u16string_view text);

// Cuts the text so that its ANSI form has at most `count` bytes, never in the
// middle of a double-byte character.
void TruncateAnsiBytes(std::size_t count, std::u16string& text);

// Removes every single-byte character of `set` from an ANSI text; the bytes
// of double-byte characters are never taken for single ones.
void RemoveCharacters(std::string& text, std::string_view set);

// Flags of StripQuoteText and ValidateInputText.
inline constexpr std::uint32_t kTextLeadingCheck = 0x1;    // look at the leading characters
inline constexpr std::uint32_t kTextDropLeading = 0x10;    // a leading character is removed
inline constexpr std::uint32_t kTextRefuseLeading = 0x20;  // or makes the text invalid
inline constexpr std::uint32_t kTextQuoteCheck = 0x40;     // at most one quote character, removed
inline constexpr std::uint32_t kTextRefuseBlanks = 0x100;  // a text of blanks only is refused
inline constexpr std::uint32_t kTextEmptyAllowed = 0x200;  // an empty text is valid; no limit after a quote

// With 0x1: a text that starts with one of the two leading characters of
// strings 9239 and 9240 loses it (0x10) or is refused (0x20). With 0x40: a
// text with the quote character of string 9241 must not hold a second one
// and, unless 0x200, what follows it must fit `limit` bytes; the quote is
// removed. True when the text left is valid and not empty.
[[nodiscard]] bool StripQuoteText(std::uint32_t flags, std::size_t limit, std::string& text);

// The character tables of ValidateInputText, as LoadHexByteList gives them
// (each ends with its zero entry): single-byte ranges as {low, high} byte
// pairs; double-byte ranges as {low code, high code}, two bytes each;
// forbidden single bytes; forbidden double-byte codes of two bytes.
struct CharacterTables {
  std::span<const std::uint8_t> single_ranges;  // empty: any single byte
  std::span<const std::uint8_t> double_ranges;  // empty: no double-byte character
  std::span<const std::uint8_t> single_forbidden;
  std::span<const std::uint8_t> double_forbidden;
};

// Whether the text, in the ANSI code page, is allowed: every double-byte
// character in an allowed range and not forbidden, every single byte in an
// allowed range (when ranges are given) and not forbidden; an empty text
// only with 0x200; with 0x100 not blanks only (isspace or the double-byte
// blank of string 9236). With 0x1 or 0x40 StripQuoteText runs first.
[[nodiscard]] bool ValidateInputText(std::u16string_view text, const CharacterTables& tables, std::uint32_t flags,
                                     std::size_t limit);
// The same check of a text already in the ANSI code page.
[[nodiscard]] bool ValidateAnsiText(std::string ansi, const CharacterTables& tables, std::uint32_t flags,
                                    std::size_t limit);
// The byte offset of the first character of an ANSI text that the tables
// refuse; npos when they take every character.
[[nodiscard]] std::size_t FindRefusedCharacter(std::string_view ansi, const CharacterTables& tables);

// The resource strings of the ids (up to the first 0) joined by commas and
// read as hexadecimal numbers separated by commas, blanks or tabs, followed
// by four zero bytes that end the list. A number above 0xFF or a character
// that is no hexadecimal digit or separator makes the list end there.
[[nodiscard]] std::vector<std::uint8_t> LoadHexByteList(const UINT* ids);
