// Colour space, brush, pen, raster patterns, raster modes, line attributes
// and clipping, each skipped when the state cache says it is in effect.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using A = XLAttribute;
using Op = XLOperator;

constexpr std::uint8_t Byte(auto v) { return static_cast<std::uint8_t>(v); }

// An empty span may carry a null pointer, which memcmp must not be given, so n == 0 counts as
// equal without a call.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Entries of the palette of pixels of an index depth.
std::size_t PaletteEntries(XLColorDepth index_depth) {
  switch (index_depth) {
    case XLColorDepth::Bits1: return 2;
    case XLColorDepth::Bits4: return 16;
    case XLColorDepth::Bits8: return 256;
  }
  // Another depth gives 0 entries, which makes XLSetColorSpacePalette refuse a non-empty palette.
  return 0;
}

// Call this after the operator is written and before anything else touches c.color_space: it needs
// the old value to see a change. On a change both sources become Invalid, so the next brush or pen
// setter sends its colour again even if it is the same one.
void NoteColorSpaceSent(XLStateCache& c, std::uint8_t cs) {
  if (cs != c.color_space) {
    c.brush.kind = XLSourceKind::Invalid;
    c.pen.kind = XLSourceKind::Invalid;
  }
  c.color_space = cs;
}

// ---- brush and pen share everything but the Null attribute and the operator.

struct SourceOps {
  // The attribute that carries the zero byte of a Null source; the other kinds of source use the
  // same attributes for brush and pen.
  XLAttribute null_attr;
  XLOperator op;
};
constexpr SourceOps kBrush{A::NullBrush, Op::SetBrushSource};
constexpr SourceOps kPen{A::NullPen, Op::SetPenSource};

int SetSourceNull(XLWriter& w, XLPaintSource& s, SourceOps ops) {
  if (s.kind == XLSourceKind::Null) return 0;
  if (XLPutUByte(w, 0) || XLPutAttribute(w, ops.null_attr) || XLPutOperator(w, ops.op)) return -1;
  s.kind = XLSourceKind::Null;
  return 0;
}

int SetSourceGray(XLWriter& w, XLPaintSource& s, SourceOps ops, std::uint8_t level) {
  // gray_level keeps its last value when another kind of source takes over, so it counts only
  // while kind is Gray.
  if (s.kind == XLSourceKind::Gray && s.gray_level == level) return 0;
  if (XLPutUByte(w, level) || XLPutAttribute(w, A::GrayLevel) || XLPutOperator(w, ops.op)) return -1;
  s.kind = XLSourceKind::Gray;
  s.gray_level = level;
  return 0;
}

int SetSourceRGB(XLWriter& w, XLPaintSource& s, SourceOps ops, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint8_t rgb[3] = {r, g, b};
  if (s.kind == XLSourceKind::RGB && SameBytes(s.rgb, rgb, 3)) return 0;
  if (XLPutUByteArray(w, rgb) || XLPutAttribute(w, A::RGBColor) || XLPutOperator(w, ops.op)) return -1;
  s.kind = XLSourceKind::RGB;
  std::memcpy(s.rgb, rgb, 3);
  return 0;
}

// Selects a pattern by its id without a cache test, since an id alone does not tell whether the
// pattern's content is still the same.
int SetSourcePattern(XLWriter& w, XLPaintSource& s, SourceOps ops, std::int16_t id, std::int16_t ox,
                     std::int16_t oy, std::uint16_t dw, std::uint16_t dh) {
  if (XLPutSInt16(w, id) || XLPutAttribute(w, A::PatternSelectID)) return -1;
  // The origin is left out only at (0, 0); with ox = 0 and oy = 5 the pair (0, 5) is sent.
  if ((ox != 0 || oy != 0) && (XLPutSInt16XY(w, ox, oy) || XLPutAttribute(w, A::PatternOrigin))) return -1;
  // A zero in either dimension leaves the size out: 100 by 0 sends none.
  if (dw != 0 && dh != 0 && (XLPutUInt16XY(w, dw, dh) || XLPutAttribute(w, A::NewDestinationSize))) return -1;
  if (XLPutOperator(w, ops.op)) return -1;
  // Invalid makes the next setter write. SetPattern, which does know the content, replaces this
  // with Pattern once this call returns.
  s.kind = XLSourceKind::Invalid;
  return 0;
}

bool SamePattern(const XLPaintSource& s, const XLRasterPattern& p) {
  const std::size_t pal = p.palette.size();
  const std::size_t raster = p.raster.size();
  // Lengths are checked for a negative value before the cast, which would turn it into a huge
  // size. They must also agree before any bytes are compared, and std::min bounds those reads to
  // the cached amount. The palette depth matters only when there is a palette.
  return s.kind == XLSourceKind::Pattern && s.pattern_color_space == Byte(p.color_space) &&
         s.pattern_palette_length >= 0 && pal == static_cast<std::size_t>(s.pattern_palette_length) &&
         (pal == 0 || (s.pattern_palette_depth == Byte(p.palette_depth) &&
                       SameBytes(s.pattern_palette, p.palette.data(), std::min(pal, kXLMaxPaletteBytes)))) &&
         s.pattern_data_length >= 0 && raster == static_cast<std::size_t>(s.pattern_data_length) &&
         SameBytes(s.pattern_data, p.raster.data(), std::min(raster, kXLMaxCachedPatternBytes));
}

int SetPattern(XLWriter& w, XLPaintSource& s, SourceOps ops, const XLRasterPattern& p) {
  if (SamePattern(s, p)) return 0;
  // The palette is padded to suit p.depth, the depth of the pattern's pixels. Without a palette,
  // the plain call also drops one left from earlier use.
  const int cs = p.palette.empty() ? XLSetColorSpace(w, p.color_space)
                                   : XLSetColorSpacePalette(w, p.color_space, p.palette_depth, p.palette, p.depth);
  if (cs != 0 ||
      XLBeginRastPattern(w, p.mapping, p.depth, p.source_width, p.source_height, p.dest_width, p.dest_height,
                         p.pattern_id, p.persistence) ||
      XLReadRastPatternData(w, 0, p.source_height, p.compress, p.pad_multiple, p.raster) ||
      XLPutOperator(w, Op::EndRastPattern) ||
      SetSourcePattern(w, s, ops, p.pattern_id, p.origin_x, p.origin_y, 0, 0)) {
    return -1;
  }
  // Recorded last because both the colour space call and SetSourcePattern may have set this source
  // to Invalid. If the colour space changed, the other source stays Invalid.
  s.kind = XLSourceKind::Pattern;
  s.pattern_color_space = Byte(p.color_space);
  s.pattern_palette_depth = Byte(p.palette_depth);
  // XLSetColorSpacePalette has already refused anything over 256 * 3 = 768 bytes, so the length
  // fits 16 bits.
  s.pattern_palette_length = static_cast<std::int16_t>(p.palette.size());
  if (!p.palette.empty()) std::memcpy(s.pattern_palette, p.palette.data(), p.palette.size());
  // A raster too long to keep records length 0, so it never matches again.
  if (p.raster.size() <= kXLMaxCachedPatternBytes) {
    s.pattern_data_length = static_cast<std::int16_t>(p.raster.size());
    if (!p.raster.empty()) std::memcpy(s.pattern_data, p.raster.data(), p.raster.size());
  } else {
    s.pattern_data_length = 0;
  }
  return 0;
}

// One ubyte attribute and its operator, skipped while `cached` holds it.
int SetByteState(XLWriter& w, std::uint8_t& cached, std::uint8_t value, XLAttribute attr, XLOperator op) {
  if (cached == value) return 0;
  if (XLPutUByte(w, value) || XLPutAttribute(w, attr) || XLPutOperator(w, op)) return -1;
  cached = value;
  return 0;
}

}  // namespace

int XLSetColorSpace(XLWriter& w, XLColorSpace color_space) {
  XLStateCache& c = w.cache;
  const std::uint8_t cs = Byte(color_space);
  // The same space with a palette in effect is not a match: it is sent again without palette
  // attributes to get rid of the palette.
  if (cs == c.color_space && c.palette_length == 0) return 0;
  if (XLPutUByte(w, cs) || XLPutAttribute(w, A::ColorSpace) || XLPutOperator(w, Op::SetColorSpace)) return -1;
  // Must see the old c.color_space, so the cache is not updated before this call.
  NoteColorSpaceSent(c, cs);
  c.palette_length = 0;
  return 0;
}

int XLSetColorSpacePalette(XLWriter& w, XLColorSpace color_space, XLColorDepth depth,
                           std::span<const std::uint8_t> palette, XLColorDepth index_depth) {
  XLStateCache& c = w.cache;
  // The size the palette is sent at, whatever the caller supplied: Bits4 gives 16 * 3 = 48 bytes
  // in RGB and 16 in another space.
  const std::size_t padded_size = PaletteEntries(index_depth) * (color_space == XLColorSpace::RGB ? 3 : 1);
  // Refused before anything is written, which also keeps the copy below within the padded size.
  if (palette.size() > padded_size) return -1;
  const std::uint8_t cs = Byte(color_space);
  // The cache holds the length before padding, so a palette that spells out its trailing zeros
  // differs from a shorter one and is sent again.
  if (cs == c.color_space && static_cast<std::size_t>(c.palette_length) == palette.size() &&
      c.palette_depth == Byte(depth) && c.palette_index_depth == Byte(index_depth) &&
      SameBytes(c.palette, palette.data(), palette.size())) {
    return 0;
  }
  // The zeros fill the entries the caller left out: two RGB colours for Bits4 are 6 bytes followed
  // by 42 zeros.
  std::uint8_t padded[kXLMaxPaletteBytes] = {};
  if (!palette.empty()) std::memcpy(padded, palette.data(), palette.size());
  if (XLPutUByte(w, cs) || XLPutAttribute(w, A::ColorSpace) || XLPutUByte(w, Byte(depth)) ||
      XLPutAttribute(w, A::PaletteDepth) || XLPutUByteArray(w, {padded, padded_size}) ||
      XLPutAttribute(w, A::PaletteData) || XLPutOperator(w, Op::SetColorSpace)) {
    return -1;
  }
  NoteColorSpaceSent(c, cs);
  c.palette_depth = Byte(depth);
  c.palette_index_depth = Byte(index_depth);
  c.palette_length = static_cast<std::int16_t>(palette.size());
  if (!palette.empty()) std::memcpy(c.palette, palette.data(), palette.size());
  return 0;
}

int XLSetBrushNull(XLWriter& w) { return SetSourceNull(w, w.cache.brush, kBrush); }
int XLSetBrushGray(XLWriter& w, std::uint8_t level) { return SetSourceGray(w, w.cache.brush, kBrush, level); }
int XLSetBrushRGB(XLWriter& w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return SetSourceRGB(w, w.cache.brush, kBrush, r, g, b);
}
// The id should be one already defined through XLBeginRastPattern and the calls that follow it.
// Zero for dw or dh means no new destination size.
int XLSetBrushPatternSource(XLWriter& w, std::int16_t id, std::int16_t ox, std::int16_t oy, std::uint16_t dw,
                            std::uint16_t dh) {
  return SetSourcePattern(w, w.cache.brush, kBrush, id, ox, oy, dw, dh);
}
int XLSetPenNull(XLWriter& w) { return SetSourceNull(w, w.cache.pen, kPen); }
int XLSetPenGray(XLWriter& w, std::uint8_t level) { return SetSourceGray(w, w.cache.pen, kPen, level); }
int XLSetPenRGB(XLWriter& w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return SetSourceRGB(w, w.cache.pen, kPen, r, g, b);
}
int XLSetPenPatternSource(XLWriter& w, std::int16_t id, std::int16_t ox, std::int16_t oy, std::uint16_t dw,
                          std::uint16_t dh) {
  return SetSourcePattern(w, w.cache.pen, kPen, id, ox, oy, dw, dh);
}

// Opens a pattern definition. The caller must follow it with the raster data and EndRastPattern,
// as SetPattern does; nothing is cached here, so each call writes.
int XLBeginRastPattern(XLWriter& w, XLColorMapping mapping, XLColorDepth depth, std::uint16_t source_width,
                       std::uint16_t source_height, std::uint16_t dest_width, std::uint16_t dest_height,
                       std::int16_t pattern_id, XLPatternPersistence persistence) {
  if (XLPutUByte(w, Byte(mapping)) || XLPutAttribute(w, A::ColorMapping) || XLPutUByte(w, Byte(depth)) ||
      XLPutAttribute(w, A::ColorDepth) || XLPutUInt16(w, source_width) || XLPutAttribute(w, A::SourceWidth) ||
      XLPutUInt16(w, source_height) || XLPutAttribute(w, A::SourceHeight) ||
      XLPutUInt16XY(w, dest_width, dest_height) || XLPutAttribute(w, A::DestinationSize) ||
      XLPutSInt16(w, pattern_id) || XLPutAttribute(w, A::PatternDefineID) || XLPutUByte(w, Byte(persistence)) ||
      XLPutAttribute(w, A::PatternPersistence) || XLPutOperator(w, Op::BeginRastPattern)) {
    return -1;
  }
  return 0;
}

// The data is passed on as given, so it must already be compressed in the way `compress` names and
// padded to pad_multiple.
int XLReadRastPatternData(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height,
                          XLCompressMode compress, std::uint8_t pad_multiple, std::span<const std::uint8_t> data) {
  // The byte count is passed on as 32 bits, so a longer raster is refused before the cast could
  // cut it.
  if (data.size() > 0xFFFFFFFFu) return XLFailUnencodable(w);
  // The raw bytes must come straight after the operator that announces their count.
  if (XLReadRastPattern(w, start_line, block_height, compress, pad_multiple, static_cast<std::uint32_t>(data.size())) ||
      XLPutRawBytes(w, data)) {
    return -1;
  }
  return 0;
}

int XLSetBrushPattern(XLWriter& w, const XLRasterPattern& p) { return SetPattern(w, w.cache.brush, kBrush, p); }
int XLSetPenPattern(XLWriter& w, const XLRasterPattern& p) { return SetPattern(w, w.cache.pen, kPen, p); }

int XLSetROP(XLWriter& w, std::uint8_t rop3) {
  if (w.cache.rop == rop3) return 0;
  if (XLPutUByte(w, rop3) || XLPutAttribute(w, A::ROP3) || XLPutOperator(w, Op::SetROP)) return -1;
  w.cache.rop = rop3;
  return 0;
}

int XLSetPaintTxMode(XLWriter& w, XLTxMode mode) {
  // Paint and source modes share the TxMode attribute and differ in operator, so each needs its
  // own cached field.
  return SetByteState(w, w.cache.paint_tx_mode, Byte(mode), A::TxMode, Op::SetPaintTxMode);
}
int XLSetSourceTxMode(XLWriter& w, XLTxMode mode) {
  return SetByteState(w, w.cache.source_tx_mode, Byte(mode), A::TxMode, Op::SetSourceTxMode);
}
int XLSetFillMode(XLWriter& w, XLFillMode mode) {
  return SetByteState(w, w.cache.fill_mode, Byte(mode), A::FillMode, Op::SetFillMode);
}
int XLSetLineCap(XLWriter& w, XLLineCap cap) {
  return SetByteState(w, w.cache.line_cap, Byte(cap), A::LineCapStyle, Op::SetLineCap);
}
int XLSetLineJoin(XLWriter& w, XLLineJoin join) {
  return SetByteState(w, w.cache.line_join, Byte(join), A::LineJoinStyle, Op::SetLineJoin);
}
int XLSetClipMode(XLWriter& w, XLFillMode mode) {
  return SetByteState(w, w.cache.clip_mode, Byte(mode), A::ClipMode, Op::SetClipMode);
}

int XLSetMiterLimit(XLWriter& w, float limit) {
  // NaN is handled first because clamp would let it through and converting it to an integer is
  // undefined. Otherwise 2.5 rounds to 3, -4 becomes 0 and 1e6 becomes 65535.
  const float whole = std::isnan(limit) ? 0.0f : std::clamp(std::round(limit), 0.0f, 65535.0f);
  // The cache test sees the rounded value, so 3.6 followed by 4.4 writes 4 only once.
  return XLSetMiterLimitInteger(w, static_cast<std::uint16_t>(whole));
}

int XLSetMiterLimitInteger(XLWriter& w, std::uint16_t limit) {
  XLStateCache& c = w.cache;
  if (c.miter_integer == limit) return 0;
  if (XLPutUInt16(w, limit) || XLPutAttribute(w, A::MiterLength) || XLPutOperator(w, Op::SetMiterLimit)) return -1;
  c.miter_integer = limit;
  return 0;
}

int XLSetLineSolid(XLWriter& w) {
  // A dash_count of 0 stands for a solid line; -1, left by a pattern too long to cache, still
  // leads to a write.
  if (w.cache.dash_count == 0) return 0;
  if (XLPutUByte(w, 0) || XLPutAttribute(w, A::SolidLine) || XLPutOperator(w, Op::SetLineDash)) return -1;
  w.cache.dash_count = 0;
  return 0;
}

int XLSetLineDash(XLWriter& w, std::span<const std::uint16_t> entries, std::uint16_t offset) {
  XLStateCache& c = w.cache;
  const std::size_t count = entries.size();
  // A negative count matches nothing. The offset is cast the same way as when stored, so 40000
  // compares as -25536 on both sides.
  if (c.dash_count >= 0 && count == static_cast<std::size_t>(c.dash_count) &&
      c.dash_offset == static_cast<std::int16_t>(offset) &&
      std::equal(entries.begin(), entries.begin() + std::min(count, kXLMaxCachedDashEntries), c.dash)) {
    return 0;
  }
  if (XLPutUInt16Array(w, entries) || XLPutAttribute(w, A::LineDashStyle)) return -1;
  // A zero offset is not sent but is still recorded below, so a later call with another offset is
  // seen as a change.
  if (offset != 0 && (XLPutUInt16(w, offset) || XLPutAttribute(w, A::DashOffset))) return -1;
  if (XLPutOperator(w, Op::SetLineDash)) return -1;
  c.dash_offset = static_cast<std::int16_t>(offset);
  if (count <= kXLMaxCachedDashEntries) {
    c.dash_count = static_cast<std::int32_t>(count);
    std::copy(entries.begin(), entries.end(), c.dash);
  } else {
    // The entries are not kept, so the next dash call writes even if it repeats this pattern.
    c.dash_count = -1;
  }
  return 0;
}

int XLSetPenWidth(XLWriter& w, std::uint16_t width) {
  if (w.cache.pen_width == width) return 0;
  if (XLPutUInt16(w, width) || XLPutAttribute(w, A::PenWidth) || XLPutOperator(w, Op::SetPenWidth)) return -1;
  w.cache.pen_width = width;
  return 0;
}

// Clips to the current path, which the cache does not hold, so there is no test for a repeat.
int XLSetClipReplace(XLWriter& w, XLClipRegion region) {
  if (XLPutUByte(w, Byte(region)) || XLPutAttribute(w, A::ClipRegion) || XLPutOperator(w, Op::SetClipReplace)) {
    return -1;
  }
  // Path makes a following rectangle or page clip write its operator.
  w.cache.clip_state = XLClipState::Path;
  w.cache.clip_region = Byte(region);
  return 0;
}

int XLSetClipRectangle(XLWriter& w, XLClipRegion region, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2) {
  XLStateCache& c = w.cache;
  // Keeps the caller's coordinates for the cache, since the corners below may be rewritten.
  const std::int32_t rect[4] = {x1, y1, x2, y2};
  if (c.clip_state == XLClipState::Rectangle && c.clip_region == Byte(region) && std::equal(rect, rect + 4, c.clip_rect)) {
    return 0;
  }
  POINTL corners[2] = {{x1, y1}, {x2, y2}};
  XLPointScale scale;
  // Changes the corners in place when a coordinate does not fit 16 bits. For (0, 0) to (40000,
  // 1000) the centre is (20000, 500) and the divisor 1, giving (-20000, -500) to (20000, 500), so
  // the casts below lose nothing.
  ComputeXLPointScale(2, corners, scale);
  // The scale is pushed before the box that relies on it and popped after the operator, so it
  // covers this clip only.
  if (PushXLPointScale(w, scale) || XLPutUByte(w, Byte(region)) || XLPutAttribute(w, A::ClipRegion) ||
      XLPutBox(w, static_cast<std::int16_t>(corners[0].x), static_cast<std::int16_t>(corners[0].y),
               static_cast<std::int16_t>(corners[1].x), static_cast<std::int16_t>(corners[1].y)) ||
      XLPutAttribute(w, A::BoundingBox) || XLPutOperator(w, Op::SetClipRectangle) || PopXLPointScale(w, scale)) {
    return -1;
  }
  c.clip_state = XLClipState::Rectangle;
  c.clip_region = Byte(region);
  std::copy(rect, rect + 4, c.clip_rect);
  return 0;
}

int XLSetClipToPage(XLWriter& w) {
  if (w.cache.clip_state == XLClipState::Page) return 0;
  if (XLPutOperator(w, Op::SetClipToPage)) return -1;
  w.cache.clip_state = XLClipState::Page;
  return 0;
}

}  // namespace vorlgfx
