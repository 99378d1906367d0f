// Character classes of field texts and their rules.
#include "pscommon/text/field_text.h"

#include <array>
#include <cstring>
#include <string>

#include "drivershared/exact_text.h"
#include "drivershared/scrambler.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"

namespace pscommon {
namespace {

// Class value of a Shift-JIS lead byte in the Japanese table.
constexpr std::uint16_t kLead = 0x8;
// Class of a byte that a table does not allow. It must not be 0, because CoversEveryByte takes a 0
// for a gap between the ranges.
constexpr std::uint16_t kNo = 0x8000;

// Both ends belong to the range; a single byte is written with first equal to last.
struct ClassRange {
  std::uint8_t first;
  std::uint8_t last;
  std::uint16_t cls;
};

// The Japanese table (rules without kClassWestern).
constexpr ClassRange kJapaneseRanges[] = {
    {0x00, 0x1F, kNo},  {0x20, 0x2F, 0x2}, {0x30, 0x39, 0x1},   {0x3A, 0x7E, 0x2}, {0x7F, 0x80, kNo},
    {0x81, 0x9F, kLead}, {0xA0, 0xA0, kNo}, {0xA1, 0xDF, 0x4},  {0xE0, 0xFC, kLead}, {0xFD, 0xFF, kNo},
};
static_assert(std::size(kJapaneseRanges) == 10);

// The Western table (rules with kClassWestern): accented letters of the
// Western code page are 0x10, its other upper bytes and '"' not allowed.
constexpr ClassRange kWesternRanges[] = {
    {0x00, 0x1F, kNo},  {0x20, 0x21, 0x2},  {0x22, 0x22, kNo},  {0x23, 0x2F, 0x2},  {0x30, 0x39, 0x1},
    {0x3A, 0x7E, 0x2},  {0x7F, 0x9F, kNo},  {0xA0, 0xA1, 0x10}, {0xA2, 0xA9, kNo},  {0xAA, 0xAB, 0x10},
    {0xAC, 0xAC, kNo},  {0xAD, 0xAD, 0x10}, {0xAE, 0xB4, kNo},  {0xB5, 0xB5, 0x10}, {0xB6, 0xB6, kNo},
    {0xB7, 0xB7, 0x10}, {0xB8, 0xB9, kNo},  {0xBA, 0xBB, 0x10}, {0xBC, 0xBE, kNo},  {0xBF, 0xCF, 0x10},
    {0xD0, 0xD0, kNo},  {0xD1, 0xDD, 0x10}, {0xDE, 0xDE, kNo},  {0xDF, 0xEF, 0x10}, {0xF0, 0xF0, kNo},
    {0xF1, 0xF6, 0x10}, {0xF7, 0xF7, kNo},  {0xF8, 0xFD, 0x10}, {0xFE, 0xFE, kNo},  {0xFF, 0xFF, 0x10},
};
static_assert(std::size(kWesternRanges) == 30);

template <std::size_t N>
constexpr std::array<std::uint16_t, 256> Expand(const ClassRange (&ranges)[N]) {
  std::array<std::uint16_t, 256> table{};
  // The counter is wider than a byte on purpose: a uint8_t would wrap from 0xFF to 0, and the
  // range ending there would never be finished.
  for (const ClassRange& r : ranges)
    for (unsigned b = r.first; b <= r.last; ++b) table[b] = r.cls;
  return table;
}

constexpr auto kJapanese = Expand(kJapaneseRanges);
constexpr auto kWestern = Expand(kWesternRanges);

// Every byte has its class: the ranges leave no gap.
constexpr bool CoversEveryByte(const std::array<std::uint16_t, 256>& table) {
  for (std::uint16_t cls : table)
    if (cls == 0) return false;
  return true;
}
static_assert(CoversEveryByte(kJapanese) && CoversEveryByte(kWestern));

// Trail bytes overlap ASCII, so a byte can only be judged by reading from the start of the text:
// in 83 5C the second byte is half a character, not a backslash.
bool IsTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A model's table is the printer-function module's; one that never ends is
// read no further than this.
constexpr int kMostModelRules = 64;

}  // namespace

// Combines the classes of all characters with OR, so "1A" gives 0x1 | 0x2 = 0x3, and adds
// kBlanksOnly when the text holds nothing but spaces. A null or empty text gives 0, without
// kBlanksOnly.
DWORD ClassifyText(const char* text, DWORD flags) {
  if (!text || !text[0]) return 0;
  const auto& table = (flags & kClassWestern) ? kWestern : kJapanese;
  // This compares the whole value instead of testing a bit: with any further flag set, '.' keeps
  // the class of the table.
  const bool numeric = flags == kRuleNumeric;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  DWORD classes = 0;
  bool blanks = true;
  while (*p) {
    const unsigned char b = *p;
    // Only the Japanese table holds kLead, so under the Western one each byte is a character of
    // its own.
    if (table[b] == kLead) {
      const unsigned char next = p[1];
      // A lead byte at the very end has no partner. Leaving the loop here keeps the step of two
      // below from jumping over the NUL.
      if (next == 0) {
        classes |= kClassNotAllowed;
        blanks = false;
        break;
      }
      if (IsTrail(next)) {
        classes |= kClassDoubleByte;
        // 81 40 is the full-width space of Shift-JIS and counts as a blank.
        if (!(b == 0x81 && next == 0x40)) blanks = false;
      } else {
        classes |= kClassNotAllowed;
        blanks = false;
      }
      p += 2;
      continue;
    }
    if (numeric && b == '.') classes |= kClassDigit;
    else classes |= table[b];
    if (b != ' ') blanks = false;
    ++p;
  }
  return blanks ? classes | kBlanksOnly : classes;
}

// The checks run in order and the first that fails sets the reason. Lengths are in bytes, so a
// double-byte character counts as two. The text must be writable, since a rule may cut it in
// place. A null text fails with the reason None.
bool ValidateFieldText(char* text, DWORD flags, std::size_t minimum, std::size_t maximum, FieldReason* reason) {
  FieldReason ignored = FieldReason::None;
  FieldReason& why = reason ? *reason : ignored;
  why = FieldReason::None;
  if (!text) return false;
  if ((flags & kRuleEmptyRefused) && !text[0]) {
    why = FieldReason::Empty;
    return false;
  }
  if (flags & kRuleLengthOnly) {
    // Here a maximum of 0 is a real bound that only an empty text meets, unlike in the checks
    // below. The minimum and the character classes are not looked at.
    if (std::strlen(text) <= maximum) return true;
    why = FieldReason::TooLong;
    return false;
  }
  // A maximum of 0 sets no bound, so there is nothing to cut to.
  if ((flags & kRuleCutToMaximum) && maximum > 0) TrimToLength(maximum, (flags & kClassDoubleByte) != 0, text);
  // Measured after the cut, so a text that was shortened passes the maximum.
  const std::size_t length = std::strlen(text);
  if (maximum > 0 && length > maximum) {
    why = FieldReason::TooLong;
    return false;
  }
  // A rule without class bits skips this whole block, and with it the refusal of blanks.
  if (flags & kClassMask) {
    const DWORD classes = ClassifyText(text, flags);
    // What remains are the classes found that the rule does not list: for classes within the mask,
    // 0x3 found against 0x1 allowed leaves 0x2, and the text is refused.
    if ((classes & kClassMask & ~(flags & kClassMask)) ||
        ((flags & kRuleBlanksRefused) && (classes & kBlanksOnly))) {
      why = FieldReason::BadCharacter;
      return false;
    }
  }
  // An empty text passes any minimum; it takes kRuleEmptyRefused to turn it away.
  if (minimum > 0 && length > 0 && length < minimum) {
    why = FieldReason::TooShort;
    return false;
  }
  return true;
}

// The copy receives the text as the rule left it, cut or not, and is filled even when the rule
// refuses the text. It is emptied when the conversion does not succeed or the room is too small. A
// null text is checked as an empty one.
bool ValidateFieldTextW(const WCHAR* text, DWORD flags, std::size_t minimum, std::size_t maximum,
                        FieldReason* reason, char* copy, std::size_t copy_size) {
  std::string ansi;
  if (text && text[0] && ConvertTextExactly(text, ansi) != ExactText::Converted) {
    if (reason) *reason = FieldReason::BadCharacter;
    if (copy && copy_size > 0) copy[0] = '\0';
    return false;
  }
  bool valid = ValidateFieldText(ansi.data(), flags, minimum, maximum, reason);
  if (copy) {
    // Measured up to the NUL, because a cut shortens the text without changing the size of the
    // string.
    const std::size_t length = std::strlen(ansi.c_str());
    if (length + 1 <= copy_size) {
      std::memcpy(copy, ansi.c_str(), length + 1);
    } else {
      if (copy_size > 0) copy[0] = '\0';
      if (valid && reason) *reason = FieldReason::TooLong;
      valid = false;
    }
  }
  // The string's size still counts the bytes behind a cut, so they are wiped as well.
  WipeSecret(ansi.data(), ansi.size());
  return valid;
}

// The result tells whether the check could be carried out, not whether the text is valid: a
// refused text returns true with its reason in check. False means that a conversion failed, and
// *ansi is then empty.
bool CheckTypedText(std::u16string_view text, const FieldRuleRecord& rule, TypedTextCheck& check, std::string* ansi) {
  check = {};
  if (ansi) ansi->clear();
  std::string bytes;
  switch (ConvertTextExactly(text, bytes, &check.refused)) {
    case ExactText::Failed: return false;
    case ExactText::Lost:
      check.reason = FieldReason::BadCharacter;
      check.outside_code_page = true;
      return true;
    case ExactText::Converted: break;
  }
  // The rule may cut the text in place.
  (void)ValidateFieldText(bytes.data(), rule.flags, rule.minimum, rule.maximum, &check.reason);
  // Drops what lies behind the NUL of a cut, so the search below and *ansi see the kept bytes
  // only.
  bytes.resize(std::strlen(bytes.c_str()));
  if (check.reason == FieldReason::BadCharacter) {
    // The character to name: the first of the kept bytes whose class the
    // rule does not take. None is found for a text of blanks alone.
    const DWORD allowed = rule.flags & kClassMask;
    std::size_t at = 0;
    std::string piece;
    // Goes through the typed characters while `at` adds up their bytes in the code page, so
    // characters that were cut off are not blamed.
    for (std::size_t i = 0; i < text.size() && at < bytes.size();) {
      // A high surrogate is converted together with the unit behind it, since half a pair is no
      // character.
      const std::size_t units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
      const ExactText converted = ConvertTextExactly(text.substr(i, units), piece);
      if (converted == ExactText::Failed) {
        WipeSecret(bytes.data(), bytes.size());
        return false;
      }
      if (converted == ExactText::Converted && (ClassifyText(piece.c_str(), rule.flags) & kClassMask & ~allowed)) {
        check.refused = text.substr(i, units);
        break;
      }
      at += piece.size();
      i += units;
    }
    WipeSecret(piece.data(), piece.size());
  }
  if (ansi) *ansi = bytes;
  WipeSecret(bytes.data(), bytes.size());
  return true;
}

// Cuts to at most `length` bytes. When double-byte aware it reads from the start, so as not to
// split a pair: 41 83 5C cut to 2 finds the lead byte 83 in the last place and keeps only 41.
void TrimToLength(std::size_t length, bool double_byte_aware, char* text) {
  if (!text || std::strlen(text) <= length) return;
  std::size_t cut = length;
  if (double_byte_aware) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
      if (!IsLeadByte(p[i])) {
        ++i;
      } else if (i + 1 == length) {
        cut = length - 1;  // the last kept byte would begin a pair
        break;
      } else {
        // A lead byte without a valid trail counts as one byte here, whereas ClassifyText steps
        // over both.
        i += IsTrail(p[i + 1]) ? 2 : 1;
      }
    }
  }
  text[cut] = '\0';
}

// Overrides the caller's rules with the model's, matched by id. Both tables end at a record whose
// id is 0, so `rules` must have one too. Without a model table the rules stay as they are, and a
// model id that `rules` lacks is passed over.
void ApplyModelValidationRules(WORD printer_type, FieldRuleRecord* rules) {
  const FieldRuleRecord* model = nullptr;
  if (!rules || !CallPrinterFunction(PrinterFunctionId::FieldRuleAdjustments, printer_type, nullptr, &model) ||
      !model)
    return;
  for (int i = 0; i < kMostModelRules && model[i].id != 0; ++i) {
    for (FieldRuleRecord* rule = rules; rule->id != 0; ++rule) {
      if (rule->id == model[i].id) {
        *rule = model[i];
        break;
      }
    }
  }
}

}  // namespace pscommon
