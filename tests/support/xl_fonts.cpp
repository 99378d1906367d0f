// Reading downloaded fonts out of a decoded PCL XL stream.
#include "xl_fonts.h"

#include <cstdio>

namespace vtest::xl {
namespace {

// A big-endian cursor that remembers running out.
class Be {
 public:
  // The span is only viewed, so the bytes must outlive the cursor.
  explicit Be(std::span<const std::uint8_t> b) : b_(b) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return b_.size() - pos_; }
  std::uint8_t u8() { return need(1) ? b_[pos_++] : 0; }
  std::uint16_t u16() {
    if (!need(2)) return 0;
    const auto v = static_cast<std::uint16_t>((b_[pos_] << 8) | b_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  // The high half is read in its own statement because the operands of | have no fixed order; two
  // u16() calls in one expression could swap the halves.
  std::uint32_t u32() {
    const std::uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    if (!need(n)) return {};
    std::vector<std::uint8_t> v(b_.begin() + static_cast<long>(pos_), b_.begin() + static_cast<long>(pos_ + n));
    pos_ += n;
    return v;
  }

 private:
  // The failure is sticky: after one short read, later reads return 0 or an empty vector and do
  // not move. Callers can therefore read a run of fields and test ok() once. Comparing n with
  // left() instead of testing pos_ + n keeps a huge n from wrapping around.
  bool need(std::size_t n) {
    if (!ok_ || n > left()) ok_ = false;
    return ok_;
  }
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Takes the tag's bytes from the high end down, so 0x676C7966 gives "glyf".
std::string TagText(std::uint32_t t) {
  std::string s;
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((t >> (8 * i)) & 0xFF));
  return s;
}

bool Fail(std::string& error, const std::string& what) {
  error = what;
  return false;
}

// Adds up big-endian 32-bit words modulo 2^32, with missing bytes of the last word counted as
// zero. The bytes 00 00 00 01 02 give 0x00000001 + 0x02000000 = 0x02000001.
std::uint32_t Checksum(std::span<const std::uint8_t> d) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < d.size(); i += 4) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < d.size() ? d[i + k] : 0u);
    sum += w;
  }
  return sum;
}

// Walks the table directory at the start of the segment, then copies each table out by its offset.
// Tables read before a failure stay in `out`, so its contents count only when this returns true.
bool ReadSfnt(const std::vector<std::uint8_t>& seg, FontHeader& out, std::string& error) {
  Be r(seg);
  out.sfnt_version = r.u32();
  const std::uint16_t n = r.u16(), range = r.u16(), selector = r.u16(), shift = r.u16();
  if (!r.ok()) return Fail(error, "GT segment shorter than its offset table");
  // k becomes the largest power of two that fits in n, as an exponent. For n = 10, k ends at 3, so
  // range must be 16 * 8 = 128, selector 3 and shift 160 - 128 = 32.
  std::uint16_t k = 0;
  while ((2u << k) <= n) ++k;
  if (n == 0 || range != (16u << k) || selector != k || shift != 16u * n - range)
    return Fail(error, "GT directory: search fields do not agree with " + std::to_string(n) + " tables");
  for (std::uint16_t i = 0; i < n; ++i) {
    SfntTable t;
    t.tag = TagText(r.u32());
    t.checksum = r.u32();
    t.offset = r.u32();
    t.length = r.u32();
    if (!r.ok()) return Fail(error, "GT directory cut short");
    // An all-zero record is accepted as a table without bytes. It has to skip the checks below,
    // since offset 0 lies inside the directory and would be refused; it is still listed, with
    // empty data.
    const bool zero = t.checksum == 0 && t.offset == 0 && t.length == 0;
    if (!zero) {
      // The first table can start only after the 12-byte head and n records of 16 bytes, at 172
      // for ten tables. The offset is compared with the segment size before the subtraction, which
      // would otherwise wrap.
      if (t.offset % 4 || t.offset < 12u + 16u * n || t.offset > seg.size() || t.length > seg.size() - t.offset)
        return Fail(error, "GT table '" + t.tag + "' lies outside the segment or is not aligned");
      t.data.assign(seg.begin() + t.offset, seg.begin() + t.offset + t.length);
      // Checksums cover whole words, so a length of 5 takes in 8 bytes, including the real padding
      // bytes. The end is clamped to the segment because the last table may come without padding;
      // Checksum then supplies zeros.
      const std::size_t padded = (t.length + 3u) & ~3u;
      std::vector<std::uint8_t> p(seg.begin() + t.offset,
                                  seg.begin() + static_cast<long>(std::min<std::size_t>(t.offset + padded, seg.size())));
      if (Checksum(p) != t.checksum) return Fail(error, "GT table '" + t.tag + "' has a wrong checksum");
    }
    out.tables.push_back(std::move(t));
  }
  return true;
}

}  // namespace

// Reads the 8 fixed bytes, then segments until the null segment, which must end the input exactly.
// `out` is reset first but may be partly filled when this fails.
bool ParseFontHeader(std::span<const std::uint8_t> bytes, FontHeader& out, std::string& error) {
  out = FontHeader{};
  Be r(bytes);
  out.format = r.u8();
  out.orientation = r.u8();
  out.symbol_set = r.u16();
  out.technology = r.u8();
  out.variety = r.u8();
  out.characters = r.u16();
  if (!r.ok()) return Fail(error, "font header shorter than 8 bytes");
  if (out.format != 0) return Fail(error, "font header format " + std::to_string(out.format));
  if (out.technology != 1 && out.technology != 254)
    return Fail(error, "font scaling technology " + std::to_string(out.technology));
  // The loop needs no count: if the null segment is missing, the cursor runs out and the ok() test
  // ends it.
  for (;;) {
    const std::uint16_t id = r.u16();
    const std::uint32_t size = r.u32();
    if (!r.ok()) return Fail(error, "segment list not ended by the null segment");
    if (id == 0xFFFF) {
      if (size != 0) return Fail(error, "null segment with size " + std::to_string(size));
      break;
    }
    FontSegment s;
    s.id = {static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)};
    // Tested before bytes() so that the error can name the segment; the cursor alone would only
    // report running out.
    if (size > r.left()) return Fail(error, "segment " + s.id + " longer than the header");
    s.data = r.bytes(size);
    // ReadSfnt has already set the error, so it is passed on unchanged.
    if (s.id == "GT" && !ReadSfnt(s.data, out, error)) return false;
    if (s.id == "BR") {
      if (s.data.size() != 4) return Fail(error, "BR segment of " + std::to_string(s.data.size()) + " bytes");
      // Both values are big-endian: the bytes 02 58 01 2C give 600 and 300.
      out.x_resolution = static_cast<std::uint16_t>((s.data[0] << 8) | s.data[1]);
      out.y_resolution = static_cast<std::uint16_t>((s.data[2] << 8) | s.data[3]);
    }
    out.segments.push_back(std::move(s));
  }
  if (r.left()) return Fail(error, "bytes after the null segment");
  return true;
}

// Two layouts follow the format and class bytes: a bitmap with its placement and rows, or a
// TrueType glyph with a size field. Both must use up the input exactly.
bool ParseCharData(std::span<const std::uint8_t> bytes, CharData& out, std::string& error) {
  out = CharData{};
  Be r(bytes);
  out.format = r.u8();
  out.char_class = r.u8();
  if (!r.ok()) return Fail(error, "character data shorter than 2 bytes");
  if (out.format == 0) {
    if (out.char_class != 0) return Fail(error, "bitmap character of class " + std::to_string(out.char_class));
    // Read unsigned and reinterpreted as signed, so 0xFFFE becomes -2.
    out.left = static_cast<std::int16_t>(r.u16());
    out.top = static_cast<std::int16_t>(r.u16());
    out.width = r.u16();
    out.height = r.u16();
    // Rows are padded to whole bytes: 17 x 10 pixels take 3 * 10 = 30 bytes. Both missing and
    // surplus bytes are refused.
    const std::size_t need = static_cast<std::size_t>((out.width + 7) / 8) * out.height;
    if (!r.ok() || r.left() != need)
      return Fail(error, "bitmap character of " + std::to_string(out.width) + " x " + std::to_string(out.height) +
                             " with " + std::to_string(r.left()) + " bytes of rows");
    out.rows = r.bytes(need);
    return true;
  }
  if (out.format != 1) return Fail(error, "character format " + std::to_string(out.format));
  // The size counts its own two bytes. A class 0 glyph with a 4-byte program has size 2 + 2 + 4 =
  // 8 in 10 bytes of data. The earlier ok() test guarantees at least 2 bytes, so the subtraction
  // cannot wrap.
  const std::uint16_t size = r.u16();
  if (!r.ok() || size != bytes.size() - 2) return Fail(error, "TrueType character size field does not match");
  // Class 1 puts its own metrics before the glyph id; class 0 goes straight to the glyph id and
  // leaves lsb and advance at 0.
  if (out.char_class == 1) {
    out.lsb = static_cast<std::int16_t>(r.u16());
    out.advance = r.u16();
  } else if (out.char_class != 0) {
    return Fail(error, "TrueType character of class " + std::to_string(out.char_class));
  }
  out.glyph_id = r.u16();
  if (!r.ok()) return Fail(error, "TrueType character cut short");
  out.program = r.bytes(r.left());
  return true;
}

// Follows two names through the stream, the font being defined and the font receiving characters.
// The operators must carry the attributes read here, as get() is dereferenced directly, and must
// have been decoded with keep_data on, or headers and characters would arrive empty.
bool CollectFonts(const std::vector<Operation>& ops, std::map<std::string, DownloadedFont>& out, std::string& error) {
  out.clear();
  std::string defining, chars_of;
  std::vector<std::uint8_t> header;
  auto at = [](const Operation& op) { return "byte " + std::to_string(op.offset) + ": "; };
  for (const Operation& op : ops) {
    switch (op.op()) {
      case XLOperator::BeginFontHeader:
        defining = op.get(XLAttribute::FontName)->text();
        header.clear();
        break;
      case XLOperator::ReadFontHeader:
        // A header may be split over several blocks at any byte, so it is parsed only at
        // EndFontHeader, once joined.
        header.insert(header.end(), op.data.begin(), op.data.end());
        break;
      case XLOperator::EndFontHeader: {
        DownloadedFont f;
        std::string why;
        if (!ParseFontHeader(header, f.header, why)) return Fail(error, at(op) + "font \"" + defining + "\": " + why);
        // Defining a name again replaces the whole entry, including characters collected so far.
        out[defining] = std::move(f);
        break;
      }
      case XLOperator::BeginChar:
        chars_of = op.get(XLAttribute::FontName)->text();
        break;
      case XLOperator::ReadChar: {
        CharData c;
        std::string why;
        if (!ParseCharData(op.data, c, why)) return Fail(error, at(op) + "character of \"" + chars_of + "\": " + why);
        // The font must already be complete here: its entry is made at EndFontHeader, so a
        // character sent earlier is an error.
        auto it = out.find(chars_of);
        if (it == out.end()) return Fail(error, at(op) + "character of an unknown font \"" + chars_of + "\"");
        const auto code = static_cast<std::uint16_t>(op.get(XLAttribute::CharCode)->i());
        // Components share the code 0xFFFF, so in the map each would overwrite the one before; the
        // list keeps them all in stream order.
        if (code == 0xFFFF) it->second.components.push_back(std::move(c));
        else it->second.chars[code] = std::move(c);
        break;
      }
      default:
        break;
    }
  }
  return true;
}

// Setters change `state` and each Text operator takes a copy of it, so later setters leave earlier
// runs untouched. As in CollectFonts, the attributes each operator needs must be present.
std::vector<TextRun> TextRuns(const std::vector<Operation>& ops) {
  std::vector<TextRun> runs;
  TextRun state;
  for (const Operation& op : ops) {
    switch (op.op()) {
      case XLOperator::SetFont:
        state.font = op.get(XLAttribute::FontName)->text();
        state.char_size = op.get(XLAttribute::CharSize)->num();
        state.symbol_set = static_cast<std::uint16_t>(op.get(XLAttribute::SymbolSet)->i());
        break;
      case XLOperator::SetCursor:
        // num() accepts integer and real points alike; the cast drops any fraction.
        state.x = static_cast<std::int64_t>(op.get(XLAttribute::Point)->num(0));
        state.y = static_cast<std::int64_t>(op.get(XLAttribute::Point)->num(1));
        break;
      case XLOperator::SetCharAngle: state.angle = op.get(XLAttribute::CharAngle)->num(); break;
      case XLOperator::SetCharScale:
        state.scale_x = op.get(XLAttribute::CharScale)->num(0);
        state.scale_y = op.get(XLAttribute::CharScale)->num(1);
        break;
      case XLOperator::SetCharShear:
        state.shear_x = op.get(XLAttribute::CharShear)->num(0);
        state.shear_y = op.get(XLAttribute::CharShear)->num(1);
        break;
      case XLOperator::SetCharBoldValue: state.bold = op.get(XLAttribute::CharBoldValue)->num(); break;
      case XLOperator::Text: {
        TextRun r = state;
        r.offset = op.offset;
        for (std::int64_t c : op.get(XLAttribute::TextData)->ints) r.codes.push_back(static_cast<std::uint16_t>(c));
        // Spacing goes into the copy and never into `state`, so a Text without spacing does not
        // inherit that of the previous one.
        if (const Value* v = op.get(XLAttribute::XSpacingData)) r.x_spacing = v->ints;
        if (const Value* v = op.get(XLAttribute::YSpacingData)) r.y_spacing = v->ints;
        runs.push_back(std::move(r));
        break;
      }
      default:
        break;
    }
  }
  return runs;
}

}  // namespace vtest::xl
