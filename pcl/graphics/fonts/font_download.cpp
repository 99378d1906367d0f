// Font names, headers, character data and the download steps.
#include "fonts/font_download.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "vplat/windows.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Puts a font and the glyphs of a text run on the printer and gives each glyph the code it is
// printed with. The font name is built first, because it is both the cache key and the name sent
// to the printer. EnsureFontDownloaded then sends the header unless the cache already holds the
// font, and EnsureGlyphsDownloaded, which fails for a font not in the cache, sends the glyphs that
// have no code yet. Both work through one DownloadContext, which carries the writer and the cache.
// TrueType glyphs come from the font's tables, bitmap glyphs from GDI.
constexpr std::uint8_t kTechTrueType = 1;
constexpr std::uint8_t kTechBitmap = 254;
constexpr std::uint16_t kNullSegment = 0xFFFF;

// Big-endian emitters, in the order the bytes go out.
void U8(ByteVector& v, std::uint8_t b) { v.push_back(b); }
void U16(ByteVector& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void U32(ByteVector& v, std::uint32_t x) {
  U16(v, static_cast<std::uint16_t>(x >> 16));
  U16(v, static_cast<std::uint16_t>(x));
}
void Tag(ByteVector& v, const char (&t)[3]) {
  v.push_back(static_cast<std::uint8_t>(t[0]));
  v.push_back(static_cast<std::uint8_t>(t[1]));
}
void Append(ByteVector& v, std::span<const std::uint8_t> b) { v.insert(v.end(), b.begin(), b.end()); }

// The fixed 8 bytes of a font header.
void HeaderStart(ByteVector& v, std::uint16_t symbol_set, std::uint8_t technology, std::uint16_t characters) {
  U8(v, 0);  // format
  U8(v, 0);  // orientation
  U16(v, symbol_set);
  U8(v, technology);
  U8(v, 0);  // variety
  U16(v, characters);
}

void NullSegment(ByteVector& v) {
  U16(v, kNullSegment);
  U32(v, 0);
}

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The face in the ANSI code page, cut at a character boundary to `room`
// bytes; nothing when it cannot be converted.
std::optional<std::string> AnsiFace(std::u16string_view face, std::size_t room) {
  if (face.empty()) return std::string();
  std::string s(face.size() * 2 + 1, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, face.data(), static_cast<int>(face.size()), s.data(),
                                    static_cast<int>(s.size()), nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  s.resize(static_cast<std::size_t>(n));
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    // A lead byte is counted together with its second byte, so the cut does not split a character:
    // with room for 5 bytes, three two-byte characters are cut to 4 bytes.
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + step > room) break;
    i += step;
    end = i;
  }
  s.resize(end);
  return s;
}

// The suffix gets its room first and the face is cut to what is left, since the suffix is what
// tells two fonts of the same face apart. `text` is unchanged when the face does not convert.
bool SetName(TextAttributes& text, std::u16string_view face, const std::string& suffix) {
  const std::optional<std::string> ansi =
      AnsiFace(face, kDownloadNameBytes - std::min(suffix.size(), kDownloadNameBytes));
  if (!ansi) return false;
  const std::string name = *ansi + suffix;
  std::memset(text.font_name, 0, sizeof text.font_name);
  std::memcpy(text.font_name, name.data(), std::min(name.size(), kDownloadNameBytes));
  return true;
}

std::string Hex(std::uint64_t v, int digits) {
  char buf[24];
  if (digits) std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  else std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// Face "Sample", bold, with uniq 0x2A becomes "Sample:OL:B:2A". The size is not in the name, so
// one download serves every size of the font.
bool BuildTrueTypeFontName(std::u16string_view face, bool bold, bool italic, ULONG_PTR uniq, TextAttributes& text) {
  std::string suffix = ":OL";
  if (bold) suffix += ":B";
  if (italic) suffix += ":I";
  suffix += ":" + Hex(uniq, 0);
  if (!SetName(text, face, suffix)) return false;
  text.symbol_set = kTrueTypeSymbolSet;
  return true;
}

// Size, angle and horizontal scale are part of the name, because a bitmap fits only the values it
// was drawn for. Size and scale go in as their bit patterns, so any difference gives another name;
// a scale of 1.0 reads 3F800000.
bool BuildBitmapFontName(std::u16string_view face, bool bold, bool italic, ULONG_PTR uniq, TextAttributes& text) {
  std::string suffix = ":" + Hex(std::bit_cast<std::uint32_t>(text.char_size), 8) + ":" + Hex(text.angle, 4) + ":" +
                       Hex(std::bit_cast<std::uint32_t>(text.scale_x), 8) + ":BM";
  if (bold) suffix += ":B";
  if (italic) suffix += ":I";
  suffix += ":" + Hex(uniq, 0);
  if (!SetName(text, face, suffix)) return false;
  text.symbol_set = kBitmapSymbolSet;
  // Reset only now that the name holds the old values. Building the name again from the same
  // `text` would therefore give a different one for rotated or scaled text.
  text.angle = 0;
  text.scale_x = 1.0f;
  return true;
}

ByteVector BuildBitmapFontHeader(std::uint16_t characters, std::uint16_t x_res, std::uint16_t y_res) {
  ByteVector v;
  HeaderStart(v, kBitmapSymbolSet, kTechBitmap, characters);
  Tag(v, "BR");
  // The length counts only the two resolutions after it, not the tag or itself.
  U32(v, 4);
  U16(v, x_res);
  U16(v, y_res);
  NullSegment(v);
  return v;
}

// Builds a small TrueType file: a 12-byte start, one 16-byte record per table of the set, then the
// table data. The compact set leaves out "hhea" and "hmtx", because BuildTrueTypeGlyph then writes
// the metrics into each glyph.
ByteVector BuildTrueTypeSegment(const TrueTypeFont& font, bool compact) {
  static constexpr std::uint32_t kCompactSet[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("gdir"),
                                                  TrueTypeTag("head"), TrueTypeTag("maxp"), TrueTypeTag("prep")};
  static constexpr std::uint32_t kFullSet[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("gdir"),
                                               TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"),
                                               TrueTypeTag("maxp"), TrueTypeTag("prep")};
  const std::span<const std::uint32_t> set = compact ? std::span<const std::uint32_t>(kCompactSet)
                                                     : std::span<const std::uint32_t>(kFullSet);
  const auto n = static_cast<std::uint16_t>(set.size());
  // Records of the tables the font has (and "gdir"), then zero records for
  // the missing ones.
  std::vector<TrueTypeTable> present;
  std::size_t missing = 0;
  for (std::uint32_t tag : set) {
    if (tag == TrueTypeTag("gdir")) present.push_back({tag, {}});
    else if (const TrueTypeTable* t = font.Find(tag)) present.push_back(*t);
    else ++missing;
  }
  // k becomes the largest power with 2^k <= n. For the 6 compact tables k is 2, the search range
  // 64 and the last field 96 - 64 = 32; for the 8 full ones they are 3, 128 and 0.
  std::uint16_t k = 0;
  while ((2u << k) <= n) ++k;
  const auto search_range = static_cast<std::uint16_t>(16u << k);
  ByteVector dir;
  U32(dir, font.sfnt_version);
  U16(dir, n);
  U16(dir, search_range);
  U16(dir, k);
  U16(dir, static_cast<std::uint16_t>(16u * n - search_range));
  // Data starts after all n records, including the zero ones for missing tables: at 108 for 6
  // tables, at 140 for 8.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * n);
  ByteVector data;
  for (const TrueTypeTable& t : present) {
    U32(dir, t.tag);
    // "gdir" always comes this way: its tag stays in the directory, with checksum, offset and
    // length zero.
    if (t.data.empty()) {
      U32(dir, 0);
      U32(dir, 0);
      U32(dir, 0);
      continue;
    }
    U32(dir, TrueTypeChecksum(t.data));
    U32(dir, offset);
    // The length is the table's own, without padding, while the next offset counts the padding: a
    // 10-byte table at 108 is recorded as 10 and the next one starts at 120.
    U32(dir, static_cast<std::uint32_t>(t.data.size()));
    Append(data, t.data);
    while (data.size() % 4) data.push_back(0);
    offset = static_cast<std::uint32_t>(12 + 16 * n + data.size());
  }
  // Must come before the data is appended, or the offsets already written would be 16 bytes short
  // for each missing table.
  dir.resize(dir.size() + 16 * missing, 0);
  Append(dir, data);
  return dir;
}

ByteVector BuildTrueTypeFontHeader(std::span<const std::uint8_t> segment, std::uint16_t characters) {
  ByteVector v;
  HeaderStart(v, kTrueTypeSymbolSet, kTechTrueType, characters);
  Tag(v, "GT");
  U32(v, static_cast<std::uint32_t>(segment.size()));
  Append(v, segment);
  NullSegment(v);
  return v;
}

ByteVector BuildTrueTypeFontHeader(const TrueTypeFont& font, bool compact, std::uint16_t characters) {
  return BuildTrueTypeFontHeader(BuildTrueTypeSegment(font, compact), characters);
}

// `out` is touched only after the glyph, its metrics and its size have passed, so a failure leaves
// the caller's bytes as they were.
bool BuildTrueTypeGlyph(const TrueTypeFont& font, std::uint16_t glyph, bool compact, ByteVector& out) {
  std::span<const std::uint8_t> program;
  if (!FindGlyph(font, glyph, program)) return false;
  std::uint16_t advance = 0;
  std::int16_t lsb = 0;
  if (compact && !HorizontalMetrics(font, glyph, advance, lsb)) return false;
  // The length field leaves out the first two bytes. A 100-byte program makes a total of 110 in
  // compact form, with 108 written, or 106 and 104 in full form. It must fit 16 bits, so longer
  // programs are refused.
  const std::size_t total = 2 + 2 + (compact ? 4 : 0) + 2 + program.size();
  if (total - 2 > 0xFFFF) return false;
  out.clear();
  U8(out, 1);  // format
  U8(out, compact ? 1 : 0);
  U16(out, static_cast<std::uint16_t>(total - 2));
  if (compact) {
    U16(out, static_cast<std::uint16_t>(lsb));
    U16(out, advance);
  }
  U16(out, glyph);
  Append(out, program);
  return true;
}

ByteVector BuildBitmapGlyph(const GLYPHBITS& bits) {
  const LONG w = std::max<LONG>(0, bits.sizlBitmap.cx), h = std::max<LONG>(0, bits.sizlBitmap.cy);
  // Rows are padded to whole bytes, as in GLYPHBITS, so the bits can be copied in one piece: a
  // width of 10 takes 2 bytes a row.
  const std::size_t row = static_cast<std::size_t>((w + 7) / 8);
  ByteVector v;
  U8(v, 0);  // format
  U8(v, 0);  // class
  U16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(bits.ptlOrigin.x)));
  // GDI's y grows downwards, so the sign is turned: an origin of y = -12, 12 rows above the
  // baseline, is sent as 12.
  U16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(-bits.ptlOrigin.y)));
  U16(v, static_cast<std::uint16_t>(w));
  U16(v, static_cast<std::uint16_t>(h));
  Append(v, {bits.aj, row * static_cast<std::size_t>(h)});
  return v;
}

GlyphGrowth EmboldenGrowth(int p) {
  if (p < 650) return {};
  if (p < 1500) return {0, 1, 1, 0};
  if (p < 2100) return {1, 1, 1, 1};
  if (p < 2500) return {1, 2, 2, 1};
  if (p < 2900) return {2, 2, 2, 2};
  // Goes on from the steps above: d is 5 at 2900 and grows by one every 600. An odd d gives the
  // middle two fields the larger half, so 2900 yields {2, 3, 3, 2} and 3500 yields {3, 3, 3, 3}.
  const int d = (p - 2900) / 600 + 5;
  return {d / 2, d - d / 2, d - d / 2, d / 2};
}

// Thickens a glyph by drawing shifted copies of it over each other in a larger bitmap. The result
// lies inside `storage`, so it is valid only while that vector lives and is not changed.
const GLYPHBITS* EmboldenGlyph(const GLYPHBITS& bits, const GlyphGrowth& g, std::vector<std::uint64_t>& storage) {
  const LONG w = bits.sizlBitmap.cx, h = bits.sizlBitmap.cy;
  const LONG nw = w + g.left + g.right, nh = h + g.top + g.bottom;
  const std::size_t row = static_cast<std::size_t>((w + 7) / 8), nrow = static_cast<std::size_t>((nw + 7) / 8);
  // Eight-byte elements keep the GLYPHBITS aligned, and the zero fill matters because the stamps
  // only set bits.
  storage.assign((offsetof(GLYPHBITS, aj) + nrow * static_cast<std::size_t>(nh) + 7) / 8 + 1, 0);
  auto* out = reinterpret_cast<GLYPHBITS*>(storage.data());
  // The origin moves by the growth on the left and top, so the old pixels keep their place on the
  // page.
  out->ptlOrigin = {bits.ptlOrigin.x - g.left, bits.ptlOrigin.y - g.top};
  out->sizlBitmap = {nw, nh};
  auto stamp = [&](LONG dx, LONG dy) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        if (!(bits.aj[row * y + x / 8] & (0x80 >> (x % 8)))) continue;
        // dx runs from -left to right and dy from -top to bottom, so X stays within 0 to nw - 1
        // and Y within 0 to nh - 1.
        const LONG X = x + g.left + dx, Y = y + g.top + dy;
        out->aj[nrow * Y + X / 8] |= static_cast<BYTE>(0x80 >> (X % 8));
      }
  };
  stamp(0, 0);
  // Only shifts on the edge of the rectangle are drawn, besides the unshifted copy: a growth of 2
  // on all sides takes 16 stamps here instead of 25.
  for (LONG dy = -g.top; dy <= g.bottom; ++dy)
    for (LONG dx = -g.left; dx <= g.right; ++dx)
      if (dy == -g.top || dy == g.bottom || dx == -g.left || dx == g.right) stamp(dx, dy);
  return out;
}

// The header goes out in pieces of at most kFontHeaderChunk bytes between the begin and end
// operators, the last piece being what remains.
int DownloadFontHeader(XLWriter& w, std::string_view name, std::span<const std::uint8_t> header) {
  if (XLBeginFontHeader(w, Bytes(name))) return -1;
  for (std::size_t at = 0; at < header.size(); at += kFontHeaderChunk)
    if (XLReadFontHeader(w, header.subspan(at, std::min(kFontHeaderChunk, header.size() - at)))) return -1;
  return XLEndFontHeader(w);
}

// Makes sure the printer has the font with room for `glyphs` more characters. A font already in
// the cache keeps its table and nothing is written; otherwise the table is sized and the header
// sent. No glyphs go out here.
int EnsureFontDownloaded(DownloadContext& ctx, FontKind kind, const TextAttributes& text, std::size_t glyphs,
                         const TrueTypeFont* truetype) {
  const std::string_view name(text.font_name);
  if (NeedsFreshFont(ctx.cache, name, glyphs)) {
    if (RemoveDownloadedFont(ctx.cache, ctx.writer, name) != 0) return -1;
    // RemoveDownloadedFont leaves the text state alone, so it is reset here before the same name
    // is defined again.
    ResetTextState(ctx.writer.cache);
  }
  // Matches the limit in NeedsFreshFont: a run of 1023 fits an empty fixed table, while one of
  // 1024 makes a font with a fixed table be removed and sent again with a large one.
  bool large = glyphs >= kFixedCodeTable;
  std::size_t capacity = kFixedCodeTable;
  if (large) {
    if (kind == FontKind::TrueType) {
      if (!truetype) return -1;
      // One code per glyph of the font is enough for any run, because a repeated glyph keeps its
      // code.
      capacity = truetype->num_glyphs;
    } else {
      capacity = glyphs;
    }
  }
  // Code 0xFFFF belongs to composite components.
  capacity = std::min<std::size_t>(capacity, kComponentCharCode);
  bool present = false;
  AddDownloadedFont(ctx.cache, kind, large, static_cast<std::uint16_t>(capacity), name, present);
  if (present) return 0;
  const auto count = static_cast<std::uint16_t>(capacity);
  if (kind == FontKind::TrueType) {
    if (!truetype) return -1;
    // The font's tables and their checksums are the same every time the font
    // goes out (each page sends its fonts anew): made once for the device.
    const std::string key = std::string(name) + (ctx.compact ? ":compact" : ":full");
    auto segment = ctx.cache.truetype_segments.find(key);
    if (segment == ctx.cache.truetype_segments.end())
      segment = ctx.cache.truetype_segments.emplace(key, BuildTrueTypeSegment(*truetype, ctx.compact)).first;
    return DownloadFontHeader(ctx.writer, name, BuildTrueTypeFontHeader(segment->second, count));
  }
  return DownloadFontHeader(ctx.writer, name, BuildBitmapFontHeader(count, ctx.x_res, ctx.y_res));
}

namespace {

// Sends a glyph under its code, then the components it is made of. The components share
// kComponentCharCode, so only the glyph id inside their data tells them apart. They get no entry
// in the cache and go out again with the next composite that uses them.
int SendTrueTypeGlyph(DownloadContext& ctx, const TrueTypeFont& font, std::uint16_t glyph, std::uint16_t code) {
  ByteVector data;
  std::vector<std::uint16_t> parts;
  if (!BuildTrueTypeGlyph(font, glyph, ctx.compact, data) || !ComponentClosure(font, glyph, parts)) return -1;
  if (XLReadChar(ctx.writer, code, data)) return -1;
  for (std::uint16_t part : parts)
    if (!BuildTrueTypeGlyph(font, part, ctx.compact, data) || XLReadChar(ctx.writer, kComponentCharCode, data))
      return -1;
  return 0;
}

int SendBitmapGlyph(DownloadContext& ctx, FONTOBJ* pfo, const TextAttributes& text, GLYPHPOS& pos,
                    std::uint16_t code) {
  // Uses the bitmap that came with the glyph position and asks GDI for it only when there is none.
  const GLYPHBITS* bits = pos.pgdf ? pos.pgdf->pgb : nullptr;
  if (!bits) {
    HGLYPH hg = pos.hg;
    GLYPHDATA* gd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd) return -1;
    bits = gd->gdf.pgb;
  }
  if (!bits) return -1;
  std::vector<std::uint64_t> storage;
  if (ctx.embolden_bitmaps && pfo && (pfo->flFontType & FO_SIM_BOLD)) {
    // Gives the size in hundredths of a point for a char_size in pixels: 100 at 600 dpi is 1200, a
    // growth of {0, 1, 1, 0}. The 72 keeps a zero resolution from dividing by zero.
    const int res = ctx.x_res ? ctx.x_res : 72;
    bits = EmboldenGlyph(*bits, EmboldenGrowth(static_cast<int>(text.char_size * 7200.0f / res)), storage);
  }
  return XLReadChar(ctx.writer, code, BuildBitmapGlyph(*bits));
}

}  // namespace

// Fills `codes` for the run and sends the glyphs new to the font. EnsureFontDownloaded must have
// run for the same `text`, and `codes` must be at least as long as `glyphs`. On a fresh font the
// handles 5, 9, 5 get codes 0, 1, 0 and two characters are sent.
int EnsureGlyphsDownloaded(DownloadContext& ctx, FONTOBJ* pfo, FontKind kind, const TextAttributes& text,
                           const TrueTypeFont* truetype, std::span<GLYPHPOS> glyphs, std::span<std::uint16_t> codes) {
  const std::string_view name(text.font_name);
  DownloadedFontEntry* font = FindDownloadedFont(ctx.cache, name);
  if (!font || codes.size() < glyphs.size()) return -1;
  bool open = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    bool present = false;
    const int code = AssignCharCode(*font, static_cast<std::uint32_t>(glyphs[i].hg), present);
    if (code < 0) return -1;
    codes[i] = static_cast<std::uint16_t>(code);
    if (present) continue;
    // The character block is opened at the first new glyph, so a run whose glyphs are all on the
    // printer writes nothing and returns 0.
    if (!open) {
      if (XLBeginChar(ctx.writer, Bytes(name))) return -1;
      open = true;
    }
    int r;
    if (kind == FontKind::TrueType)
      r = truetype ? SendTrueTypeGlyph(ctx, *truetype, static_cast<std::uint16_t>(glyphs[i].hg), codes[i]) : -1;
    else
      r = SendBitmapGlyph(ctx, pfo, text, glyphs[i], codes[i]);
    if (r) return -1;
  }
  return open ? XLEndChar(ctx.writer) : 0;
}

}  // namespace vorlgfx
