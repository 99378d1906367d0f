// Escaping control characters for messages.
#include "shown_text.h"

#include <cstdint>

namespace runner {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void escape_code(std::string& out, unsigned code) {
  out += "\\u00";
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of `t` (over-long
// forms, surrogates and code points past U+10FFFF are not), 0 if none.
std::size_t sequence_length(std::string_view t) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (t.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string shown(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else if (c < 0x20 || c == 0x7F) escape_code(out, c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = sequence_length(t.substr(i));
    if (n == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    // U+0080 to U+009F: a terminal may take U+009B for the start of a sequence.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(t[i + 1]) < 0xA0)
      escape_code(out, static_cast<unsigned char>(t[i + 1]));
    else
      out.append(t.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace runner
