// Pattern pens and brushes: one-bit patterns (hatches and the watermark
// screen among them) and colour patterns.
#include <algorithm>
#include <cstring>
#include <vector>

#include "brush/brush.h"
#include "brush/brush_patterns.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// The six hatches, 16 rows each: 0 on a line (two pixels wide), 1 elsewhere.
constexpr std::uint16_t kHatchTable[kHatchStyles][16] = {
    // HS_HORIZONTAL: rows 7 and 8
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF},
    // HS_VERTICAL: columns 7 and 8
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // HS_FDIAGONAL: top left to bottom right
    {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF, 0xFFE7, 0xFFF3, 0xFFF9,
     0xFFFC, 0x7FFE},
    // HS_BDIAGONAL: bottom left to top right
    {0x7FFE, 0xFFFC, 0xFFF9, 0xFFF3, 0xFFE7, 0xFFCF, 0xFF9F, 0xFF3F, 0xFE7F, 0xFCFF, 0xF9FF, 0xF3FF, 0xE7FF, 0xCFFF,
     0x9FFF, 0x3FFF},
    // HS_CROSS: rows and columns 7 and 8
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0x0000, 0x0000, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // HS_DIAGCROSS: both diagonals
    {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF, 0xF3E7, 0xE7F3, 0xCFF9,
     0x9FFC, 0x3FFE},
};

// The watermark screen: eight rows of eight pixels, 0 bits the dots.
constexpr std::uint8_t kWatermarkScreen[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
// Pattern OR destination: black pattern pixels leave the page as it is.
constexpr std::uint8_t kRopOrPattern = 0xFA;
// Pattern AND destination: here white pattern pixels leave the page as it is.
constexpr std::uint8_t kRopAndPattern = 0xA0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Pattern pixel sizes are counted in 1200ths of an inch, so a size is this base divided by a
// resolution in dots per inch.
constexpr std::int32_t kScaleBase = 1200;
// 48 / 1200 is a 25th of an inch, or 24 device dots at 600 dots per inch, whatever the pattern
// settings say.
constexpr std::int32_t kFixedPatternPixel = 48;
constexpr std::int32_t kDefaultResolution = 600;

// The setting is read as signed because a print quality may be a negative quality code instead of
// a resolution. Those and 0 fall back to the default, so the result is always positive and can be
// divided by.
std::int32_t Resolution(PrinterPdev& pdev) {
  const std::int32_t r = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  return r > 0 ? r : kDefaultResolution;
}

// The size a pattern covers on the page, in device dots. Multiplying in 64 bits before the one
// division avoids overflow and early rounding: 8 pixels of size 4 at 600 dots per inch give 8 *
// 600 * 4 / 1200 = 16. The lower clamp keeps a tiny pattern from vanishing.
std::uint16_t DestinationSize(PrinterPdev& pdev, std::int32_t pixels, PatternPixelKind kind) {
  const std::int64_t d = std::int64_t{pixels} * Resolution(pdev) * PatternPixelSize(pdev, kind) / kScaleBase;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(d, 1, 0xFFFF));
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, not a negative origin.
std::int16_t Origin(LONG v) { return static_cast<std::int16_t>(std::clamp<LONG>(v, INT16_MIN, INT16_MAX)); }

// The results are joined with | and not ||, so both modes are written even if the first write
// fails; any nonzero result means failure.
int Opaque(XLWriter& w) { return XLSetPaintTxMode(w, XLTxMode::Opaque) | XLSetSourceTxMode(w, XLTxMode::Opaque); }
int Transparent(XLWriter& w) {
  return XLSetPaintTxMode(w, XLTxMode::Transparent) | XLSetSourceTxMode(w, XLTxMode::Transparent);
}

// Each of the pen and the brush that `type` names, pen first.
template <class F>
int ForEachTarget(int type, F f) {
  // `type` is used as a bit set, which is why kSourceBoth is 3. It must be positive: a negated
  // target has other bits set, and SelectFillSource removes the sign before coming here. A failure
  // on the pen leaves the brush untouched.
  for (int target : {kSourcePen, kSourceBrush})
    if ((type & target) && f(target) != 0) return -1;
  return 0;
}

// Also turns the 1 or 0 of SetSolidColor into the 0 or -1 used in this file, so the result can be
// returned straight from a ForEachTarget callback.
int Solid(PrinterPdev& pdev, int target, std::uint32_t color) {
  return Opaque(pdev.job.writer) == 0 && SetSolidColor(pdev, color, target, false) ? 0 : -1;
}

std::uint16_t NextPatternId(PrinterPdev& pdev) {
  std::int16_t& id = pdev.job.pattern_id;
  // The counter lives in the job and runs on from pattern to pattern; after 32767 it starts again
  // at 1 instead of overflowing the signed field.
  id = static_cast<std::int16_t>(id >= INT16_MAX ? 1 : id + 1);
  return static_cast<std::uint16_t>(id);
}

int SendPattern(PrinterPdev& pdev, int target, XLRasterPattern& p) {
  // Each send takes a new id, so a pattern set for both pen and brush goes out twice under two
  // ids.
  p.pattern_id = static_cast<std::int16_t>(NextPatternId(pdev));
  XLWriter& w = pdev.job.writer;
  return target == kSourcePen ? XLSetPenPattern(w, p) : XLSetBrushPattern(w, p);
}

// Device colours (blue in the low byte) as pixels of blue, green, red.
std::vector<std::uint8_t> Pixels(std::span<const std::uint32_t> colors) {
  // This is the byte order ConvertBrushColor expects on input; it writes its result back over the
  // same bytes.
  std::vector<std::uint8_t> out;
  out.reserve(3 * colors.size());
  for (std::uint32_t c : colors) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
  }
  return out;
}

// -1 when the pattern's pixels differ; else the value of them all.
int UniformBit(std::span<const std::uint8_t> rows, std::int32_t width, std::int32_t height) {
  const std::size_t row_bytes = PatternRowBytes(width, 1);
  const std::size_t used = static_cast<std::size_t>((width + 7) / 8);
  // Covers the pixels of the last used byte: a width of 10 gives 0xFF << 6, cut to 0xC0, and a
  // width of 8 gives the full 0xFF. Padding must not count, since SendHatchPattern fills it with
  // ones whatever the pattern holds.
  const std::uint8_t last_mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  const int first = rows[0] >> 7;
  // The first pixel sets the expected value, and whole bytes are compared with it instead of
  // single bits. Reading rows[0] needs a pattern that is not empty, which SendMonoPattern checks
  // first.
  const std::uint8_t all = first ? 0xFF : 0x00;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * row_bytes;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint8_t mask = i + 1 == used ? last_mask : 0xFF;
      if ((row[i] & mask) != (all & mask)) return -1;
    }
  }
  return first;
}

}  // namespace

std::int32_t PatternPixelSize(PrinterPdev& pdev, PatternPixelKind kind) {
  if (kind == PatternPixelKind::Fixed) return kFixedPatternPixel;
  // One pattern pixel becomes one device dot: at 600 the size is 2, and DestinationSize turns 16
  // pixels into 16 * 600 * 2 / 1200 = 16. Hatches are not halved in this case.
  if (GetPdevSetting32(pdev, DDMID::PatternAtDeviceResolution) == 1) return kScaleBase / Resolution(pdev);
  // A pattern resolution of 0 is taken as the device's: no division by 0.
  std::int32_t pattern = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PatternResolution));
  if (pattern <= 0) pattern = Resolution(pdev);
  const std::int32_t size = kScaleBase / pattern;
  // Hatch pixels are drawn at half size: a pattern resolution of 300 gives 4 for a pattern and 2
  // for a hatch.
  return kind == PatternPixelKind::Hatch ? size / 2 : size;
}

std::array<std::uint16_t, 16> HatchPattern(std::uint32_t style) {
  std::array<std::uint16_t, 16> rows{};
  // An unknown style leaves the rows all 0, which in this table's terms is line everywhere.
  if (style < kHatchStyles) std::copy(std::begin(kHatchTable[style]), std::end(kHatchTable[style]), rows.begin());
  return rows;
}

// Sends a one-bit pattern to each target, or something simpler when the pattern shows a single
// colour. 0 bits take `zero_color` and 1 bits `one_color`; on a transparent background the 1 bits
// are the background and `one_color` is not used. Returns 0, or -1 on a failed write, a failed
// colour conversion or bad dimensions.
int SendMonoPattern(PrinterPdev& pdev, int type, int kind, std::uint32_t zero_color, std::uint32_t one_color,
                    const POINTL* origin, std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rows,
                    PatternPixelKind scale) {
  XLWriter& w = pdev.job.writer;
  // `rows` must hold full rows including their padding; UniformBit and the raster below read that
  // much without checking again.
  if (width <= 0 || height <= 0 || rows.size() < PatternRowBytes(width, 1) * static_cast<std::size_t>(height))
    return -1;
  const bool transparent = kind == kTransparentBackground;
  return ForEachTarget(type, [&](int target) {
    if (!transparent && zero_color == one_color) return Solid(pdev, target, zero_color);
    const int uniform = UniformBit(rows, width, height);
    if (uniform == 0) return Solid(pdev, target, zero_color);
    if (uniform == 1) {
      // All background: opaque it is a plain colour, but transparent it must draw nothing, hence
      // the null pen or brush.
      if (!transparent) return Solid(pdev, target, one_color);
      if (Opaque(w) != 0) return -1;
      return target == kSourcePen ? XLSetPenNull(w) : XLSetBrushNull(w);
    }
    // The background of a transparent pattern is white, which the printer
    // leaves out; a foreground that comes out white is kept just off white.
    std::vector<std::uint8_t> palette = Pixels(std::array{zero_color, transparent ? kWhite : one_color});
    // With a transparent background only the foreground is converted. The white entry stays out of
    // colour matching, which might shift it, and out of the page's colour detection.
    const int color_class = ConvertBrushColor(pdev, std::span(palette).first(transparent ? 3 : 6), false);
    if (color_class == kBrushColorFailed) return -1;
    const bool gray = color_class == kBrushColorGray;
    if (gray) {
      // Gray results are one byte a colour at the front, so two bytes make the whole palette. In
      // the transparent case the second byte is still a leftover of the foreground's three, and is
      // overwritten with white.
      palette.resize(2);
      if (transparent) palette[1] = 0xFF;
      // Without this a white foreground would be left out together with the background.
      if (transparent && palette[0] == 0xFF) palette[0] = 0xFE;
    } else if (transparent && palette[0] == 0xFF && palette[1] == 0xFF && palette[2] == 0xFF) {
      palette[0] = palette[1] = palette[2] = 0xFE;
    }
    if ((transparent ? Transparent(w) : Opaque(w)) != 0) return -1;
    XLRasterPattern p;
    p.color_space = gray ? XLColorSpace::Gray : XLColorSpace::RGB;
    p.palette_depth = XLColorDepth::Bits8;
    p.palette = palette;
    p.mapping = XLColorMapping::Indexed;
    p.depth = XLColorDepth::Bits1;
    p.source_width = static_cast<std::uint16_t>(width);
    p.source_height = static_cast<std::uint16_t>(height);
    p.dest_width = DestinationSize(pdev, width, scale);
    p.dest_height = DestinationSize(pdev, height, scale);
    // The rows go out with their padding bytes, unlike the packed pixels of SendColorPattern,
    // which set pad_multiple to 1.
    p.raster = rows.first(PatternRowBytes(width, 1) * static_cast<std::size_t>(height));
    p.origin_x = origin ? Origin(origin->x) : 0;
    p.origin_y = origin ? Origin(origin->y) : 0;
    return SendPattern(pdev, target, p);
  });
}

int SendHatchPattern(PrinterPdev& pdev, int type, int kind, std::uint32_t zero_color, std::uint32_t one_color,
                     const POINTL* origin, std::uint32_t style) {
  // A style outside the table sends nothing and still counts as success, so the pen or brush stays
  // as it was.
  if (style >= kHatchStyles) return 0;
  std::uint8_t rows[16 * 4];
  const std::array<std::uint16_t, 16> hatch = HatchPattern(style);
  for (std::size_t r = 0; r < 16; ++r) {
    // The high byte goes first, so bit 15 is the leftmost pixel: 0xFE7F becomes 0xFE, 0x7F, with
    // zeros in columns 7 and 8. The last two bytes of each row are padding beyond the 16 pixels.
    rows[4 * r] = static_cast<std::uint8_t>(hatch[r] >> 8);
    rows[4 * r + 1] = static_cast<std::uint8_t>(hatch[r]);
    rows[4 * r + 2] = rows[4 * r + 3] = 0xFF;
  }
  return SendMonoPattern(pdev, type, kind, zero_color, one_color, origin, 16, 16, rows, PatternPixelKind::Hatch);
}

// Sends a realised brush of 24-bit pixels, or of 4-bit or 8-bit indices with a palette. The pixels
// or palette are built anew for each target because ConvertBrushColor overwrites them.
// Single-colour patterns are sent as solid colours instead.
int SendColorPattern(PrinterPdev& pdev, int type, const POINTL* origin, const RealizedBrush& brush) {
  const std::int32_t width = brush.width, height = brush.height;
  const bool direct = brush.format == BMF_24BPP;
  const std::int64_t bits = direct ? 24 : brush.format == BMF_4BPP ? 4 : 8;
  const std::size_t row_bytes = PatternRowBytes(width, bits);
  const std::span<const std::uint8_t> rows(brush.rows(), row_bytes * static_cast<std::size_t>(height));
  return ForEachTarget(type, [&](int target) {
    if (Opaque(pdev.job.writer) != 0) return -1;
    XLRasterPattern p;
    std::vector<std::uint8_t> data, palette;
    int color_class;
    if (direct) {
      for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * row_bytes;
        // Copies just the pixels and drops the row padding, so that the comparison and the colour
        // conversion below see nothing but colours.
        data.insert(data.end(), row, row + 3 * width);
      }
      // Every pixel equal to the one before it: a solid colour.
      if (std::equal(data.begin() + 3, data.end(), data.begin())) return Solid(pdev, target, data[0] | (data[1] << 8) | (data[2] << 16));
      color_class = ConvertBrushColor(pdev, data, false);
      // Gray leaves one byte a pixel at the front of `data`; the remaining two thirds are stale
      // and must be cut off.
      if (color_class == kBrushColorGray) data.resize(static_cast<std::size_t>(width) * height);
      p.mapping = XLColorMapping::Direct;
      p.depth = XLColorDepth::Bits8;
      p.pad_multiple = 1;
      p.raster = data;
    } else {
      // Caps the palette at what an index can reach, 16 entries for 4 bits and 256 for 8.
      const std::uint32_t entries = std::min<std::uint32_t>(brush.palette_entries, 1u << bits);
      const std::span<const std::uint32_t> colors(brush.palette(), entries);
      // Looks at the palette alone: if its colours are all the same, the indices cannot matter.
      // The test for entries keeps colors[0] from being read in an empty palette.
      if (entries > 0 && std::all_of(colors.begin(), colors.end(), [&](std::uint32_t c) { return c == colors[0]; }))
        return Solid(pdev, target, colors[0]);
      palette = Pixels(colors);
      color_class = ConvertBrushColor(pdev, palette, false);
      if (color_class == kBrushColorGray) palette.resize(entries);
      p.palette_depth = XLColorDepth::Bits8;
      p.palette = palette;
      p.mapping = XLColorMapping::Indexed;
      p.depth = bits == 4 ? XLColorDepth::Bits4 : XLColorDepth::Bits8;
      p.raster = rows;
    }
    // Both branches leave their conversion result to this one check, which comes before anything
    // of the pattern is sent.
    if (color_class == kBrushColorFailed) return -1;
    p.color_space = color_class == kBrushColorGray ? XLColorSpace::Gray : XLColorSpace::RGB;
    p.source_width = static_cast<std::uint16_t>(width);
    p.source_height = static_cast<std::uint16_t>(height);
    p.dest_width = DestinationSize(pdev, width, PatternPixelKind::Pattern);
    p.dest_height = DestinationSize(pdev, height, PatternPixelKind::Pattern);
    p.origin_x = origin ? Origin(origin->x) : 0;
    p.origin_y = origin ? Origin(origin->y) : 0;
    return SendPattern(pdev, target, p);
  });
}

// Draws the screen so that the pixels between the dots leave the page alone. The OR form has dots
// of `color` on black, the AND form black dots on white, where `color` is not used. The ROP is
// written first and stays set afterwards.
int SendWatermarkScreen(PrinterPdev& pdev, int type, std::uint32_t color, bool or_form) {
  if (XLSetROP(pdev.job.writer, or_form ? kRopOrPattern : kRopAndPattern) != 0) return -1;
  std::uint8_t rows[8 * 4] = {};
  // 0xBB has its 0 bits in columns 1 and 5, 0xEE in columns 3 and 7, so 16 of the 64 pixels are
  // dots. The other three bytes of each row are padding.
  for (std::size_t r = 0; r < 8; ++r) rows[4 * r] = kWatermarkScreen[r];
  const std::uint32_t dots = or_form ? color : kBlack;
  const std::uint32_t rest = or_form ? kBlack : kWhite;
  return SendMonoPattern(pdev, type, kOpaquePattern, dots, rest, nullptr, 8, 8, rows, PatternPixelKind::Pattern);
}

}  // namespace vorlgfx
