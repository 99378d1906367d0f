// Conversion tables of the code pages 437, 932 and 1252, and UTF-8.
//
// The byte tables come from glibc's iconv (codepage_data.cpp); where the
// platform maps bytes that iconv leaves undefined, the exceptions below
// apply. The reverse direction prefers, for a character with several byte
// forms in 932, JIS X 0208 over the NEC row 13, the NEC row 13 over the IBM
// extensions, and those over the NEC-selected IBM extensions, as the
// platform converts.
#include "kernel/codepage_tables.h"

#include <memory>
#include <utility>

#include "kernel/codepage_data.h"
#include "kernel/kernel_internal.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::internal {
namespace {

using cpdata::kCp932Leads;
using cpdata::kCp932Trails;

struct ByteException {
  BYTE byte;
  char16_t ch;
};

// Bytes that 1252 leaves undefined map to the C1 controls of the same value.
constexpr ByteException kCp1252Exceptions[] = {
    {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
};
static_assert(std::size(kCp1252Exceptions) == 5);

// Single bytes of 932 outside the JIS ranges.
constexpr ByteException kCp932Exceptions[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};
static_assert(std::size(kCp932Exceptions) == 5);

struct BestFit {
  char16_t ch;
  std::uint16_t bytes;
};

// One-way mappings of 932 for look-alikes that JIS encodes elsewhere.
constexpr BestFit kCp932BestFit[] = {
    {0x00A2, 0x8191},  // cent sign -> full-width cent
    {0x00A3, 0x8192},  // pound sign -> full-width pound
    {0x00A5, 0x005C},  // yen sign -> the byte 0x5C
    {0x00AC, 0x81CA},  // not sign -> full-width not
    {0x2014, 0x815C},  // em dash -> horizontal bar
    {0x2016, 0x8161},  // double vertical line -> parallel to
    {0x203E, 0x007E},  // overline -> the byte 0x7E
    {0x2212, 0x817C},  // minus sign -> full-width hyphen-minus
    {0x301C, 0x8160},  // wave dash -> full-width tilde
};

int trail_index(BYTE trail) {
  if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
  if (trail >= 0x80 && trail <= 0xFC) return trail - 0x41;
  return -1;
}

int lead_row(BYTE lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xEF) return lead - 0xE0 + 31;
  if (lead >= 0xFA && lead <= 0xFC) return lead - 0xFA + 47;
  return -1;
}

// Order in which 932's double-byte forms claim a character.
int lead_rank(BYTE lead) {
  if (lead == 0x87) return 1;                  // NEC row 13
  if (lead >= 0xFA && lead <= 0xFC) return 2;  // IBM extensions
  if (lead == 0xED || lead == 0xEE) return 3;  // NEC-selected IBM extensions
  if (lead >= 0xF0 && lead <= 0xF9) return 4;  // user-defined area
  return 0;                                    // JIS X 0208
}

std::unique_ptr<CodePage> single_byte(UINT id, const char16_t (&bytes)[256]) {
  auto cp = std::make_unique<CodePage>();
  cp->id = id;
  for (int b = 0; b < 256; ++b) cp->single[static_cast<std::size_t>(b)] = bytes[b];
  return cp;
}

void claim(CodePage& cp, char16_t ch, std::uint16_t bytes) {
  if (ch == CodePage::kNone) return;
  if (cp.to_bytes[ch] == CodePage::kNoBytes) cp.to_bytes[ch] = bytes;
}

void fill_reverse_single(CodePage& cp) {
  cp.to_bytes.assign(0x10000, CodePage::kNoBytes);
  cp.best_fit.assign(0x10000, CodePage::kNoBytes);
  for (int b = 0; b < 256; ++b) claim(cp, cp.single[static_cast<std::size_t>(b)], static_cast<std::uint16_t>(b));
}

std::unique_ptr<CodePage> make_1252() {
  auto cp = single_byte(1252, cpdata::kCp1252);
  for (const auto& e : kCp1252Exceptions) cp->single[e.byte] = e.ch;
  fill_reverse_single(*cp);
  // Full-width ASCII and accented Latin letters fall back to plain letters.
  for (char16_t c = 0xFF01; c <= 0xFF5E; ++c) cp->best_fit[c] = static_cast<std::uint16_t>(c - 0xFEE0);
  for (char16_t c = 0x100; c <= 0x17F; ++c) {
    const char base = latin_base(c);
    if (!base || c == 0x110 || c == 0x111) continue;  // no agreed plain form of D with stroke
    const bool lower = to_upper(c) != c;
    cp->best_fit[c] = static_cast<std::uint16_t>(lower ? base + 0x20 : base);
  }
  return cp;
}

std::unique_ptr<CodePage> make_437() {
  auto cp = single_byte(437, cpdata::kCp437);
  fill_reverse_single(*cp);
  return cp;
}

std::unique_ptr<CodePage> make_932() {
  auto cp = single_byte(932, cpdata::kCp932Single);
  cp->dbcs = true;
  cp->unicode_default = 0x30FB;
  for (const auto& e : kCp932Exceptions) cp->single[e.byte] = e.ch;
  for (int b = 0x81; b <= 0xFC; ++b)
    if (b <= 0x9F || b >= 0xE0) cp->lead[static_cast<std::size_t>(b)] = true;
  fill_reverse_single(*cp);
  for (int rank = 0; rank <= 4; ++rank) {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!cp->lead[static_cast<std::size_t>(lead)] || lead_rank(static_cast<BYTE>(lead)) != rank) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail)
        claim(*cp, cp->pair(static_cast<BYTE>(lead), static_cast<BYTE>(trail)),
              static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }
  for (const auto& b : kCp932BestFit) cp->best_fit[b.ch] = b.bytes;
  return cp;
}

// ---------------------------------------------------------------- UTF-8

// Decodes with U+FFFD for each maximal ill-formed subpart.
bool decode_utf8(std::string_view in, bool strict, std::u16string& out) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i < in.size()) {
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int need = 0;
    char32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      c = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      c = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    std::size_t j = i + 1;
    int got = 0;
    for (; got < need && j < in.size(); ++got, ++j) {
      const unsigned char b = byte(j);
      const unsigned char first_lo = got == 0 ? lo : 0x80;
      const unsigned char first_hi = got == 0 ? hi : 0xBF;
      if (b < first_lo || b > first_hi) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (need == 0 || got < need) {
      if (strict) return false;
      out += char16_t{0xFFFD};
      i = need == 0 ? i + 1 : j;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i = j;
  }
  return true;
}

// Unpaired surrogates become U+FFFD, or fail the conversion when `strict`.
bool encode_utf8(std::u16string_view in, bool strict, std::string& out) {
  if (strict) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      const char16_t c = in[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
        ++i;
      else if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    }
  }
  out += vplat::to_utf8(in);
  return true;
}

void put_bytes(std::uint16_t bytes, std::string& out) {
  if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
  out += static_cast<char>(bytes & 0xFF);
}

}  // namespace

char16_t CodePage::pair(BYTE lead_byte, BYTE trail) const {
  if (!dbcs || !lead[lead_byte]) return kNone;
  const int t = trail_index(trail);
  if (t < 0) return kNone;
  if (lead_byte >= 0xF0 && lead_byte <= 0xF9)  // user-defined characters map to the private use area
    return static_cast<char16_t>(0xE000 + (lead_byte - 0xF0) * kCp932Trails + t);
  const int row = lead_row(lead_byte);
  return row < 0 ? kNone : cpdata::kCp932Double[row][t];
}

const CodePage* table_code_page(UINT cp) {
  static const std::unique_ptr<CodePage> cp1252 = make_1252();
  static const std::unique_ptr<CodePage> cp437 = make_437();
  static const std::unique_ptr<CodePage> cp932 = make_932();
  switch (cp) {
    case 1252: return cp1252.get();
    case 437: return cp437.get();
    case 932: return cp932.get();
    default: return nullptr;
  }
}

bool decode(UINT cp, std::string_view in, bool strict, std::u16string& out) {
  if (cp == CP_UTF8) return decode_utf8(in, strict, out);
  const CodePage* t = table_code_page(cp);
  if (!t) return false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<BYTE>(in[i]);
    if (t->lead[b]) {
      const char16_t c = i + 1 < in.size() ? t->pair(b, static_cast<BYTE>(in[i + 1])) : CodePage::kNone;
      if (c != CodePage::kNone) {
        out += c;
        ++i;
        continue;
      }
      if (strict) return false;
      out += t->unicode_default;
      // A valid trail byte goes with its lead even when the pair is
      // undefined; any other byte is read again on its own.
      if (i + 1 < in.size() && trail_index(static_cast<BYTE>(in[i + 1])) >= 0) ++i;
      continue;
    }
    const char16_t c = t->single[b];
    if (c == CodePage::kNone) {
      if (strict) return false;
      out += t->unicode_default;
      continue;
    }
    out += c;
  }
  return true;
}

bool encode(UINT cp, std::u16string_view in, const EncodeOptions& options, std::string& out, bool* used_default) {
  if (used_default) *used_default = false;
  if (cp == CP_UTF8) return encode_utf8(in, options.strict, out);
  const CodePage* t = table_code_page(cp);
  if (!t) return false;
  for (char16_t c : in) {
    std::uint16_t bytes = t->to_bytes[c];
    if (bytes == CodePage::kNoBytes && options.best_fit) bytes = t->best_fit[c];
    if (bytes != CodePage::kNoBytes) {
      put_bytes(bytes, out);
      continue;
    }
    if (used_default) *used_default = true;
    if (options.default_bytes.empty())
      out += static_cast<char>(t->default_char);
    else
      out += options.default_bytes;
  }
  return true;
}

}  // namespace vplat::internal
