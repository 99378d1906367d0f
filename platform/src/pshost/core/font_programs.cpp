// Type 1 charstrings, and TrueType fonts read for Type 42 fonts.
#include "pshost/core/font_programs.h"

#include <algorithm>
#include <cmath>

#include "vplat/bytes.h"

namespace vplat::pshost {
namespace {

// ---------------------------------------------------------------- Type 1

// Charstring commands.
enum class T1 : std::uint8_t {
  kRLineTo = 5,
  kRRCurveTo = 8,
  kClosePath = 9,
  kHsbw = 13,
  kEndChar = 14,
  kRMoveTo = 21,
};

// The charstring encryption's key and constants, and the bytes that begin
// each charstring (lenIV 4).
constexpr std::uint16_t kCharstringKey = 4330;
constexpr std::uint16_t kC1 = 52845, kC2 = 22719;
constexpr int kLenIV = 4;

// ---------------------------------------------------------------- TrueType

constexpr std::uint32_t tag_of(std::string_view t) {
  // Packs four characters with the first in the highest byte, as a big-endian read of the file
  // gives them: "ttcf" becomes 0x74746366. The text must have at least four characters.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

constexpr std::uint32_t kCollectionTag = tag_of("ttcf");
// The tables a Type 42 font keeps besides its glyphs: the metrics, and the
// programs the glyphs' instructions call.
constexpr std::string_view kType42Tables[] = {"cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"};
// The largest string PostScript takes, kept even.
constexpr std::size_t kMaxSfntsString = 65534;
// Composite glyphs (glyf flags).
constexpr std::uint16_t kArgsAreWords = 0x0001, kHaveScale = 0x0008, kMoreComponents = 0x0020,
                        kHaveXYScale = 0x0040, kHaveTwoByTwo = 0x0080;
// The outermost glyph has depth 0, so depth 8 is still accepted and 9 fails.
constexpr int kMaxCompositeDepth = 8;

std::uint32_t table_checksum(std::span<const std::uint8_t> t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t word = 0;
    // Bytes past the end count as zero, which matches the padding sfnts() writes: a tail of 01 02
    // 03 adds 0x01020300. The sum wraps at 32 bits.
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

std::string hex_string(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<";
  out.reserve(bytes.size() * 2 + bytes.size() / 32 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Breaks the line after every 64 bytes, or 128 digits; PostScript ignores white space inside a
    // hex string.
    if (i && i % 64 == 0) out += '\n';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out + ">";
}

// A charstring must begin with hsbw, so the constructor writes it: side bearing 0, then the
// advance width. Outline calls may follow.
Type1Charstring::Type1Charstring(long advance) {
  number(0);
  number(advance);
  plain_.push_back(static_cast<std::uint8_t>(T1::kHsbw));
}

// Picks the shortest form for the value. 107 becomes the byte 246; 1000 becomes 250, 124, because
// 892 is 3 * 256 + 124; -108 becomes 251, 0. Other values take 255 and four big-endian bytes.
void Type1Charstring::number(long v) {
  if (v >= -107 && v <= 107) {
    plain_.push_back(static_cast<std::uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    plain_.push_back(static_cast<std::uint8_t>(((v - 108) >> 8) + 247));
    plain_.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
  } else if (v >= -1131 && v <= -108) {
    plain_.push_back(static_cast<std::uint8_t>(((-v - 108) >> 8) + 251));
    plain_.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
  } else {
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    plain_.insert(plain_.end(), {255, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                                 static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
  }
}

void Type1Charstring::to(double px, double py) {
  // Rounds the absolute point and then takes the difference, so rounding errors do not add up.
  // Points at 0.4, 0.8 and 1.2 give steps 0, 1 and 0, where rounding each step of 0.4 would never
  // move.
  const long nx = std::lround(px), ny = std::lround(py);
  number(nx - x_);
  number(ny - y_);
  x_ = nx;
  y_ = ny;
}

void Type1Charstring::move_to(double x, double y) {
  // Closes the contour before the next one starts. In Type 1 closepath leaves the current point
  // alone, so x_ and y_ still hold for the relative move.
  if (open_) plain_.push_back(static_cast<std::uint8_t>(T1::kClosePath));
  to(x, y);
  plain_.push_back(static_cast<std::uint8_t>(T1::kRMoveTo));
  open_ = true;
}

void Type1Charstring::line_to(double x, double y) {
  to(x, y);
  plain_.push_back(static_cast<std::uint8_t>(T1::kRLineTo));
}

void Type1Charstring::curve_to(double x1, double y1, double x2, double y2, double x, double y) {
  // Each call moves x_ and y_, so every control point is written relative to the one before it, as
  // rrcurveto expects.
  to(x1, y1);
  to(x2, y2);
  to(x, y);
  plain_.push_back(static_cast<std::uint8_t>(T1::kRRCurveTo));
}

// Finishes the outline and returns it encrypted. It must be the last call, since it appends
// endchar to plain_ itself.
std::vector<std::uint8_t> Type1Charstring::end() {
  if (open_) plain_.push_back(static_cast<std::uint8_t>(T1::kClosePath));
  open_ = false;
  plain_.push_back(static_cast<std::uint8_t>(T1::kEndChar));
  std::vector<std::uint8_t> out;
  out.reserve(plain_.size() + kLenIV);
  std::uint16_t r = kCharstringKey;
  auto put = [&](std::uint8_t p) {
    const auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
    // The next key depends on the encrypted byte, not the plain one, so order matters. The first
    // key is 0x10EA, so the first zero byte comes out as 0x10. The sum is made in 32 unsigned
    // bits, where the product fits, then cut to 16.
    r = static_cast<std::uint16_t>((std::uint32_t{c} + r) * kC1 + kC2);
    out.push_back(c);
  };
  // The leading bytes go through the same cipher, because a reader decrypts them before dropping
  // them.
  for (int i = 0; i < kLenIV; ++i) put(0);
  for (std::uint8_t p : plain_) put(p);
  return out;
}

bool TrueTypeFile::open(std::span<const std::uint8_t> file, unsigned index) {
  // Keeps a view, not a copy: the file's bytes must outlive this object's use.
  file_ = file;
  tables_.clear();
  // Stays 0 until every check has passed, so after a failed open glyph() refuses every id before
  // it looks for a table.
  glyph_count_ = 0;
  vbytes::ByteReader r(file);
  std::uint32_t version = 0, start = 0;
  if (!r.u32be(version)) return false;
  if (version == kCollectionTag) {
    std::uint32_t count = 0;
    // A collection lists one offset per font, counted from the start of the file; the reader jumps
    // there and reads that font's own version.
    if (!r.skip(4) || !r.u32be(count) || index >= count || !r.skip(4 * static_cast<std::size_t>(index)) ||
        !r.u32be(start) || !r.seek(start) || !r.u32be(version))
      return false;
  }
  std::uint16_t count = 0;
  if (!r.u16be(count) || !r.skip(6)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    Table t;
    if (!r.u32be(t.tag) || !r.skip(4) || !r.u32be(t.offset) || !r.u32be(t.length)) return false;
    // The later subspan calls on a table rely on this check.
    if (!vbytes::in_bounds(file.size(), t.offset, t.length)) return false;
    tables_.push_back(t);
  }
  const Table* head = table("head");
  const Table* maxp = table("maxp");
  const Table* loca = table("loca");
  // glyph() uses the loca and glyf tables without a null test because their presence is required
  // here.
  if (!head || !maxp || !loca || !table("glyf") || !table("hhea") || !table("hmtx")) return false;
  std::uint16_t glyphs = 0;
  vbytes::ByteReader h(file.subspan(head->offset, head->length));
  vbytes::ByteReader m(file.subspan(maxp->offset, maxp->length));
  std::uint16_t raw_format = 0;
  // Offset 50 in head says whether loca entries are short (0) or long (1); offset 4 in maxp is the
  // glyph count.
  if (!h.seek(50) || !h.u16be(raw_format) || !m.seek(4) || !m.u16be(glyphs) || raw_format > 1) return false;
  long_offsets_ = raw_format == 1;
  // The loca table must place every glyph.
  if (loca->length < (static_cast<std::size_t>(glyphs) + 1) * (long_offsets_ ? 4 : 2)) return false;
  glyph_count_ = glyphs;
  return true;
}

const TrueTypeFile::Table* TrueTypeFile::table(std::string_view tag) const {
  const std::uint32_t t = tag_of(tag);
  for (const Table& e : tables_)
    if (e.tag == t) return &e;
  return nullptr;
}

std::vector<std::vector<std::uint8_t>> TrueTypeFile::sfnts() const {
  std::vector<const Table*> kept;
  for (std::string_view name : kType42Tables) {
    const std::uint32_t t = tag_of(name);
    for (const Table& e : tables_)
      if (e.tag == t) kept.push_back(&e);
  }
  // The offset table and the table records, then the tables, each padded
  // to four bytes.
  vbytes::ByteWriter head;
  const auto n = static_cast<std::uint16_t>(kept.size());
  std::uint16_t power = 1, log2 = 0;
  // Finds the largest power of two not above n for the header's search fields. Seven tables give
  // power 4 and log2 2, so the fields are 64, 2 and 48.
  while (power * 2 <= n) {
    power = static_cast<std::uint16_t>(power * 2);
    ++log2;
  }
  head.u32be(0x00010000).u16be(n).u16be(static_cast<std::uint16_t>(power * 16)).u16be(log2).u16be(
      static_cast<std::uint16_t>(n * 16 - power * 16));
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(n);
  for (const Table* t : kept) {
    const auto bytes = file_.subspan(t->offset, t->length);
    head.u32be(t->tag).u32be(table_checksum(bytes)).u32be(offset).u32be(t->length);
    // Rounds the length up to a multiple of four, so 5 takes 8 bytes. This must agree with the
    // resize below, or the recorded offsets would miss their tables.
    offset += (t->length + 3) & ~3u;
  }
  std::vector<std::vector<std::uint8_t>> out{head.take()};
  for (const Table* t : kept) {
    std::vector<std::uint8_t> bytes(file_.begin() + t->offset, file_.begin() + t->offset + t->length);
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    // A table longer than a string goes on in the next ones.
    for (std::size_t at = 0; at < bytes.size(); at += kMaxSfntsString)
      out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kMaxSfntsString)));
  }
  return out;
}

std::optional<std::span<const std::uint8_t>> TrueTypeFile::glyph(unsigned id) const {
  // Refuses ids past the last glyph; loca has one entry more than there are glyphs, so the last
  // one still has an end.
  if (id >= glyph_count_) return std::nullopt;
  const Table* loca = table("loca");
  const Table* glyf = table("glyf");
  vbytes::ByteReader r(file_.subspan(loca->offset, loca->length));
  std::uint32_t from = 0, to = 0;
  if (long_offsets_) {
    if (!r.seek(4 * static_cast<std::size_t>(id)) || !r.u32be(from) || !r.u32be(to)) return std::nullopt;
  } else {
    std::uint16_t f = 0, t = 0;
    if (!r.seek(2 * static_cast<std::size_t>(id)) || !r.u16be(f) || !r.u16be(t)) return std::nullopt;
    // Short entries store half the offset: 50 stands for byte 100.
    from = 2u * f;
    to = 2u * t;
  }
  // The order test comes first because the unsigned subtraction would wrap. Equal offsets give an
  // empty span, a glyph without an outline such as a space, not a failure.
  if (to < from || !vbytes::in_bounds(glyf->length, from, to - from)) return std::nullopt;
  return file_.subspan(glyf->offset + from, to - from);
}

bool TrueTypeFile::components(unsigned id, int depth, std::vector<unsigned>& out) const {
  // A glyph already listed is not walked again, which removes duplicates and ends a cycle of
  // composites.
  if (std::find(out.begin(), out.end(), id) != out.end()) return true;
  const auto data = glyph(id);
  if (!data || depth > kMaxCompositeDepth) return false;
  // Listed before its parts are read, so a part that refers back to this glyph stops at the test
  // above.
  out.push_back(id);
  vbytes::ByteReader r(*data);
  std::uint16_t contours = 0;
  if (data->empty()) return true;
  if (!r.u16be(contours)) return false;
  // A simple glyph counts its contours; a composite one has -1.
  if (static_cast<std::int16_t>(contours) >= 0) return true;
  // Skips the bounding box, four 16-bit values.
  if (!r.skip(8)) return false;
  // The starting value only lets the loop run once; after that the flags of the component just
  // read decide.
  for (std::uint16_t flags = kMoreComponents; flags & kMoreComponents;) {
    std::uint16_t part = 0;
    if (!r.u16be(flags) || !r.u16be(part)) return false;
    // The two arguments take two bytes each or one byte each, and the scale adds 0, 2, 4 or 8
    // bytes. Both must be skipped exactly, or the next component would be read from the wrong
    // place.
    const std::size_t args = (flags & kArgsAreWords) ? 4 : 2;
    const std::size_t scale = (flags & kHaveScale) ? 2 : (flags & kHaveXYScale) ? 4 : (flags & kHaveTwoByTwo) ? 8 : 0;
    if (!r.skip(args + scale) || !components(part, depth + 1, out)) return false;
  }
  return true;
}

// On success out starts with id itself, followed by its parts, depth first. On failure it may hold
// a partial list.
bool TrueTypeFile::glyph_with_components(unsigned id, std::vector<unsigned>& out) const {
  out.clear();
  return components(id, 0, out);
}

}  // namespace vplat::pshost
