// The wsprintf family and swprintf on WCHAR: one formatter for narrow and
// wide output, reading its arguments with the platform's sizes.
#include <cstdint>
#include <string>

#include "kernel/kernel_internal.h"
#include "vplat/kernel.h"

namespace {

using vplat::internal::ansi_code_page;

// The platform's output limit of the wsprintf family, terminator included.
constexpr std::size_t kWsprintfLimit = 1024;

// How many bits an integer argument has. kDefault and kLong both read 32, as long is 32 bits wide
// on the platform; kWide64 and kPointer read 64.
enum class Size { kDefault, kShort, kLong, kWide64, kPointer };

// One parsed % directive. A precision of -1 means none was given, which differs from 0: "%.0s"
// prints no text, "%s" all of it. A size letter sets both `size` and a hint, because the
// conversion letter that decides which one counts comes later.
struct Directive {
  bool left = false;
  bool zero = false;
  bool alt = false;
  bool plus = false;
  bool space = false;
  int width = 0;
  int precision = -1;
  Size size = Size::kDefault;
  bool narrow_hint = false;  // 'h' before c or s
  bool wide_hint = false;    // 'l' or 'w' before c or s
};

// Owns a copy of the caller's argument list.
class Args {
 public:
  // Reading from a copy leaves the caller's list where it was, and the caller still ends its own.
  explicit Args(va_list src) { va_copy(ap_, src); }
  ~Args() { va_end(ap_); }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;
  // Arguments narrower than int arrive promoted to int, so shorts and characters are read with
  // this too and cut down afterwards.
  int next_int() { return va_arg(ap_, int); }
  long long next_int64() { return va_arg(ap_, long long); }
  const void* next_pointer() { return va_arg(ap_, const void*); }

 private:
  va_list ap_;
};

// Text of one kind of output unit (char16_t for W, char for A).
template <typename C>
std::basic_string<C> convert_text(const char* narrow);
template <>
std::u16string convert_text<char16_t>(const char* narrow) {
  return vplat::internal::mb_to_wide(ansi_code_page(), narrow);
}
template <>
std::string convert_text<char>(const char* narrow) {
  return narrow;
}
template <typename C>
std::basic_string<C> convert_text(const char16_t* wide);
template <>
std::u16string convert_text<char16_t>(const char16_t* wide) {
  return wide;
}
template <>
std::string convert_text<char>(const char16_t* wide) {
  return vplat::internal::wide_to_mb(ansi_code_page(), wide);
}

// Formats one text: run copies plain characters and hands each directive to conversion, which
// parses it, fetches its argument and appends through emit or pad_text. Arguments are read
// strictly in the order of the format, so a directive that takes the wrong size shifts those after
// it. `crt_` tells swprintf from wsprintf, which knows no '*', '+' or blank flag. An object serves
// one run, as the result is moved out of it.
template <typename C>
class Formatter {
 public:
  Formatter(bool crt, va_list args) : crt_(crt), args_(args) {}

  std::basic_string<C> run(const C* format) {
    const C* p = format;
    while (*p) {
      if (*p != '%') {
        out_ += *p++;
        continue;
      }
      ++p;
      // A lone '%' at the end of the format prints nothing; stepping on from here would pass the
      // terminator.
      if (!*p) break;
      p = conversion(p);
    }
    return std::move(out_);
  }

 private:
  static constexpr bool kWide = sizeof(C) == 2;

  int read_number(const C*& p) {
    if (crt_ && *p == '*') {
      ++p;
      return args_.next_int();
    }
    int n = 0;
    while (*p >= '0' && *p <= '9') {
      // Digits after the sixth are skipped but still consumed, so "1234567" gives 123456 and a
      // long run of digits cannot overflow the int. No digits at all give 0.
      if (n < 100000) n = n * 10 + (*p - '0');
      ++p;
    }
    return n;
  }

  const C* conversion(const C* p) {
    Directive s;
    // A flag the function does not know ends the loop and is then taken as the conversion letter:
    // wsprintf prints "%+d" as "+d" and reads no argument.
    for (;; ++p) {
      if (*p == '-') s.left = true;
      else if (*p == '0') s.zero = true;
      else if (*p == '#') s.alt = true;
      else if (crt_ && *p == '+') s.plus = true;
      else if (crt_ && *p == ' ') s.space = true;
      else break;
    }
    // The flag loop has already taken a leading '0', so "%08x" means zero padding and width 8.
    s.width = read_number(p);
    if (s.width < 0) {  // a negative '*' width means left alignment
      s.left = true;
      s.width = -s.width;
    }
    if (*p == '.') {
      ++p;
      s.precision = read_number(p);
      // A negative precision from '*' counts as none given.
      if (s.precision < 0) s.precision = -1;
    }
    if (*p == 'h') {
      s.size = Size::kShort;
      s.narrow_hint = true;
      ++p;
    } else if (*p == 'l' || *p == 'w') {
      s.wide_hint = true;
      s.size = Size::kLong;
      ++p;
      // Looking back at p[-1] keeps "wl" from being read as the 64-bit "ll".
      if (p[-1] == 'l' && *p == 'l') {
        s.size = Size::kWide64;
        ++p;
      }
    } else if (*p == 'I') {
      // The && order stops at a terminator, so a format ending in "%I" is not read past its end.
      if (p[1] == '6' && p[2] == '4') {
        s.size = Size::kWide64;
        p += 3;
      } else if (p[1] == '3' && p[2] == '2') {
        s.size = Size::kLong;
        p += 3;
      } else {
        s.size = Size::kPointer;
        ++p;
      }
    }
    const C type = *p;
    // Returns the terminator itself, so that the loop in run sees it and stops.
    if (!type) return p;
    switch (type) {
      case 'd':
      case 'i': signed_number(s); break;
      case 'u': unsigned_number(s, 10, false); break;
      case 'x': unsigned_number(s, 16, false); break;
      case 'X': unsigned_number(s, 16, true); break;
      case 'o': unsigned_number(s, 8, false); break;
      case 'p': pointer(s); break;
      case 'c': character(s, wide_argument(s, false)); break;
      case 'C': character(s, wide_argument(s, true)); break;
      case 's': text(s, wide_argument(s, false)); break;
      case 'S': text(s, wide_argument(s, true)); break;
      case '%': out_ += C('%'); break;
      // An unknown letter is printed as it stands and consumes no argument.
      default: out_ += type; break;
    }
    return p + 1;
  }

  // Whether %c / %s (%C / %S: `other`) take a wide argument: 'h' says
  // narrow, 'l' and 'w' wide; otherwise the function's own width, or the
  // other one for the capital letters.
  bool wide_argument(const Directive& s, bool other) const {
    if (s.narrow_hint) return false;
    if (s.wide_hint) return true;
    // In the wide functions %s takes wide text and %S narrow; in the narrow ones it is the
    // reverse.
    return other ? !kWide : kWide;
  }

  unsigned long long fetch_unsigned(Size size) {
    switch (size) {
      // The casts drop the sign extension: an argument of -1 gives 65535 for "%hu" and 4294967295
      // for "%u".
      case Size::kShort: return static_cast<std::uint16_t>(args_.next_int());
      case Size::kDefault:
      case Size::kLong: return static_cast<std::uint32_t>(args_.next_int());
      case Size::kWide64:
      case Size::kPointer: return static_cast<unsigned long long>(args_.next_int64());
    }
    return 0;
  }

  void signed_number(const Directive& s) {
    long long v = 0;
    switch (s.size) {
      case Size::kShort: v = static_cast<std::int16_t>(args_.next_int()); break;
      case Size::kDefault:
      case Size::kLong: v = args_.next_int(); break;
      case Size::kWide64:
      case Size::kPointer: v = args_.next_int64(); break;
    }
    const bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude of
    // 2^63 does not fit a long long.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string sign = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
    number(s, sign, magnitude, 10, false);
  }

  void unsigned_number(const Directive& s, unsigned base, bool upper) {
    const unsigned long long v = fetch_unsigned(s.size);
    std::string prefix;
    if (s.alt && v != 0 && base == 16) prefix = upper ? "0X" : "0x";
    if (s.alt && base == 8) prefix = "0";
    number(s, prefix, v, base, upper);
  }

  void pointer(const Directive& s) {
    Directive p = s;
    // A fixed precision gives 16 upper-case digits without a prefix, so 0x1234 prints as
    // 0000000000001234.
    p.precision = 16;
    number(p, "", reinterpret_cast<std::uintptr_t>(args_.next_pointer()), 16, true);
  }

  void number(const Directive& s, const std::string& prefix, unsigned long long v, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string body;
    // Digits come lowest first and are put in front. Zero yields an empty body, which becomes "0"
    // only when no precision was given; "%.0d" of 0 prints nothing.
    for (unsigned long long x = v; x != 0; x /= base) body.insert(body.begin(), digits[x % base]);
    if (s.precision < 0 && body.empty()) body = "0";
    if (s.precision >= 0 && body.size() < static_cast<std::size_t>(s.precision))
      body.insert(0, static_cast<std::size_t>(s.precision) - body.size(), '0');
    // The octal prefix is only there to ensure a leading zero. "%#.4o" of 8 already has the body
    // "0010", so no further one is added.
    if (prefix == "0" && !body.empty() && body[0] == '0') {
      emit(s, "", body, false);
      return;
    }
    // A precision or left alignment switches zero padding off. "%08d" of -42 puts five zeros
    // between sign and digits, giving "-0000042".
    emit(s, prefix, body, s.zero && !s.left && s.precision < 0);
  }

  // Pads `prefix` + `body` to the width: zeros between them or blanks around.
  void emit(const Directive& s, const std::string& prefix, const std::string& body, bool zero_pad) {
    const std::size_t len = prefix.size() + body.size();
    // Comparing before subtracting keeps the unsigned difference from wrapping around when the
    // text is wider than the field.
    const std::size_t pad = static_cast<std::size_t>(s.width) > len ? static_cast<std::size_t>(s.width) - len : 0;
    if (!s.left && !zero_pad) out_.append(pad, C(' '));
    for (char c : prefix) out_ += C(c);
    if (zero_pad) out_.append(pad, C('0'));
    for (char c : body) out_ += C(c);
    if (s.left) out_.append(pad, C(' '));
  }

  void pad_text(const Directive& s, const std::basic_string<C>& t) {
    std::size_t n = t.size();
    // Precision cuts the text before the width pads it: "%5.2s" of "abc" gives three blanks and
    // "ab".
    if (s.precision >= 0 && n > static_cast<std::size_t>(s.precision)) n = static_cast<std::size_t>(s.precision);
    const std::size_t pad = static_cast<std::size_t>(s.width) > n ? static_cast<std::size_t>(s.width) - n : 0;
    if (!s.left) out_.append(pad, C(s.zero ? '0' : ' '));
    out_.append(t, 0, n);
    if (s.left) out_.append(pad, C(' '));
  }

  void character(const Directive& s, bool wide_arg) {
    const int v = args_.next_int();
    std::basic_string<C> t;
    if (wide_arg) {
      const char16_t w[2] = {static_cast<char16_t>(v), 0};
      t = convert_text<C>(w);
    } else {
      const char n[2] = {static_cast<char>(v), 0};
      t = convert_text<C>(n);
    }
    Directive plain = s;
    // Without this, a precision of 0 would drop the character.
    plain.precision = -1;
    if (t.empty()) t.assign(1, C(0));  // a NUL character is written as such
    pad_text(plain, t);
  }

  void text(const Directive& s, bool wide_arg) {
    // One pointer is consumed whatever its text width, and a null one prints as "(null)", subject
    // to width and precision like other text.
    const void* p = args_.next_pointer();
    if (!p) {
      pad_text(s, convert_text<C>("(null)"));
    } else if (wide_arg) {
      pad_text(s, convert_text<C>(static_cast<const char16_t*>(p)));
    } else {
      pad_text(s, convert_text<C>(static_cast<const char*>(p)));
    }
  }

  bool crt_;
  Args args_;
  std::basic_string<C> out_;
};

// The caller gives no buffer size, so the limit is all that bounds the output: a longer text is
// cut to 1023 units plus terminator, and 1023 is returned. A null buffer or format gives 0.
template <typename C>
int wsprintf_core(C* out, const C* format, va_list args) {
  if (!out || !format) return 0;
  std::basic_string<C> text = Formatter<C>(false, args).run(format);
  if (text.size() > kWsprintfLimit - 1) text.resize(kWsprintfLimit - 1);
  text.copy(out, text.size());
  out[text.size()] = 0;
  return static_cast<int>(text.size());
}

}  // namespace

extern "C" {

int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = wsprintf_core(out, format, ap);
  va_end(ap);
  return n;
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = wsprintf_core(out, format, ap);
  va_end(ap);
  return n;
}

int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) { return wsprintf_core(out, format, args); }
int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) { return wsprintf_core(out, format, args); }

}  // extern "C"

// `count` includes the terminator. With a count of 4, "abc" fits and gives 3, while "hello" leaves
// "hel" in the buffer and gives -1. The buffer is terminated in both cases, but a count of 0
// leaves it untouched.
int vswprintf(WCHAR* out, std::size_t count, const WCHAR* format, va_list args) {
  if (!out || !format || count == 0) return -1;
  const std::u16string text = Formatter<char16_t>(true, args).run(format);
  const std::size_t n = text.size() < count ? text.size() : count - 1;
  text.copy(out, n);
  out[n] = 0;
  return text.size() < count ? static_cast<int>(text.size()) : -1;
}

int swprintf(WCHAR* out, std::size_t count, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = vswprintf(out, count, format, ap);
  va_end(ap);
  return n;
}
