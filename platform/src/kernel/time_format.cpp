// Time as text on WCHAR: wcsftime in the C locale and _wctime.
#include <string>

#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace {

// Indexed by tm_wday, which counts from Sunday as 0; kMonths goes by tm_mon, with January as 0.
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

const char* day_name(int d) { return (d >= 0 && d < 7) ? kDays[d] : "?"; }
const char* month_name(int m) { return (m >= 0 && m < 12) ? kMonths[m] : "?"; }

void put(std::u16string& out, const std::string& s) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
  // signed.
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// A number with at least `width` digits, or without leading zeros ('#').
void number(std::u16string& out, long long v, int width, bool trim) {
  // The digits come from the magnitude and the sign goes on last, so the padding does not count
  // it: -5 at width 2 becomes "-05". A number longer than the width is not cut.
  std::string s = std::to_string(v < 0 ? -v : v);
  if (!trim && static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  if (v < 0) s.insert(0, 1, '-');
  put(out, s);
}

// Declared early because directive and format call each other: %c expands to %x and %X, and those
// to number directives, where the recursion ends.
void format(std::u16string& out, std::u16string_view f, const std::tm& t);

void directive(std::u16string& out, char16_t c, bool trim, const std::tm& t) {
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  switch (c) {
    case u'a': put(out, std::string(day_name(t.tm_wday), 3)); break;
    case u'A': put(out, day_name(t.tm_wday)); break;
    case u'b': put(out, std::string(month_name(t.tm_mon), 3)); break;
    case u'B': put(out, month_name(t.tm_mon)); break;
    case u'c': format(out, trim ? u"%#x %#X" : u"%x %X", t); break;
    case u'd': number(out, t.tm_mday, 2, trim); break;
    case u'H': number(out, t.tm_hour, 2, trim); break;
    case u'I': number(out, hour12, 2, trim); break;
    case u'j': number(out, t.tm_yday + 1, 3, trim); break;
    case u'm': number(out, t.tm_mon + 1, 2, trim); break;
    case u'M': number(out, t.tm_min, 2, trim); break;
    case u'p': put(out, t.tm_hour < 12 ? "AM" : "PM"); break;
    case u'S': number(out, t.tm_sec, 2, trim); break;
    // Weeks start on Sunday; days before the first Sunday are week 0. If 1 January is a Wednesday,
    // (0 + 7 - 3) / 7 gives 00, and Sunday the 5th, (4 + 7 - 0) / 7, gives 01.
    case u'U': number(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, trim); break;
    case u'w': number(out, t.tm_wday, 1, trim); break;
    case u'x': format(out, trim ? u"%#m/%#d/%#y" : u"%m/%d/%y", t); break;
    case u'X': format(out, trim ? u"%#H:%#M:%#S" : u"%H:%M:%S", t); break;
    case u'y': number(out, (t.tm_year + 1900) % 100, 2, trim); break;
    case u'Y': number(out, t.tm_year + 1900LL, 1, trim); break;
    case u'%': out += u'%'; break;
    default: break;  // an unknown directive writes nothing
  }
}

void format(std::u16string& out, std::u16string_view f, const std::tm& t) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    // A '%' that ends the text has no directive after it and is dropped.
    if (f[i] != u'%' || i + 1 >= f.size()) {
      if (f[i] != u'%') out += f[i];
      continue;
    }
    ++i;
    bool trim = false;
    if (f[i] == u'#' && i + 1 < f.size()) {
      trim = true;
      ++i;
    }
    directive(out, f[i], trim, t);
  }
}

}  // namespace

std::size_t wcsftime(WCHAR* out, std::size_t size, const WCHAR* format_text, const std::tm* t) {
  if (!out || !format_text || !t || size == 0) return 0;
  std::u16string text;
  format(text, vplat::wview(format_text), *t);
  // The size counts the NUL, so 25 characters need 26. A text that does not fit leaves an empty
  // string, not a cut one.
  if (text.size() + 1 > size) {
    out[0] = 0;
    return 0;
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
  return text.size();
}

WCHAR* _wctime64(const __time64_t* time) {
  // Holds 24 characters, the newline and the NUL. A year of five digits does not fit and gives
  // nullptr. The thread's next call overwrites the text.
  thread_local WCHAR buffer[26];
  std::tm t{};
  if (!time || _localtime64_s(&t, time) != 0) return nullptr;
  if (wcsftime(buffer, 26, u"%a %b %d %H:%M:%S %Y\n", &t) == 0) return nullptr;
  return buffer;
}

WCHAR* _wctime(const __time64_t* time) { return _wctime64(time); }
