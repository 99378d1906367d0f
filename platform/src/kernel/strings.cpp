// The lstr family, MulDiv and the C run time's string helpers on WCHAR.
#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace {

using vplat::internal::mb_to_wide;

// The C run time's answer to a null argument of a comparison.
constexpr int kCompareError = 0x7FFFFFFF;

// Counts the units before the terminator without a null test, so the lstr functions check their
// pointers before calling it.
template <typename C>
std::size_t length(const C* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Shared body of lstrcpynW and lstrcpynA. The limit counts the terminator: with max_length 5,
// "abcdef" becomes "abcd" plus the terminator.
template <typename C>
C* copy_n(C* dst, const C* src, int max_length) {
  if (!dst || !src) return nullptr;
  // A limit of zero or less leaves no room even for a terminator, so dst comes back untouched.
  if (max_length <= 0) return dst;
  int i = 0;
  for (; i < max_length - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// Orders a null string before any other, and two nulls as equal: (null, "a") gives 0 - 1 = -1.
// Only non-null pairs reach the locale's comparison.
int compare_w(LPCWSTR a, LPCWSTR b, DWORD flags) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const int r = CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
  // CompareStringW answers 1, 2 or 3 for less, equal and greater, so subtracting CSTR_EQUAL (2)
  // gives -1, 0 or 1. Its failure value 0 is kept as 0 and would otherwise read as -2.
  return r == 0 ? 0 : r - CSTR_EQUAL;
}

// Widens both strings through the ANSI code page, so the A and W comparisons share one ordering.
// Nulls are settled first because the conversion needs real strings.
int compare_a(LPCSTR a, LPCSTR b, DWORD flags) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const UINT acp = vplat::internal::ansi_code_page();
  const std::u16string wa = mb_to_wide(acp, a);
  const std::u16string wb = mb_to_wide(acp, b);
  return compare_w(wa.c_str(), wb.c_str(), flags);
}

template <typename C>
int fold_ascii(C c) {
  // Going through the unsigned type keeps bytes above 0x7F positive where char is signed, so they
  // sort after ASCII.
  const auto u = static_cast<std::make_unsigned_t<C>>(c);
  return (u >= 'A' && u <= 'Z') ? u + 0x20 : u;
}

// Compares at most n units with only A to Z folded, independent of the locale. A null argument
// sets errno and gives kCompareError, even when n is 0.
template <typename C>
int icompare(const C* a, const C* b, std::size_t n) {
  if (!a || !b) {
    errno = EINVAL;
    return kCompareError;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int x = fold_ascii(a[i]);
    const int y = fold_ascii(b[i]);
    // The x == 0 test ends the loop when both strings finish together. Without it, an unbounded n
    // would run past the terminators.
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

int digit_value(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is above the largest base, 36, so the digit loop in parse_integer stops at any other
  // character, the terminator included.
  return 99;
}

bool is_space(WCHAR c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

// The common parse of wcstol and wcstoul: magnitude (saturated at
// ULLONG_MAX), sign and end position. False when no digit was read.
struct Parsed {
  unsigned long long magnitude = 0;
  bool negative = false;
  // Stays set once a digit did not fit. wcstol and wcstoul test it before they trust the
  // magnitude.
  bool overflow = false;
  const WCHAR* end = nullptr;
};

bool parse_integer(const WCHAR* s, int base, Parsed& out) {
  // The end starts at the beginning of the text, so a failed parse reports that nothing was
  // consumed, not even spaces or a sign.
  out.end = s;
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return false;
  }
  const WCHAR* p = s;
  while (is_space(*p)) ++p;
  // The sign is only recorded here, because the two callers treat a negative number differently.
  if (*p == u'-' || *p == u'+') out.negative = *p++ == u'-';
  // The prefix counts only when a hex digit follows. "0x1F" skips two units and reads 1F, while
  // "0xg" reads just the "0" and ends at the x.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && digit_value(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // With base 0, a leading zero means octal: "010" gives 8 and "10" gives 10. The zero itself is
    // not skipped, so a lone "0" still counts as a digit.
    base = p[0] == u'0' ? 8 : 10;
  }
  const WCHAR* digits = p;
  for (int d; (d = digit_value(*p)) < base; ++p) {
    // Tests before multiplying whether magnitude * base + d would pass ULLONG_MAX, since the
    // unsigned result would wrap unnoticed. The loop goes on after an overflow so that the end
    // lands behind the last digit.
    if (out.magnitude > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
      out.overflow = true;
    else
      out.magnitude = out.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (p == digits) return false;
  out.end = p;
  return true;
}

// Copies the range [from, to) and terminates it, cutting it to cap - 1 units. cap must be at least
// 1. A null out means that the caller does not want this part.
template <typename C>
void copy_part(C* out, const C* from, const C* to, std::size_t cap) {
  if (!out) return;
  std::size_t n = static_cast<std::size_t>(to - from);
  if (n > cap - 1) n = cap - 1;
  for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  out[n] = 0;
}

// Splits at the separators; `lead` tells whether a byte begins a double-byte
// character (never for UTF-16).
template <typename C, typename Lead>
void split_path(const C* path, C* drive, C* dir, C* fname, C* ext, Lead lead) {
  static constexpr C kEmpty[1] = {0};
  if (!path) path = kEmpty;
  const C* p = path;
  // Without a drive the part is still written, as an empty string, so the caller's buffer never
  // keeps old text.
  if (p[0] && p[1] == ':') {
    copy_part(drive, p, p + 2, _MAX_DRIVE);
    p += 2;
  } else {
    copy_part(drive, p, p, _MAX_DRIVE);
  }
  const C* last_sep = nullptr;
  const C* last_dot = nullptr;
  const C* q = p;
  for (; *q; ++q) {
    // A trail byte can have the value of a backslash in some double-byte code pages, so both bytes
    // are stepped over. The q[1] test keeps a lone lead byte at the end from carrying the scan
    // past the terminator.
    if (lead(*q) && q[1]) {
      ++q;
      continue;
    }
    if (*q == '\\' || *q == '/') {
      last_sep = q;
      // A dot before a separator belongs to a directory, so it is forgotten: "C:\a.b\file" has an
      // empty extension.
      last_dot = nullptr;
    } else if (*q == '.') {
      last_dot = q;
    }
  }
  const C* name = last_sep ? last_sep + 1 : p;
  copy_part(dir, p, name, _MAX_DIR);
  // Without a dot the extension starts at the end of the path and is empty. "C:\dir\f.tar.gz"
  // splits into "C:", "\dir\", "f.tar" and ".gz"; the last dot decides, and the extension keeps
  // it.
  const C* dot = last_dot ? last_dot : q;
  copy_part(fname, name, dot, _MAX_FNAME);
  copy_part(ext, dot, q, _MAX_EXT);
}

}  // namespace

extern "C" {

int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(length(s)) : 0; }
int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(length(s)) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  // memmove allows the two ranges to overlap, and the extra unit carries the terminator.
  std::memmove(dst, src, (length(src) + 1) * sizeof(WCHAR));
  return dst;
}

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst, src, length(src) + 1);
  return dst;
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  // The end of dst is found before anything is written, and lstrcpyW measures src before it moves
  // it. Appending a string to itself therefore works, given the room.
  lstrcpyW(dst + length(dst), src);
  return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyA(dst + length(dst), src);
  return dst;
}

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max_length) { return copy_n(dst, src, max_length); }
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max_length) { return copy_n(dst, src, max_length); }

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return compare_w(a, b, 0); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return compare_w(a, b, NORM_IGNORECASE); }
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return compare_a(a, b, 0); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return compare_a(a, b, NORM_IGNORECASE); }

// Multiplies in 64 bits, where the product of two ints always fits, and works on magnitudes so
// that rounding is the same for both signs. MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and MulDiv(-5,
// 1, 2) gives -3.
int WINAPI MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // One operand must be widened before the multiplication, or the product would overflow as an
  // int.
  const long long p = static_cast<long long>(a) * b;
  const long long ap = p < 0 ? -p : p;
  // Widened before negation, because -INT_MIN does not fit an int.
  const long long ac = c < 0 ? -static_cast<long long>(c) : c;
  // Halves round away from zero.
  const long long q = (ap + ac / 2) / ac;
  const long long r = ((p < 0) != (c < 0)) ? -q : q;
  // -1 stands for a zero divisor and an out-of-range result, but it is also a valid quotient, so
  // callers cannot tell them apart by the value.
  if (r > INT_MAX || r < INT_MIN) return -1;
  return static_cast<int>(r);
}

// ---------------------------------------------------------------- C run time

int _wtoi(const WCHAR* s) { return static_cast<int>(wcstol(s, nullptr, 10)); }
LONG _wtol(const WCHAR* s) { return wcstol(s, nullptr, 10); }

// The largest size_t serves as no limit, so only a difference or the terminator ends the
// comparison.
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return icompare(a, b, static_cast<std::size_t>(-1)); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t n) { return icompare(a, b, n); }
int _stricmp(const char* a, const char* b) { return icompare(a, b, static_cast<std::size_t>(-1)); }
int _strnicmp(const char* a, const char* b, std::size_t n) { return icompare(a, b, n); }

void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
  split_path(path, drive, dir, fname, ext, [](WCHAR) { return false; });
}

// The code page is looked up once and captured, so the whole path is split by the same lead-byte
// rules.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  const UINT acp = vplat::internal::ansi_code_page();
  split_path(path, drive, dir, fname, ext,
             [acp](char c) { return vplat::internal::is_lead_byte(acp, static_cast<BYTE>(c)); });
}

}  // extern "C"

std::size_t wcslen(const WCHAR* s) { return length(s); }

std::size_t wcsnlen(const WCHAR* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Unbounded form of wcsncmp; the result is -1, 0 or 1 by code unit value, with no locale involved.
int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, static_cast<std::size_t>(-1)); }

int wcsncmp(const WCHAR* a, const WCHAR* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  std::size_t i = 0;
  for (; src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// Pads with zeros up to n. When src has n units or more, dst gets no terminator: copying "abc"
// with n = 3 writes just a, b and c.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + length(dst), src);
  return dst;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // The match is tested before the terminator, so searching for 0 finds the end of the string.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
// The cast to const selects the other overload; without it this function would call itself.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  const std::size_t n = length(find);
  if (n == 0) return s;
  // wcsncmp stops at the first difference, and the terminator of s is one, so a candidate near the
  // end is not read past it.
  for (; *s; ++s)
    if (wcsncmp(s, find, n) == 0) return s;
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find)); }

LONG wcstol(const WCHAR* s, WCHAR** end, int base) {
  Parsed p;
  const bool ok = parse_integer(s, base, p);
  if (end) *end = const_cast<WCHAR*>(p.end);
  if (!ok) return 0;
  // The negative range reaches one further: "-2147483648" is accepted, while "2147483648" sets
  // ERANGE and gives 2147483647.
  const unsigned long long limit = p.negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (p.overflow || p.magnitude > limit) {
    errno = ERANGE;
    return p.negative ? LONG{INT32_MIN} : LONG{INT32_MAX};
  }
  // Negated in 64 bits, since the magnitude 0x80000000 has no positive 32-bit form.
  return p.negative ? static_cast<LONG>(-static_cast<long long>(p.magnitude)) : static_cast<LONG>(p.magnitude);
}

ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) {
  Parsed p;
  const bool ok = parse_integer(s, base, p);
  if (end) *end = const_cast<WCHAR*>(p.end);
  if (!ok) return 0;
  if (p.overflow || p.magnitude > 0xFFFFFFFFull) {
    errno = ERANGE;
    return 0xFFFFFFFFu;
  }
  const auto v = static_cast<ULONG>(p.magnitude);
  // A minus sign wraps modulo 2^32 and is no error: "-1" gives 0xFFFFFFFF.
  return p.negative ? static_cast<ULONG>(0u - v) : v;
}

double wcstod(const WCHAR* s, WCHAR** end) {
  // Set first so that the null return below also leaves *end defined.
  if (end) *end = const_cast<WCHAR*>(s);
  if (!s) return 0.0;
  // Only ASCII can belong to a number: convert that leading run and let the
  // C library read it in the "C" locale's form.
  std::string ascii;
  // Each unit becomes exactly one byte, which keeps offsets in ascii equal to offsets in s.
  for (const WCHAR* p = s; *p && *p < 0x80; ++p) ascii += static_cast<char>(*p);
  // A locale of its own keeps the decimal point a '.', whatever locale the process has set.
  locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  char* stop = nullptr;
  const double v = c_locale ? strtod_l(ascii.c_str(), &stop, c_locale) : std::strtod(ascii.c_str(), &stop);
  if (c_locale) freelocale(c_locale);
  // The byte offset carries over as a unit offset: for "1.5é" stop is 3 bytes in, so *end points
  // at the é. With no number, stop is the start and *end is s.
  if (end) *end = const_cast<WCHAR*>(s) + (stop - ascii.c_str());
  return v;
}
