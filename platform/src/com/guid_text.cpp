// GUIDs as text, both ways.
#include "com/guid_text.h"

#include <array>

namespace vplat::com {
namespace {

// The byte order of the text: Data1 (4 bytes), Data2, Data3 (2 each) as
// numbers, then the 8 bytes of Data4 in storage order; dashes after the 4th,
// 6th, 8th and 10th byte.
constexpr std::array<int, 4> kDashAfter = {4, 6, 8, 10};

// Shifting puts the most significant byte first whatever the machine's byte order: Data1
// 0x12345678 gives 12 34 56 78.
std::array<BYTE, 16> bytes_of(const GUID& g) {
  std::array<BYTE, 16> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(g.Data1 >> (24 - 8 * i));
  b[4] = static_cast<BYTE>(g.Data2 >> 8);
  b[5] = static_cast<BYTE>(g.Data2);
  b[6] = static_cast<BYTE>(g.Data3 >> 8);
  b[7] = static_cast<BYTE>(g.Data3);
  for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
  return b;
}

// Returns -1 for a character that is no hex digit, so callers must keep the result signed.
int hex_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string format_guid(const GUID& g, GuidCase letters) {
  const char* digits = letters == GuidCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  const auto b = bytes_of(g);
  std::u16string out;
  // 16 bytes of two digits and 4 dashes make 36.
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    for (int d : kDashAfter)
      if (i == d) out.push_back(u'-');
    out.push_back(static_cast<char16_t>(digits[b[i] >> 4]));
    out.push_back(static_cast<char16_t>(digits[b[i] & 0xF]));
  }
  return out;
}

std::optional<GUID> parse_guid(std::u16string_view text, bool braces) {
  if (braces) {
    // The length is tested first, so front() and back() never see an empty text.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  std::array<BYTE, 16> b{};
  std::size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // pos moves past a dash only where one is due. With 36 characters, 32 digits and 4 dashes use
    // up the text exactly, so text[pos + 1] stays inside it.
    for (int d : kDashAfter)
      if (i == d && text[pos++] != u'-') return std::nullopt;
    const int hi = hex_value(text[pos]);
    const int lo = hex_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<BYTE>(hi << 4 | lo);
    pos += 2;
  }
  GUID g{};
  // Undoes bytes_of. The bytes are widened to DWORD first because a shift by 24 could overflow an
  // int.
  g.Data1 = static_cast<DWORD>(b[0]) << 24 | static_cast<DWORD>(b[1]) << 16 | static_cast<DWORD>(b[2]) << 8 | b[3];
  g.Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
  g.Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

}  // namespace vplat::com
