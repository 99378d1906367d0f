// Font programs: Type 1 charstrings, Type 42 tables and glyph data, Type 3
// bitmap glyphs.
#include "pshost/render/ps_font_programs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pshost/render/ps_document.h"
#include "vplat/bytes.h"

namespace vplat::pshost {
namespace {

// ---------------------------------------------------------------- Type 1

// Charstring commands (Adobe Type 1 Font Format, chapter 6).
enum class T1 : std::uint8_t {
  kClosePath = 9,
  kHsbw = 13,
  kEndChar = 14,
  kRLineTo = 5,
  kRMoveTo = 21,
  kRRCurveTo = 8,
};

// The charstring encryption's key and constants, and the bytes that begin
// each charstring (lenIV 4).
constexpr std::uint16_t kCharstringKey = 4330;
constexpr std::uint16_t kC1 = 52845, kC2 = 22719;
constexpr int kLenIV = 4;

struct CharstringWriter {
  std::vector<std::uint8_t> out;
  long x = 0, y = 0;  // the current point, whole font units
  bool open = false;

  void number(long v) {
    if (v >= -107 && v <= 107) {
      out.push_back(static_cast<std::uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
      out.push_back(static_cast<std::uint8_t>(((v - 108) >> 8) + 247));
      out.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
    } else if (v >= -1131 && v <= -108) {
      out.push_back(static_cast<std::uint8_t>(((-v - 108) >> 8) + 251));
      out.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
    } else {
      const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
      out.insert(out.end(), {255, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                             static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
    }
  }
  void op(T1 c) { out.push_back(static_cast<std::uint8_t>(c)); }
  // The move to a point, relative to the current one.
  void to(double px, double py) {
    const long nx = std::lround(px), ny = std::lround(py);
    number(nx - x);
    number(ny - y);
    x = nx;
    y = ny;
  }

  static int move(const FT_Vector* p, void* self) {
    auto* w = static_cast<CharstringWriter*>(self);
    if (w->open) w->op(T1::kClosePath);
    w->to(p->x, p->y);
    w->op(T1::kRMoveTo);
    w->open = true;
    return 0;
  }
  static int line(const FT_Vector* p, void* self) {
    auto* w = static_cast<CharstringWriter*>(self);
    w->to(p->x, p->y);
    w->op(T1::kRLineTo);
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* self) {
    auto* w = static_cast<CharstringWriter*>(self);
    w->to(c1->x, c1->y);
    w->to(c2->x, c2->y);
    w->to(p->x, p->y);
    w->op(T1::kRRCurveTo);
    return 0;
  }
  static int conic(const FT_Vector* c, const FT_Vector* p, void* self) {
    // The quadratic piece as the cubic that draws it, from the current point.
    auto* w = static_cast<CharstringWriter*>(self);
    const double x0 = static_cast<double>(w->x), y0 = static_cast<double>(w->y);
    const FT_Vector c1{static_cast<FT_Pos>(std::lround(x0 + 2.0 / 3 * (c->x - x0))),
                       static_cast<FT_Pos>(std::lround(y0 + 2.0 / 3 * (c->y - y0)))};
    const FT_Vector c2{static_cast<FT_Pos>(std::lround(p->x + 2.0 / 3 * (c->x - p->x))),
                       static_cast<FT_Pos>(std::lround(p->y + 2.0 / 3 * (c->y - p->y)))};
    return cubic(&c1, &c2, p, self);
  }
};

std::vector<std::uint8_t> encrypt_charstring(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out;
  out.reserve(plain.size() + kLenIV);
  std::uint16_t r = kCharstringKey;
  auto put = [&](std::uint8_t p) {
    const auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
    r = static_cast<std::uint16_t>((c + r) * kC1 + kC2);
    out.push_back(c);
  };
  for (int i = 0; i < kLenIV; ++i) put(0);
  for (std::uint8_t p : plain) put(p);
  return out;
}

// ---------------------------------------------------------------- TrueType

constexpr std::uint32_t tag_of(std::string_view t) {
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
constexpr int kMaxCompositeDepth = 8;

std::uint32_t table_checksum(std::span<const std::uint8_t> t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

// ---------------------------------------------------------------- bitmaps

// The fixed-point factor of an FT_Matrix, and of 26.6 pixels.
constexpr double kFixed = 65536.0;
constexpr double kSubpixels = 64.0;
// The largest string PostScript takes: a bitmap goes in bands of rows that
// each fit one.
constexpr std::size_t kMaxBandBytes = 65535;

}  // namespace

std::string hex_string(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<";
  out.reserve(bytes.size() * 2 + bytes.size() / 32 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i && i % 64 == 0) out += '\n';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out + ">";
}

std::vector<std::uint8_t> type1_charstring(const FT_Outline& outline, long advance) {
  CharstringWriter w;
  w.number(0);
  w.number(advance);
  w.op(T1::kHsbw);
  FT_Outline_Funcs funcs{&CharstringWriter::move, &CharstringWriter::line, &CharstringWriter::conic,
                         &CharstringWriter::cubic, 0, 0};
  FT_Outline copy = outline;
  if (FT_Outline_Decompose(&copy, &funcs, &w)) return {};
  if (w.open) w.op(T1::kClosePath);
  w.op(T1::kEndChar);
  return encrypt_charstring(w.out);
}

bool TrueTypeFile::open(std::span<const std::uint8_t> file, unsigned index) {
  file_ = file;
  tables_.clear();
  glyph_count_ = 0;
  vbytes::ByteReader r(file);
  std::uint32_t version = 0, start = 0;
  if (!r.u32be(version)) return false;
  if (version == kCollectionTag) {
    std::uint32_t count = 0;
    if (!r.skip(4) || !r.u32be(count) || index >= count || !r.skip(4 * static_cast<std::size_t>(index)) ||
        !r.u32be(start) || !r.seek(start) || !r.u32be(version))
      return false;
  }
  std::uint16_t count = 0;
  if (!r.u16be(count) || !r.skip(6)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    Table t;
    if (!r.u32be(t.tag) || !r.skip(4) || !r.u32be(t.offset) || !r.u32be(t.length)) return false;
    if (!vbytes::in_bounds(file.size(), t.offset, t.length)) return false;
    tables_.push_back(t);
  }
  const Table* head = table("head");
  const Table* maxp = table("maxp");
  const Table* loca = table("loca");
  if (!head || !maxp || !loca || !table("glyf") || !table("hhea") || !table("hmtx")) return false;
  std::uint16_t glyphs = 0;
  vbytes::ByteReader h(file.subspan(head->offset, head->length));
  vbytes::ByteReader m(file.subspan(maxp->offset, maxp->length));
  std::uint16_t raw_format = 0;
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
    from = 2u * f;
    to = 2u * t;
  }
  if (to < from || !vbytes::in_bounds(glyf->length, from, to - from)) return std::nullopt;
  return file_.subspan(glyf->offset + from, to - from);
}

bool TrueTypeFile::components(unsigned id, int depth, std::vector<unsigned>& out) const {
  if (std::find(out.begin(), out.end(), id) != out.end()) return true;
  const auto data = glyph(id);
  if (!data || depth > kMaxCompositeDepth) return false;
  out.push_back(id);
  vbytes::ByteReader r(*data);
  std::uint16_t contours = 0;
  if (data->empty()) return true;
  if (!r.u16be(contours)) return false;
  // A simple glyph counts its contours; a composite one has -1.
  if (static_cast<std::int16_t>(contours) >= 0) return true;
  if (!r.skip(8)) return false;
  for (std::uint16_t flags = kMoreComponents; flags & kMoreComponents;) {
    std::uint16_t part = 0;
    if (!r.u16be(flags) || !r.u16be(part)) return false;
    const std::size_t args = (flags & kArgsAreWords) ? 4 : 2;
    const std::size_t scale = (flags & kHaveScale) ? 2 : (flags & kHaveXYScale) ? 4 : (flags & kHaveTwoByTwo) ? 8 : 0;
    if (!r.skip(args + scale) || !components(part, depth + 1, out)) return false;
  }
  return true;
}

bool TrueTypeFile::glyph_with_components(unsigned id, std::vector<unsigned>& out) const {
  out.clear();
  return components(id, 0, out);
}

bool bitmap_glyph_proc(FT_Library library, FT_Face face, unsigned glyph, const GlyphTransform& to_device,
                       long embolden, std::string& proc) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  FT_Outline& outline = face->glyph->outline;
  if (embolden && FT_Outline_EmboldenXY(&outline, embolden, 0)) return false;
  // Font units to 26.6 device pixels, y up as FreeType renders.
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * kSubpixels * kFixed)); };
  FT_Matrix m{fixed(to_device.a), fixed(to_device.c), fixed(-to_device.b), fixed(-to_device.d)};
  FT_Outline_Transform(&outline, &m);
  FT_BBox box{};
  FT_Outline_Get_CBox(&outline, &box);
  const long x0 = static_cast<long>(std::floor(box.xMin / kSubpixels));
  const long y0 = static_cast<long>(std::floor(box.yMin / kSubpixels));
  const long x1 = static_cast<long>(std::ceil(box.xMax / kSubpixels));
  const long y1 = static_cast<long>(std::ceil(box.yMax / kSubpixels));
  const long w = x1 - x0, h = y1 - y0;
  if (outline.n_points == 0 || w <= 0 || h <= 0) {
    proc = "0 0 0 0 0 0 setcachedevice\n";
    return true;
  }
  // FreeType's rasteriser takes coordinates of 16 bits.
  if (w > 0x7FFF || h > 0x7FFF) return false;
  FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
  const std::size_t pitch = (static_cast<std::size_t>(w) + 7) / 8;
  std::vector<std::uint8_t> bits(pitch * static_cast<std::size_t>(h), 0);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(h);
  bitmap.width = static_cast<unsigned>(w);
  bitmap.pitch = static_cast<int>(pitch);
  bitmap.buffer = bits.data();
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  if (FT_Outline_Get_Bitmap(library, &outline, &bitmap)) return false;
  // The box in device pixels, y down: its top row is at -y1.
  proc = "0 0 " + std::to_string(x0) + " " + std::to_string(-y1) + " " + std::to_string(x1) + " " +
         std::to_string(-y0) + " setcachedevice\n";
  const std::size_t band = std::max<std::size_t>(1, kMaxBandBytes / pitch);
  for (std::size_t row = 0; row < static_cast<std::size_t>(h); row += band) {
    const std::size_t rows = std::min(band, static_cast<std::size_t>(h) - row);
    proc += std::to_string(w) + " " + std::to_string(rows) + " true[1 0 0 1 " + std::to_string(-x0) + " " +
            std::to_string(y1 - static_cast<long>(row)) + "]" +
            hex_string(std::span(bits).subspan(row * pitch, rows * pitch)) + "imagemask\n";
  }
  return true;
}

}  // namespace vplat::pshost
