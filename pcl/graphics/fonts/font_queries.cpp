// The DDI font queries over the device-font tables: metrics, kerning pairs
// and glyph sets, glyph data, maximum extents and advance widths.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fonts/device_fonts.h"
#include "fonts/glyph_sets.h"

namespace vorlgfx {
namespace {

constexpr ULONG kDeviceMetricsBytes = sizeof(FD_DEVICEMETRICS);
static_assert(kDeviceMetricsBytes == 124);

// Font indexes count from 1, so 0 is rejected along with those past the end.
DeviceFontBlock* BlockAt(DeviceFontTable* table, ULONG index) {
  if (!table || index < 1 || index > table->blocks.size()) return nullptr;
  return table->blocks[index - 1].get();
}

// Rounds a 28.4 value to whole pixels, halves upward: 23 becomes 16, 24 becomes 32 and -24 becomes
// -16.
FIX RoundFix(std::int64_t v) { return static_cast<FIX>((v + 8) & ~std::int64_t{15}); }

// Length of a vector, rounded up.
std::int64_t Length(std::int64_t x, std::int64_t y) {
  return static_cast<std::int64_t>(CeilSqrt(static_cast<std::uint64_t>(x * x + y * y)));
}

// XFORMOBJ_bApplyXform writes its 28.4 results through a POINTL pointer, so both point types must
// have the same layout size.
static_assert(sizeof(POINTFIX) == sizeof(POINTL));

// The font's transform, as the engine applies it.
FontPointMap MapOf(XFORMOBJ* xo) {
  // The map keeps the pointer it is given and is usable only as long as that transform object.
  return [xo](ULONG mode, POINTL in, POINTL& out) { return XFORMOBJ_bApplyXform(xo, mode, 1, &in, &out) != FALSE; };
}

bool ToFix(const FontPointMap& xo, POINTL in, POINTFIX& out) {
  POINTL p{};
  if (!xo(XF_LTOFX, in, p)) return false;
  out = POINTFIX{p.x, p.y};
  return true;
}

bool ToLong(const FontPointMap& xo, POINTL in, POINTL& out) { return xo(XF_LTOL, in, out); }

// The 28.4 length of the transformed (4096, 0): the font's scale.
bool Scale(const FontPointMap& xo, std::int64_t& scale, POINTFIX& base) {
  // The probe of 4096 units keeps fractions of the scale that a single unit would lose; Advance
  // removes the factor again with its shift by 12.
  if (!ToFix(xo, POINTL{4096, 0}, base)) return false;
  scale = Length(base.x, base.y);
  return true;
}

// The notional width of a glyph: its width-table entry, else the average.
int NotionalWidth(DeviceFontBlock& b, HGLYPH hg) {
  // A negative answer means that the table does not cover the glyph. A width of 0 is a real width
  // and is kept.
  if (b.has_width_table) {
    const int w = GetGlyphWidth(b.width_table, static_cast<std::uint16_t>(hg & 0xFFFF));
    if (w >= 0) return w;
  }
  return b.ifi()->fwdAveCharWidth;
}

// With a scale of 3277 for 4096 units, a width of 500 gives 3277 * 500 >> 12 = 400, which is 25
// pixels in 28.4.
FIX Advance(std::int64_t scale, int width) { return RoundFix((scale * width) >> 12); }

// The 28.4 length of the transformed (0, y), negated for a negative y.
FIX VerticalFix(const FontPointMap& xo, LONG y) {
  POINTFIX p{};
  if (!ToFix(xo, POINTL{0, y}, p)) return 0;
  const FIX len = RoundFix(Length(p.x, p.y));
  return y < 0 ? -len : len;
}

}  // namespace

LONG DeviceFontMaxExtents(const IFIMETRICS& f, std::int32_t vertical_dpi, const FontPointMap& xo,
                          FD_DEVICEMETRICS& m) {
  m = FD_DEVICEMETRICS{};
  POINTFIX base{}, side{};
  // Device y grows downward, so the ascender direction comes from a negative y. Both vectors are
  // needed for the fields below, hence the early failure.
  if (!ToFix(xo, POINTL{f.fwdUnitsPerEm, 0}, base) || !ToFix(xo, POINTL{0, -f.fwdUnitsPerEm}, side)) return -1;
  const double lb = std::hypot(static_cast<double>(base.x), static_cast<double>(base.y));
  const double ls = std::hypot(static_cast<double>(side.x), static_cast<double>(side.y));
  // A transform that collapses the em to a point leaves the unit vector at zero instead of
  // dividing by zero.
  if (lb > 0) m.pteBase = POINTE{static_cast<FLOATL>(base.x / lb), static_cast<FLOATL>(base.y / lb)};
  if (ls > 0) m.pteSide = POINTE{static_cast<FLOATL>(side.x / ls), static_cast<FLOATL>(side.y / ls)};
  POINTL widest{};
  if (!ToLong(xo, POINTL{f.fwdMaxCharInc, 0}, widest)) return -1;
  m.cxMax = static_cast<ULONG>(Length(widest.x, widest.y));
  m.lD = (f.flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<LONG>(m.cxMax) : 0;
  const bool fixed = (f.jWinPitchAndFamily & 0x03) == FIXED_PITCH;
  const bool dbcs_fixed = (f.flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  m.fxMaxAscender = VerticalFix(xo, f.rclFontBox.top);
  // For a fixed-pitch font the descent is stretched until ascent and descent fill the em. With
  // 1000 units per em, top 800 and bottom -100, it grows from 100 to 200.
  LONG descent = std::abs(f.rclFontBox.bottom);
  if (fixed && !dbcs_fixed)
    descent += std::max<LONG>(0, f.fwdUnitsPerEm + f.rclFontBox.bottom - f.rclFontBox.top);
  m.fxMaxDescender = VerticalFix(xo, descent);
  // A vector the transform cannot give leaves its field as it was.
  auto vec = [&](LONG y, POINTL& out) { (void)ToLong(xo, POINTL{0, y}, out); };
  vec(-f.fwdUnderscorePosition, m.ptlUnderline1);
  vec(-f.fwdStrikeoutPosition, m.ptlStrikeOut);
  vec(f.fwdUnderscoreSize, m.ptlULThickness);
  vec(f.fwdUnderscoreSize, m.ptlSOThickness);
  // Leading from the em height in pixels and points.
  const std::int64_t em = Length(side.x, side.y);
  const int pixels = static_cast<int>(em / 16);
  const int dpi = vertical_dpi > 0 ? vertical_dpi : 600;
  const int points = MulDiv(pixels, 72, dpi);
  const int upem = f.fwdUnitsPerEm > 0 ? f.fwdUnitsPerEm : 1000;
  int external = 0;
  if (f.jWinPitchAndFamily & 0x10) external = 2;
  else if (f.jWinPitchAndFamily & 0x20) external = points <= 12 ? 2 : points < 14 ? 3 : 4;
  else external = points * 196 / upem;
  const int internal = std::max(0, (f.rclFontBox.top - f.rclFontBox.bottom - upem) * pixels / upem);
  // Both leadings are in sixteenths of a pixel. A Swiss font with a 100-pixel em at 600 dpi is 12
  // points, so external is 2 points or 16 pixels. A font box of 900 to -200 over 1000 units makes
  // internal 10 pixels. The external field becomes (16 - 10) * 16 = 96.
  m.lNonLinearExtLeading = std::max(0, (external * dpi / 72 - internal) * 16);
  // A fixed pitch's descender already reaches down to a whole em.
  m.lNonLinearIntLeading = fixed || dbcs_fixed ? 0 : internal * 16;
  return static_cast<LONG>(kDeviceMetricsBytes);
}

std::uint64_t CeilSqrt(std::uint64_t v) {
  // The double square root can be slightly off for large values, so the integer loops settle on
  // the smallest r with r * r >= v: 16 gives 4, and 17 gives 5.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r >= v) --r;
  while (r * r < v) ++r;
  return r;
}

// The engine's iFace is the same index, counted from 1, that QueryDeviceFont takes.
DeviceFontBlock* DeviceFontOf(DeviceFontTable* table, const FONTOBJ* pfo) {
  return pfo ? BlockAt(table, pfo->iFace) : nullptr;
}

IFIMETRICS* QueryDeviceFont(DeviceFontTable* table, ULONG index) {
  DeviceFontBlock* b = BlockAt(table, index);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return b->ifi();
}

PVOID QueryDeviceFontTree(DeviceFontTable* table, ULONG index, ULONG mode) {
  DeviceFontBlock* b = BlockAt(table, index);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A font without kerning pairs returns null without setting an error. Otherwise the pointer
  // leads into the block's own storage and lasts no longer than that.
  if (mode == QFT_KERNPAIRS) return b->kerning.empty() ? nullptr : b->kerning.data();
  if (mode == QFT_GLYPHSET)
    return b->ifi()->jWinCharSet == kShiftJisCharSet ? DoubleByteGlyphSet() : DefaultGlyphSet();
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG QueryDeviceFontData(DeviceFontTable* table, std::int32_t vertical_dpi, FONTOBJ* pfo, ULONG mode, HGLYPH hg,
                         GLYPHDATA* pgd, PVOID pv, ULONG cj) {
  if (!pfo) return 0;
  DeviceFontBlock* b = DeviceFontOf(table, pfo);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(FD_ERROR);
  }
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(pfo);
  if (!xform) return static_cast<LONG>(FD_ERROR);
  const FontPointMap xo = MapOf(xform);
  if (mode == QFD_MAXEXTENTS) {
    // A call without a buffer asks for the size needed.
    if (!pv) return static_cast<LONG>(kDeviceMetricsBytes);
    if (cj < kDeviceMetricsBytes) return static_cast<LONG>(FD_ERROR);
    // The metrics are built in a local and copied only on success, so a failed transform leaves
    // the caller's buffer unchanged.
    FD_DEVICEMETRICS m;
    const LONG r = DeviceFontMaxExtents(*b->ifi(), vertical_dpi, xo, m);
    if (r < 0) return static_cast<LONG>(FD_ERROR);
    std::memcpy(pv, &m, sizeof m);
    return r;
  }
  if (mode != QFD_GLYPHANDBITMAP) return static_cast<LONG>(FD_ERROR);
  std::int64_t scale = 0;
  POINTFIX base{};
  if (!Scale(xo, scale, base)) return static_cast<LONG>(FD_ERROR);
  if (pgd) {
    const int width = NotionalWidth(*b, hg);
    *pgd = GLYPHDATA{};
    pgd->hg = hg;
    // Device fonts report no side bearings: A is 0, and the advance also stands for the black
    // width.
    pgd->fxD = pgd->fxAB = Advance(scale, width);
    pgd->fxA = 0;
    pgd->fxInkTop = VerticalFix(xo, b->ifi()->rclFontBox.top);
    pgd->fxInkBottom = VerticalFix(xo, b->ifi()->rclFontBox.bottom);
    // The advance as a vector: each component of the transformed base is scaled separately, so
    // rotated text moves along its own baseline.
    pgd->ptqD.x.u.HighPart = RoundFix((static_cast<std::int64_t>(base.x) * width) >> 12);
    pgd->ptqD.y.u.HighPart = RoundFix((static_cast<std::int64_t>(base.y) * width) >> 12);
  }
  return 0;
}

BOOL QueryDeviceAdvanceWidths(DeviceFontTable* table, FONTOBJ* pfo, ULONG mode, HGLYPH* phg, PVOID widths,
                              ULONG count) {
  if (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS) return FALSE;
  // An empty request succeeds before the font or the pointers are looked at.
  if (count == 0) return TRUE;
  DeviceFontBlock* b = DeviceFontOf(table, pfo);
  if (!b || !phg || !widths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(pfo);
  std::int64_t scale = 0;
  POINTFIX base{};
  // The scale is the same for every glyph of the call, so the transform is applied once, ahead of
  // the loop.
  if (!xform || !Scale(MapOf(xform), scale, base)) return FALSE;
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i) out[i] = static_cast<USHORT>(Advance(scale, NotionalWidth(*b, phg[i])));
  return TRUE;
}

}  // namespace vorlgfx
