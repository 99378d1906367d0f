// Case mapping and locale-aware comparison of UTF-16 texts.
//
// The comparison is a three-level order, as the platform's linguistic sort:
// first the base characters (other characters, then digits, then letters by
// their unaccented letter, then the remaining scripts by code), then accents,
// then case (lower before upper). It covers the Latin, Greek and Cyrillic
// letters; other scripts compare by code.
#include <vector>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::internal {
namespace {

// Unaccented capitals of U+00C0..U+017F; 0 where the character is not a
// letter with a plain Latin base (signs, thorn, kra, eng and ligatures).
constexpr char kLatinBase[0x180 - 0xC0 + 1] =
    // U+00C0
    "AAAAAAACEEEEIIII"
    "DNOOOOO\0OUUUUY\0S"
    "AAAAAAACEEEEIIII"
    "DNOOOOO\0OUUUUY\0Y"
    // U+0100
    "AAAAAACCCCCCCCDD"
    "DDEEEEEEEEEEGGGG"
    "GGGGHHHHIIIIIIII"
    "II\0\0JJKK\0LLLLLLL"
    "LLLNNNNNN\0\0\0OOOO"
    "OOOORRRRRRSSSSSS"
    "SSTTTTTTUUUUUUUU"
    "UUUUWWYYYZZZZZZS";
// The extra element is the literal's own terminator. A letter too many or too few in the rows
// above stops the build.
static_assert(sizeof(kLatinBase) == 0x180 - 0xC0 + 1);

// Tests the range only; the callers test the parity. In the ranges passed here an even code is the
// capital and the next odd code its small letter.
bool pair_even_upper(char16_t c, char16_t lo, char16_t hi) { return c >= lo && c <= hi; }

}  // namespace

// Gives the capital base for both cases, so U+00E9 and U+00C9 both return 'E'. A result of 0 means
// no base and can be tested as false.
char latin_base(char16_t c) {
  if (c < 0xC0 || c > 0x17F) return 0;
  return kLatinBase[c - 0xC0];
}

// Maps one unit to one unit, so a text keeps its length. Anything no rule covers comes back
// unchanged, such as U+00DF and surrogates.
char16_t to_upper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // U+00F7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // This and the long s below are one-way: to_lower turns the resulting 'I' and 'S' into plain 'i'
  // and 's'.
  if (c == 0x131) return u'I';
  if (c == 0x17F) return u'S';
  if (pair_even_upper(c, 0x100, 0x12F) || pair_even_upper(c, 0x132, 0x137) || pair_even_upper(c, 0x14A, 0x177) ||
      pair_even_upper(c, 0x460, 0x481) || pair_even_upper(c, 0x48A, 0x4BF) || pair_even_upper(c, 0x1E00, 0x1E95) ||
      pair_even_upper(c, 0x1EA0, 0x1EFF))
    return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  // The parity is reversed in these two ranges, where the odd code is the capital: U+013A becomes
  // U+0139.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  if (c == 0x3C2) return 0x3A3;  // final sigma
  // The range leaves out 0x3C2, handled above, because the offset would give 0x3A2 instead of
  // sigma.
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return static_cast<char16_t>(c - 0x20);
  if (c == 0x3AC) return 0x386;
  // The accented Greek letters do not keep the 0x20 distance, so they have their own offsets:
  // 0x3AD becomes 0x388.
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<char16_t>(c - 0x25);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

// Mirrors the ranges of to_upper with the offsets reversed; the two must be changed together or
// weigh would misjudge case.
char16_t to_lower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c == 0x178) return 0xFF;
  // One-way: to_upper turns 'i' into plain 'I', not back into U+0130.
  if (c == 0x130) return u'i';
  if (pair_even_upper(c, 0x100, 0x12F) || pair_even_upper(c, 0x132, 0x137) || pair_even_upper(c, 0x14A, 0x177) ||
      pair_even_upper(c, 0x460, 0x481) || pair_even_upper(c, 0x48A, 0x4BF) || pair_even_upper(c, 0x1E00, 0x1E95) ||
      pair_even_upper(c, 0x1EA0, 0x1EFF))
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return static_cast<char16_t>(c + 0x20);
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 0x25);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 0x3F);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

}  // namespace vplat::internal

namespace {

using vplat::internal::latin_base;
using vplat::internal::to_lower;
using vplat::internal::to_upper;

// CompareStringW rejects bits outside this set. SORT_STRINGSORT and NORM_IGNOREKANATYPE are
// accepted but do not alter the weights.
constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | LINGUISTIC_IGNORECASE |
                              LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

// The three levels of one character.
struct Weight {
  // The Group is in the high 16 bits and a character code in the low 16, so the group decides
  // before the code does.
  std::uint32_t primary;
  // Holds the whole accented capital, not the mark alone: 0xC9 for both U+00E9 and U+00C9.
  char16_t accent;  // 0: unaccented
  std::uint8_t upper;
};

// The numeric order is the sort order between groups.
enum Group : std::uint32_t { kSymbol = 1, kDigit = 2, kLetter = 3, kOther = 4 };

bool is_symbol(char16_t c) {
  if (c < 0x80) return !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
  if (c < 0xC0) return true;  // Latin-1 signs and C1 controls
  if (c == 0xD7 || c == 0xF7) return true;
  if (c >= 0x2000 && c <= 0x2BFF) return true;  // punctuation, currency, arrows, maths, shapes
  if (c >= 0x3000 && c <= 0x3003) return true;  // ideographic space and marks
  if (c >= 0xFF01 && c <= 0xFF0F) return true;
  return false;
}

// The order of the tests matters: letters with a Latin base and thorn are taken out before
// is_symbol, and what is left falls to kOther.
Weight weigh(char16_t c) {
  const char16_t up = to_upper(c);
  const std::uint8_t upper = (c != to_lower(c)) ? 1 : 0;
  if (c >= u'0' && c <= u'9') return {(kDigit << 16) | c, 0, 0};
  // The test on c keeps out U+0131 and U+017F, whose capitals are ASCII. They go to the next line
  // and get an accent weight, so they differ from plain i and s.
  if (up >= u'A' && up <= u'Z' && c < 0x80) return {(kLetter << 16) | up, 0, upper};
  if (const char base = latin_base(c)) return {(kLetter << 16) | static_cast<std::uint32_t>(base), up, upper};
  if (c == 0xDE || c == 0xFE) return {(kLetter << 16) | (u'Z' + 1), 0, upper};  // thorn after z
  if (is_symbol(c)) return {(kSymbol << 16) | c, 0, 0};
  // Uses the capital's code, so the two cases of a Cyrillic letter differ only at the last level.
  return {(kOther << 16) | up, 0, upper};
}

std::vector<Weight> weights(const WCHAR* s, std::size_t n, DWORD flags) {
  std::vector<Weight> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    // Done before weighing, so that a full-width letter gets the weights of its ASCII form: 0xFF21
    // becomes 0x41.
    if ((flags & NORM_IGNOREWIDTH) && c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
    Weight w = weigh(c);
    // Dropped symbols leave no entry at any level, so "co-op" equals "coop" under this flag.
    if ((flags & NORM_IGNORESYMBOLS) && (w.primary >> 16) == kSymbol) continue;
    // Clearing a field makes its level equal for both texts, which is how the ignore flags work.
    if (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) w.accent = 0;
    if (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) w.upper = 0;
    out.push_back(w);
  }
  return out;
}

template <typename Get>
int compare_level(const std::vector<Weight>& a, const std::vector<Weight>& b, Get get) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = get(a[i]);
    const auto y = get(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // A text that is a prefix of the other sorts first. Both vectors keep their sizes across the
  // levels, so a difference in length is settled in the primary pass.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// Works in place on exactly n units and does not stop at a zero.
DWORD upper_buff(LPWSTR s, DWORD n, bool upper) {
  for (DWORD i = 0; i < n; ++i) s[i] = upper ? to_upper(s[i]) : to_lower(s[i]);
  return n;
}

LPWSTR map_case(LPWSTR s, bool upper) {
  if (!s) return nullptr;
  const auto bits = reinterpret_cast<ULONG_PTR>(s);
  // Must come before wlen, since such a value is not an address to read from. The result goes back
  // in the pointer the same way.
  if ((bits >> 16) == 0) {  // one character passed in the pointer
    const auto c = static_cast<char16_t>(bits & 0xFFFF);
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(upper ? to_upper(c) : to_lower(c)));
  }
  upper_buff(s, static_cast<DWORD>(vplat::wlen(s)), upper);
  return s;
}

}  // namespace

extern "C" {

int WINAPI CompareStringW(LCID, DWORD flags, LPCWSTR a, int a_length, LPCWSTR b, int b_length) {
  VPLAT_FAIL_POINT("CompareStringW", ERROR_INVALID_PARAMETER, 0);
  // A length of 0 is allowed here and compares as an empty text.
  if (!a || !b || a_length < -1 || b_length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::size_t na = a_length < 0 ? vplat::wlen(a) : static_cast<std::size_t>(a_length);
  const std::size_t nb = b_length < 0 ? vplat::wlen(b) : static_cast<std::size_t>(b_length);
  const auto wa = weights(a, na, flags);
  const auto wb = weights(b, nb, flags);
  // A lower level counts only when the levels above are equal throughout: "a" sorts before "B" by
  // letter, and "a" before "A" only by case.
  int r = compare_level(wa, wb, [](const Weight& w) { return w.primary; });
  if (r == 0) r = compare_level(wa, wb, [](const Weight& w) { return w.accent; });
  if (r == 0) r = compare_level(wa, wb, [](const Weight& w) { return w.upper; });
  // r is -1, 0 or 1, giving CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1 to 3), which leaves
  // 0 for failure.
  return CSTR_EQUAL + r;
}

LPWSTR WINAPI CharUpperW(LPWSTR s) { return map_case(s, true); }
LPWSTR WINAPI CharLowerW(LPWSTR s) { return map_case(s, false); }

DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD length) { return s ? upper_buff(s, length, true) : 0; }
DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD length) { return s ? upper_buff(s, length, false) : 0; }

}  // extern "C"
