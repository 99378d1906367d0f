// Conversions between the keyword value types.
#include "pscommon/text/keyword_value.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pscommon/log/log.h"
#include "pscommon/module/module.h"

namespace pscommon {
namespace {

// Converts one keyword value from any of its types to another. ConvertKeywordValue chooses by the
// target type: integer targets read the source through NumberOf, flag targets mostly through IsOn,
// and text targets through AnsiTextOf or WideTextOf, which use NumberOf for the numeric sources.
// The source is an untyped pointer, so the type given with it decides how many bytes are read.
// Numbers reach the caller's buffer whole or not at all, while texts are cut to fit. No state is
// kept between calls.
constexpr const char* kContext = "ConvertKeywordValue";

// Holds only while Flag has the lowest value and WideText the highest; a type added outside that
// range would be refused.
bool IsKnown(KeywordValueType type) {
  const int t = static_cast<int>(type);
  return t >= static_cast<int>(KeywordValueType::Flag) && t <= static_cast<int>(KeywordValueType::WideText);
}

bool IsSigned(KeywordValueType type) {
  return type == KeywordValueType::SignedByte || type == KeywordValueType::Short || type == KeywordValueType::Long;
}

// The integer value of a text as atoi reads it (blanks, a sign, digits),
// held at the ends of the int range rather than overflowing.
template <typename Char>
std::int32_t TextInteger(const Char* text) {
  while (*text == ' ' || (*text >= 9 && *text <= 13)) ++text;
  bool negative = false;
  // One sign at most is taken: "+-5" reads as 0, because the digit loop stops at the second sign.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = n * 10 + (*text - '0');
    // Stopping here keeps 64 bits from overflowing however many digits follow. The + 1 lets
    // 2147483648 through, so that "-2147483648" is reached exactly.
    if (n > static_cast<std::int64_t>(INT_MAX) + 1) break;
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<std::int32_t>(n);
}

// Copies two bytes at a time, so the source need not be aligned. Only a 16-bit zero ends the loop,
// so the caller must supply one.
std::u16string WideOf(const void* value) {
  std::u16string text;
  const auto* p = static_cast<const unsigned char*>(value);
  for (;; p += 2) {
    char16_t c = 0;
    std::memcpy(&c, p, sizeof c);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// A numeric source as a number, sign- or zero-extended as its type is.
std::int64_t NumberOf(KeywordValueType from, const void* value) {
  switch (from) {
    case KeywordValueType::Flag:
    case KeywordValueType::Dword: {
      // Unsigned on the way to 64 bits: the bytes FF FF FF FF give 4294967295 here and -1 as a
      // Long.
      std::uint32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case KeywordValueType::Byte: return *static_cast<const std::uint8_t*>(value);
    case KeywordValueType::SignedByte: return *static_cast<const std::int8_t*>(value);
    case KeywordValueType::Word: {
      std::uint16_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case KeywordValueType::Short: {
      std::int16_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case KeywordValueType::Long: {
      std::int32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      return v;
    }
    case KeywordValueType::Text: return TextInteger(static_cast<const char*>(value));
    case KeywordValueType::WideText: return TextInteger(WideOf(value).c_str());
  }
  return 0;
}

// Whether a source reads as on, for a flag target.
bool IsOn(KeywordValueType from, const void* value) {
  switch (from) {
    // The comparison is exact: "false", "0" and an empty text all read as on.
    case KeywordValueType::Text: return std::strcmp(static_cast<const char*>(value), "False") != 0;
    case KeywordValueType::WideText: return WideOf(value) != u"False";
    default: return NumberOf(from, value) != 0;
  }
}

// The source as the text of a text target.
std::string AnsiTextOf(KeywordValueType from, const void* value) {
  switch (from) {
    case KeywordValueType::Flag: return NumberOf(from, value) != 0 ? "True" : "False";
    case KeywordValueType::Text: return static_cast<const char*>(value);
    case KeywordValueType::WideText: {
      const std::u16string wide = WideOf(value);
      std::string out;
      (void)WideToAnsiString(wide.c_str(), out);  // empty when it does not convert
      return out;
    }
    default: break;
  }
  // The longest number, "-2147483648", takes 11 characters and its NUL.
  char text[16] = {};
  const std::int64_t n = NumberOf(from, value);
  // The sign decides the format: a Dword of 4294967295 would print as -1 with %d.
  if (IsSigned(from))
    std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  else
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(n));
  return text;
}

std::u16string WideTextOf(KeywordValueType from, const void* value) {
  // A wide source is copied directly; by way of ANSI, a text that does not convert would come out
  // empty.
  if (from == KeywordValueType::WideText) return WideOf(value);
  const std::string ansi = AnsiTextOf(from, value);
  std::u16string out;
  (void)AnsiToWideString(ansi.c_str(), out);  // empty when it does not convert
  return out;
}

// Writes all of v or nothing. Bytes of the buffer beyond it keep their content, and the buffer
// need not be aligned.
template <typename T>
bool Store(T v, void* buffer, std::size_t size) {
  if (size < sizeof v) return false;
  std::memcpy(buffer, &v, sizeof v);
  return true;
}

}  // namespace

// A text has no fixed width and gives 0, which keeps it out of the one- and two-byte steps in
// ConvertKeywordValue.
std::size_t KeywordValueWidth(KeywordValueType type) {
  switch (type) {
    case KeywordValueType::Flag:
    case KeywordValueType::Dword:
    case KeywordValueType::Long: return 4;
    case KeywordValueType::Word:
    case KeywordValueType::Short: return 2;
    case KeywordValueType::Byte:
    case KeywordValueType::SignedByte: return 1;
    case KeywordValueType::Text:
    case KeywordValueType::WideText: return 0;
  }
  return 0;
}

bool ConvertKeywordValue(const char*, KeywordValueType from, const void* value, KeywordValueType to, void* buffer,
                         std::size_t size) {
  // The target is checked first, and only its failure is logged; an unknown source fails silently.
  // When the result is false, the buffer is untouched.
  if (!IsKnown(to)) {
    PS_LOG(Error, kContext, "Unsupported dmTypeOut(%d).\n", static_cast<int>(to));
    return false;
  }
  if (!IsKnown(from) || !value || !buffer || size == 0) return false;

  switch (to) {
    case KeywordValueType::Flag:
      // A flag stays as it is, so that a masked bit keeps its value.
      if (from == KeywordValueType::Flag) return Store(static_cast<std::uint32_t>(NumberOf(from, value)), buffer, size);
      return Store(static_cast<std::uint32_t>(IsOn(from, value) ? 1 : 0), buffer, size);
    case KeywordValueType::Byte:
    case KeywordValueType::SignedByte:
    case KeywordValueType::Word:
    case KeywordValueType::Short:
    case KeywordValueType::Dword:
    case KeywordValueType::Long: {
      // A flag becomes 0 or 1 before it is narrowed: a masked bit of 0x100 stored in a byte would
      // otherwise read as 0.
      std::int64_t n = from == KeywordValueType::Flag ? (NumberOf(from, value) != 0 ? 1 : 0) : NumberOf(from, value);
      // A narrower source widens by the target's sign: a byte of 200 is -56
      // as a signed target and 200 as an unsigned one.
      const std::size_t from_width = KeywordValueWidth(from);
      if (from_width == 1) n = IsSigned(to) ? static_cast<std::int8_t>(n) : static_cast<std::uint8_t>(n);
      // The same for two bytes: a Short of -1 becomes 65535 as a Dword, and a Word of 65535
      // becomes -1 as a Long.
      if (from_width == 2) n = IsSigned(to) ? static_cast<std::int16_t>(n) : static_cast<std::uint16_t>(n);
      // Narrowing keeps the low bytes, so a Dword of 300 becomes 44 as a Byte. Signed targets can
      // share the unsigned stores because the bit pattern is the same.
      switch (KeywordValueWidth(to)) {
        case 1: return Store(static_cast<std::uint8_t>(n), buffer, size);
        case 2: return Store(static_cast<std::uint16_t>(n), buffer, size);
        default: return Store(static_cast<std::uint32_t>(n), buffer, size);
      }
    }
    case KeywordValueType::Text: {
      const std::string text = AnsiTextOf(from, value);
      // The size is at least 1 here, so size - 1 cannot wrap. With 4 bytes "True" is cut to "Tru",
      // and the call still succeeds.
      const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
      auto* out = static_cast<char*>(buffer);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return true;
    }
    case KeywordValueType::WideText: {
      // Whole characters only: the terminator ends within the buffer.
      const std::size_t capacity = size / 2;
      // A single byte cannot hold the terminator, and capacity - 1 below would wrap.
      if (capacity == 0) return false;
      const std::u16string text = WideTextOf(from, value);
      const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
      auto* out = static_cast<unsigned char*>(buffer);
      // Copied as bytes, since the buffer may be unaligned. With 7 bytes there is room for two
      // characters and the terminator; the seventh byte stays as it was.
      std::memcpy(out, text.data(), n * 2);
      std::memset(out + n * 2, 0, 2);
      return true;
    }
  }
  return false;
}

}  // namespace pscommon
