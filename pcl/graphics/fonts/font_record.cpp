// Reading DeviceFontRecords and their glyph width tables.
#include "fonts/font_record.h"

#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

namespace R = font_record;
using vbytes::ByteReader;

template <typename T>
T At(std::span<const std::uint8_t> data, std::size_t off) {
  T v{};
  // A field outside the record reads as 0, which callers treat as absent.
  (void)ByteReader(data).peek_at(off, v);
  return v;
}

// The record position of an offset field: 0 for a zero or out-of-range offset.
std::size_t Target(std::span<const std::uint8_t> data, std::size_t field) {
  const std::uint32_t off = At<std::uint32_t>(data, field);
  if (off == 0) return 0;
  // Offsets count from kOffsetBase, not from the start of the record. Callers test the result for
  // 0 to learn that a part is absent.
  const std::size_t pos = R::kOffsetBase + off;
  return pos < data.size() ? pos : 0;
}

// A zero-terminated text from `pos`; `pos` moves behind its terminator. A
// text without a terminator inside the record ends at the record's end.
std::string CString(std::span<const std::uint8_t> data, std::size_t& pos) {
  std::string s;
  while (pos < data.size() && data[pos] != 0) s.push_back(static_cast<char>(data[pos++]));
  if (pos < data.size()) ++pos;
  return s;
}

}  // namespace

bool ParseDeviceFontRecord(std::span<const std::uint8_t> data, DeviceFontRecord& out) {
  // This check lets the single-byte fields below be read by plain indexing. A record that is too
  // short leaves `out` untouched.
  if (data.size() < R::kFixedSize) return false;
  out = DeviceFontRecord{};
  out.aspect_y = At<std::uint16_t>(data, R::kAspectY);
  out.aspect_x = At<std::uint16_t>(data, R::kAspectX);
  out.ascender = At<std::uint16_t>(data, R::kAscender);
  out.value_h = At<std::uint16_t>(data, R::kValueH);
  out.value_l = At<std::uint16_t>(data, R::kValueL);
  out.italic = data[R::kItalic] != 0;
  out.underscore = data[R::kUnderscore] != 0;
  out.strikeout = data[R::kStrikeOut] != 0;
  out.weight = At<std::uint16_t>(data, R::kWeight);
  out.charset = data[R::kCharSet];
  out.pitch_family = data[R::kPitchFamily];
  out.average_width = At<std::uint16_t>(data, R::kAverageWidth);
  out.max_width = At<std::uint16_t>(data, R::kMaxWidth);
  out.first_char = data[R::kFirstChar];
  out.last_char = data[R::kLastChar];
  out.default_offset = data[R::kDefaultChar];
  out.break_offset = data[R::kBreakChar];
  // The family name follows directly behind the face name, so the two calls must stay in this
  // order. If the face runs to the record's end, the family is empty.
  if (std::size_t pos = Target(data, R::kNames)) {
    out.face_name = CString(data, pos);
    out.family_name = CString(data, pos);
  }
  // A record that ends early fills the leading values and leaves the rest at 0.
  if (const std::size_t pos = Target(data, R::kMetrics)) {
    ByteReader r(data);
    if (r.seek(pos))
      for (std::int16_t& v : out.etm)
        if (!r.i16(v)) break;
  }
  if (const std::size_t pos = Target(data, R::kKerning)) {
    const std::uint16_t count = At<std::uint16_t>(data, pos);
    // The stored count is limited to the four-byte pairs that fit. With 42 bytes left from `pos`,
    // room is (42 - 2) / 4 = 10, so a stored count of 100 becomes 10.
    const std::size_t room = pos + 2 <= data.size() ? (data.size() - pos - 2) / 4 : 0;
    out.kerning_count = count < room ? count : static_cast<std::uint32_t>(room);
  }
  if (std::size_t pos = Target(data, R::kFontIdText)) out.font_id_text = CString(data, pos);
  return true;
}

std::size_t ReadKerningPairs(std::span<const std::uint8_t> data, std::span<KerningRecordPair> out) {
  const std::size_t pos = Target(data, R::kKerning);
  if (!pos) return 0;
  ByteReader r(data);
  std::uint16_t count = 0;
  if (!r.seek(pos) || !r.u16(count)) return 0;
  std::size_t n = 0;
  // Stops at the stored count, the caller's space or the record's end. A pair cut off by the end
  // may be partly written but is not counted.
  for (; n < count && n < out.size(); ++n) {
    KerningRecordPair& p = out[n];
    if (!r.u8(p.first) || !r.u8(p.second) || !r.i16(p.kern)) break;
  }
  return n;
}

// Reads up to eight hexadecimal digits in either case: "1F" gives 31. The 64-bit result keeps
// FFFFFFFF distinct from the -1 that marks empty, overlong or malformed text.
std::int64_t ParseFontId(const std::string& text) {
  if (text.empty() || text.size() > 8) return -1;
  std::int64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return -1;
    v = v * 16 + d;
  }
  return v;
}

int OpenGlyphWidthTable(std::span<const std::uint8_t> record, GlyphWidthTable& out) {
  out = GlyphWidthTable{};
  if (record.size() < R::kFixedSize) return -1;
  // The table keeps a view of the record, not a copy, so the record's bytes must outlive it.
  out.record = record;
  out.first_char = record[R::kFirstChar];
  out.last_char = record[R::kLastChar];
  out.single_widths = Target(record, R::kWidthTable);
  out.fixed_pitch = (record[R::kPitchFamily] & 0x0F) == 0;
  out.average_width = At<std::uint16_t>(record, R::kAverageWidth);
  std::size_t id = Target(record, R::kFontIdText);
  out.font_id = id ? ParseFontId(CString(record, id)) : -1;
  if (const std::size_t head = Target(record, R::kDoubleByteWidths)) {
    // Each list: a count (for blocks behind a 32-bit value), then the entries.
    auto list = [&](std::size_t field, std::size_t skip, DoubleByteList& l) {
      // A list's offset field lies relative to `head`, but its value counts from kOffsetBase like
      // the others. A zero offset leaves the list empty, and GetGlyphWidth then skips it.
      const std::uint32_t off = At<std::uint32_t>(record, head + field);
      if (off == 0) return;
      const std::size_t pos = R::kOffsetBase + off + skip;
      std::uint16_t count = 0;
      if (!ByteReader(record).peek_at(pos, count)) {
        out.failed = true;
        return;
      }
      l.entries = pos + 2;
      l.count = count;
    };
    // The last offset field starts at 14 and takes four bytes, so all 18 must be present. Problems
    // here set `failed`; the return value stays 0.
    if (head + 18 > record.size()) {
      out.failed = true;
    } else {
      out.has_double_byte = true;
      list(6, 0, out.ranges);
      list(10, 4, out.blocks);
      list(14, 0, out.pairs);
    }
  }
  return 0;
}

namespace {

// A u16 of the table; 0 and the failed mark when it lies outside the record.
std::uint16_t Read16(GlyphWidthTable& t, std::size_t pos) {
  std::uint16_t v = 0;
  if (!ByteReader(t.record).peek_at(pos, v)) t.failed = true;
  return v;
}

// A stored width with its top bit set counts as 0, which is still an answer, unlike the -1 for a
// code not covered.
int Width(std::uint16_t stored) { return (stored & 0x8000) ? 0 : stored; }

}  // namespace

// Looks in the single-byte range first, then in pairs, ranges and blocks; the first hit wins. The
// result is -1 when nothing covers the code and 0 when a read falls outside the record. `failed`
// is not cleared here, so after one such read the next double-byte lookup that reaches a list
// entry returns 0.
int GetGlyphWidth(GlyphWidthTable& t, std::uint16_t code) {
  if (code >= t.first_char && code <= t.last_char) {
    if (!t.single_widths) return -1;
    // Two bytes per code, counted from first_char: with a first code of 0x20, code 0x41 lies 66
    // bytes in.
    return Width(Read16(t, t.single_widths + 2u * (code - t.first_char)));
  }
  if (!t.has_double_byte) return -1;
  // Pairs, sorted by code: binary search.
  std::size_t lo = 0, hi = t.pairs.count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // A pair is four bytes: the code, then its width.
    const std::size_t e = t.pairs.entries + 4 * mid;
    const std::uint16_t c = Read16(t, e);
    if (t.failed) return 0;
    if (c == code) return Width(Read16(t, e + 2));
    if (c < code) lo = mid + 1;
    else hi = mid;
  }
  for (std::size_t i = 0; i < t.ranges.count; ++i) {
    // A range is six bytes: first code, last code and one width shared by all codes between them.
    // Ranges are searched in stored order.
    const std::size_t e = t.ranges.entries + 6 * i;
    const std::uint16_t first = Read16(t, e), last = Read16(t, e + 2);
    if (t.failed) return 0;
    if (code >= first && code <= last) return Width(Read16(t, e + 4));
  }
  for (std::size_t i = 0; i < t.blocks.count; ++i) {
    const std::size_t e = t.blocks.entries + 8 * i;
    const std::uint16_t first = Read16(t, e), last = Read16(t, e + 2);
    std::uint32_t off = 0;
    if (!ByteReader(t.record).peek_at(e + 4, off)) t.failed = true;
    if (t.failed) return 0;
    // A block is eight bytes, and its offset leads to an array with a separate width for each
    // code. In a block starting at 0x8140, code 0x8143 is read 6 bytes into that array.
    if (code >= first && code <= last) return Width(Read16(t, R::kOffsetBase + off + 2u * (code - first)));
  }
  return -1;
}

}  // namespace vorlgfx
