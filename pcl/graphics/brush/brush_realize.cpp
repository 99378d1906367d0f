// Realising brushes: the pattern and palette of a GDI brush in a record the
// engine keeps.
#include <algorithm>
#include <cstring>

#include "brush/brush.h"
#include "brush/brush_patterns.h"
#include "pdev/pdev.h"

namespace vorlgfx {
namespace {

// Bits a row of the pattern is kept with: 24 for the formats that become
// 24-bit; 0 for a format no pattern has.
std::int64_t KeptBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return 24;
    default: return 0;
  }
}

const std::uint8_t* Row(const SURFOBJ& s, LONG y) {
  return static_cast<const std::uint8_t*>(s.pvScan0) + static_cast<std::ptrdiff_t>(y) * s.lDelta;
}

// A 16- or 32-bit row through the colour translation; a 24-bit row as it is.
void CopyTrueColorRow(const SURFOBJ& s, LONG y, XLATEOBJ* xlate, std::uint8_t* out) {
  const std::uint8_t* in = Row(s, y);
  for (LONG x = 0; x < s.sizlBitmap.cx; ++x) {
    std::uint8_t* px = out + 3 * x;
    if (s.iBitmapFormat == BMF_24BPP) {
      std::memcpy(px, in + 3 * x, 3);
      continue;
    }
    ULONG raw = 0;
    if (s.iBitmapFormat == BMF_16BPP) raw = in[2 * x] | (in[2 * x + 1] << 8);
    else std::memcpy(&raw, in + 4 * x, 4);
    const ULONG c = XLATEOBJ_iXlate(xlate, raw);
    px[0] = static_cast<std::uint8_t>(c);
    px[1] = static_cast<std::uint8_t>(c >> 8);
    px[2] = static_cast<std::uint8_t>(c >> 16);
  }
}

}  // namespace

BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  if (!brush || !target || !pattern || !xlate || !PdevOfSurface(target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool is_pattern = hatch >= kHatchStyles;
  const std::int64_t bits = KeptBits(pattern->iBitmapFormat);
  const LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
  if (is_pattern && (bits == 0 || width <= 0 || height <= 0 || !pattern->pvScan0)) return FALSE;
  const std::size_t row_bytes = is_pattern ? PatternRowBytes(width, bits) : 0;
  const std::size_t pattern_bytes = row_bytes * static_cast<std::size_t>(is_pattern ? height : 0);
  const std::uint32_t entries = (xlate->flXlate & XO_TABLE) && xlate->pulXlate ? xlate->cEntries : 0;
  const std::size_t size = sizeof(RealizedBrush) + pattern_bytes + 4 * std::size_t{entries};
  if (size > 0xFFFFFFFFu) return FALSE;
  auto* base = static_cast<std::uint8_t*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(size)));
  if (!base) return FALSE;
  auto* r = reinterpret_cast<RealizedBrush*>(base);
  *r = RealizedBrush{};
  r->hatch = hatch;
  r->palette_entries = entries;
  r->palette_position = static_cast<std::uint32_t>(sizeof(RealizedBrush) + pattern_bytes);
  if (entries) std::memcpy(base + r->palette_position, xlate->pulXlate, 4 * std::size_t{entries});
  if (is_pattern) {
    r->width = width;
    r->height = height;
    r->flags = pattern->fjBitmap | BMF_TOPDOWN;
    r->format = bits == 24 ? BMF_24BPP : pattern->iBitmapFormat;
    std::uint8_t* rows = base + sizeof(RealizedBrush);
    std::memset(rows, 0, pattern_bytes);
    // The pattern's own rows may be narrower than the kept ones (a 4-byte
    // stride is not promised): copy what each row has, zeros beyond.
    const std::size_t source_row = std::min<std::size_t>(row_bytes, static_cast<std::size_t>(std::abs(pattern->lDelta)));
    for (LONG y = 0; y < height; ++y) {
      std::uint8_t* out = rows + static_cast<std::size_t>(y) * row_bytes;
      if (bits == 24) CopyTrueColorRow(*pattern, y, xlate, out);
      else std::memcpy(out, Row(*pattern, y), source_row);
    }
  }
  brush->pvRbrush = base;
  return TRUE;
}

}  // namespace vorlgfx
