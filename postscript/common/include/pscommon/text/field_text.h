// Field texts the user types for the printer (user ids, passwords, PINs,
// account ids, document names) checked against a rule: the classes of the
// characters allowed and a length range, in bytes of the ANSI form, with
// the Japanese double-byte code page (Shift-JIS) as the primary case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vplat/windows.h"

namespace pscommon {

// Character classes (the low 16 bits of a rule and of ClassifyText).
inline constexpr DWORD kClassDigit = 0x1;         // '0'-'9' (and '.' under the numeric rule)
inline constexpr DWORD kClassPrintable = 0x2;     // other printable ASCII, blank included
inline constexpr DWORD kClassKatakana = 0x4;      // single-byte katakana 0xA1-0xDF
inline constexpr DWORD kClassDoubleByte = 0x8;    // a lead byte with a valid trail byte
inline constexpr DWORD kClassWestern = 0x10;      // accented Western letter; selects the Western table
inline constexpr DWORD kClassNotAllowed = 0x8000;  // control characters and invalid bytes
inline constexpr DWORD kClassMask = 0xFFFF;
// ClassifyText's mark of a text of blanks only.
inline constexpr DWORD kBlanksOnly = 0x10000;

// Rule flags above the classes.
inline constexpr DWORD kRuleLengthOnly = 0x10000;
inline constexpr DWORD kRuleCutToMaximum = 0x20000;
inline constexpr DWORD kRuleBlanksRefused = 0x40000;
inline constexpr DWORD kRuleEmptyRefused = 0x80000;
// This exact rule (digits only, numeric) lets '.' count as a digit.
inline constexpr DWORD kRuleNumeric = 0x100001;

// Why a text fails its rule.
enum class FieldReason : int {
  None = 0,
  BadCharacter = 1,  // a character outside the allowed classes, or blanks only
  TooShort = 2,
  TooLong = 3,
  Empty = 4,  // empty although required
};

// One field's rule as the printer-function module hands it out (its rule
// adjustments and its job-control code table): a control id or a code-table
// key, the rule flags and the length range; a record of zeros ends a table.
struct FieldRuleRecord {
  std::uint16_t id;
  std::uint16_t reserved;
  std::uint32_t flags;
  std::uint32_t reserved2;
  std::uint16_t minimum;
  std::uint16_t maximum;
};
static_assert(sizeof(FieldRuleRecord) == 16);
static_assert(offsetof(FieldRuleRecord, flags) == 4 && offsetof(FieldRuleRecord, minimum) == 12);

// The OR of the classes of the text's characters, and kBlanksOnly when it
// holds only blanks (0x20 and the double-byte blank 0x81 0x40); 0 for the
// empty text. `flags` chooses the table (kClassWestern) and the numeric rule.
DWORD ClassifyText(const char* text, DWORD flags);
// Checks an ANSI text against a rule; under kRuleCutToMaximum the text is
// first cut to `maximum` bytes in place (never inside a double-byte
// character when the rule allows them). A maximum of 0 sets no upper bound
// except under kRuleLengthOnly; a minimum of 0 none.
[[nodiscard]] bool ValidateFieldText(char* text, DWORD flags, std::size_t minimum, std::size_t maximum,
                                     FieldReason* reason);
// The same for a UTF-16 text through the system's ANSI code page (lengths in
// bytes of that form), converted as CheckTypedText converts it: a character
// the code page lacks is a character outside the rule. When `copy` is given,
// the checked (possibly cut) ANSI text is copied to it with its terminator if
// it fits `copy_size` bytes; otherwise the copy is emptied and the text fails
// as too long.
[[nodiscard]] bool ValidateFieldTextW(const WCHAR* text, DWORD flags, std::size_t minimum, std::size_t maximum,
                                      FieldReason* reason, char* copy = nullptr, std::size_t copy_size = 0);

// What the check of a typed text found.
struct TypedTextCheck {
  FieldReason reason = FieldReason::None;  // None: the rule takes the text
  // With BadCharacter, the first character refused, as typed: one the code
  // page lacks (`outside_code_page`), or one of a class the rule does not
  // take. Empty for a text of blanks alone.
  std::u16string refused;
  bool outside_code_page = false;
};
// A typed text checked by its rule in the form the printer gets it: in the
// ANSI code page with no character replaced (drivershared/exact_text.h),
// the one conversion of every check of the job's typed texts and of every
// writer of them (the job header, the stored form of a PIN). False when the
// conversion itself failed (the last error says why); otherwise true, with
// what the check found, and the checked (possibly cut) bytes in `ansi` when
// it is given.
[[nodiscard]] bool CheckTypedText(std::u16string_view text, const FieldRuleRecord& rule, TypedTextCheck& check,
                                  std::string* ansi = nullptr);
// Every rule of the printer model's table (printer function 1004 for
// `printer_type`, ended by a 0 id) replaces, whole, the first rule of
// `rules` (ended by a 0 id) with its id; other ids are left out. Without an
// answer the rules stay as they are.
void ApplyModelValidationRules(WORD printer_type, FieldRuleRecord* rules);
// Ends the text at `length` bytes (a shorter text is left alone); when
// `double_byte_aware` and the last kept byte would be a lead byte, one byte
// earlier.
void TrimToLength(std::size_t length, bool double_byte_aware, char* text);

}  // namespace pscommon
