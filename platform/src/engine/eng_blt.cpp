// The engine's bit-block transfers (EngBitBlt, EngCopyBits, EngStretchBlt).
#include "engine/eng_blt.h"

#include <algorithm>
#include <cstdlib>

#include "engine/eng_device.h"
#include "vplat/fault.h"
#include "vplat/gdi/dc.h"

namespace vplat::eng {
namespace {

// Computes each target pixel from source, brush pattern and old target value under a raster
// operation. The exported calls check their pointers and pack the arguments into a BltRequest for
// engine_blt, which clips the target to its surface and replaces a device-managed source by a
// bitmap copy. blt_onto_bitmap then runs the pixel loop, which therefore writes only to bitmaps.
// For a device-managed target it works on a copy of the area, and the driver's DrvCopyBits carries
// the result back.
ULONG format_mask(ULONG format) {
  const int bits = Surface::bits_of(format);
  return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
}

// Reads a device surface's rectangle into a new bitmap through the driver.
std::unique_ptr<Surface> read_back(Surface& device, const RECTL& r) {
  auto temp = make_bitmap({r.right - r.left, r.bottom - r.top}, device.so.iBitmapFormat, true);
  temp->palette = device.palette;
  auto copy = reinterpret_cast<PFN_DrvCopyBits>(driver_function(device.so.hdev, INDEX_DrvCopyBits));
  if (copy) {
    // Equal palettes on both sides make the translation trivial, so the colour indexes arrive
    // unchanged.
    Xlate same(device.palette, device.palette);
    RECTL dst{0, 0, r.right - r.left, r.bottom - r.top};
    POINTL from{r.left, r.top};
    if (!copy(&temp->so, &device.so, nullptr, &same.xo, &dst, &from)) return nullptr;
  }
  return temp;
}

// The transfer onto a bitmap, `target_rect` in the bitmap's coordinates;
// `offset` maps those back to the coordinates of clip and brush.
BOOL blt_onto_bitmap(Surface& dst, const BltRequest& r, Surface* src, const RECTL& target_rect, POINTL offset,
                     const RECTL& logical_target) {
  Surface* mask = Surface::of(r.mask);
  Clip* clip = Clip::of(r.clip);
  Xlate* xlate = Xlate::of(r.xlate);
  Brush* brush = Brush::of(r.brush);
  // The low byte applies where the mask is set or absent, the high byte where the mask is 0. The
  // default 0xCCCC copies the source in both cases.
  const BYTE fg = static_cast<BYTE>(r.rop4 & 0xFF), bg = static_cast<BYTE>((r.rop4 >> 8) & 0xFF);
  const bool need_src = rop3_uses_source(fg) || rop3_uses_source(bg);
  if (need_src && !src) return FALSE;
  const ULONG fmt = format_mask(dst.so.iBitmapFormat);
  const gdi::Region clip_region = clip ? clip->effective() : gdi::Region(dst.bounds());
  // The logical target may be mirrored (right < left or bottom < top) for a stretch.
  const bool flip_x = logical_target.right < logical_target.left;
  const bool flip_y = logical_target.bottom < logical_target.top;
  // This is the whole target, not the clipped part, so source positions stay right after clipping:
  // with a target starting at -5, the pixel at 0 has dx 5.
  const RECTL lt = gdi::normalized(logical_target);
  const LONG tw = lt.right - lt.left, th = lt.bottom - lt.top;
  RECTL sr{r.source_point.x, r.source_point.y, r.source_point.x + tw, r.source_point.y + th};
  if (r.source_rect) sr = *r.source_rect;
  const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  // An empty target has nothing to draw, and leaving here keeps tw and th from being zero divisors
  // below.
  if (tw <= 0 || th <= 0) return TRUE;
  for (LONG y = target_rect.top; y < target_rect.bottom; ++y) {
    const LONG ly = y + offset.y;
    for (LONG x = target_rect.left; x < target_rect.right; ++x) {
      const LONG lx = x + offset.x;
      // Clip and brush use the original surface's coordinates, so they are given lx and ly, while
      // dst.set takes x and y of the bitmap.
      if (clip && !clip_region.contains(lx, ly)) continue;
      // When mirrored, the leftmost pixel of a target 10 wide gets dx 9 and so reads the far end
      // of the source.
      const LONG dx = flip_x ? lt.right - 1 - lx : lx - lt.left;
      const LONG dy = flip_y ? lt.bottom - 1 - ly : ly - lt.top;
      BYTE rop = fg;
      // The mask is read at target scale, so it is not stretched with the source.
      if (mask && !mask->get(r.mask_point.x + dx, r.mask_point.y + dy)) rop = bg;
      ULONG s = 0;
      if (src && rop3_uses_source(rop)) {
        // Rounds down to one source pixel: dx 3 with sw 10 and tw 4 gives 30 / 4 = 7. The product
        // is taken in 64 bits so that large surfaces do not overflow it.
        const LONG sx = sr.left + static_cast<LONG>((static_cast<long long>(dx) * sw) / tw);
        const LONG sy = sr.top + static_cast<LONG>((static_cast<long long>(dy) * sh) / th);
        s = src->get(sx, sy);
        if (xlate) s = xlate->translate(s);
      }
      const ULONG p = (brush && rop3_uses_pattern(rop)) ? brush->pattern_index(lx, ly, r.brush_origin) : 0;
      // The operation inverts all 32 bits, so the result is cut to the format: inverting a 1-bit
      // pixel of 1 gives 0xFFFFFFFE, and the mask makes it 0.
      dst.set(x, y, apply_rop3(rop, p, s, dst.get(x, y)) & fmt);
    }
  }
  return TRUE;
}

}  // namespace

// Bit i of rop says whether a result bit is set for one combination of inputs, with pattern as 4,
// source as 2 and destination as 1 in i. For 0xCC the set bits are 2, 3, 6 and 7, the combinations
// with the source set, so the result is the source.
ULONG apply_rop3(BYTE rop, ULONG pattern, ULONG source, ULONG dest) {
  ULONG result = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    const ULONG p = (i & 4) ? pattern : ~pattern;
    const ULONG s = (i & 2) ? source : ~source;
    const ULONG d = (i & 1) ? dest : ~dest;
    result |= p & s & d;
  }
  return result;
}

// Compares the outcomes with the source set against those with it clear; if they agree, the source
// has no effect. 0xCC gives 0x33 against 0, while 0xF0 gives 0x30 on both sides.
bool rop3_uses_source(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
// The same test for the pattern, which separates the upper four bits from the lower: 0xF0 gives 15
// against 0.
bool rop3_uses_pattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

BOOL engine_blt(const BltRequest& r) {
  Surface* dst = Surface::of(r.target);
  if (!dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Surface* src = Surface::of(r.source);
  // A null source is allowed for operations that need none; a pointer that matches no surface is
  // an error.
  if (r.source && !src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL target = gdi::intersect(gdi::normalized(r.target_rect), dst->bounds());
  if (gdi::rect_empty(target)) return TRUE;

  // A device-managed source is read back first.
  std::unique_ptr<Surface> src_copy;
  // A private copy, because the source position is rebased below when the source is read back.
  BltRequest req = r;
  RECTL src_rect_copy{};
  if (src && !src->is_bitmap()) {
    RECTL sr = r.source_rect ? gdi::normalized(*r.source_rect)
                             : RECTL{r.source_point.x, r.source_point.y,
                                     r.source_point.x + (r.target_rect.right - r.target_rect.left),
                                     r.source_point.y + (r.target_rect.bottom - r.target_rect.top)};
    sr = gdi::intersect(gdi::normalized(sr), src->bounds());
    if (gdi::rect_empty(sr)) return TRUE;
    src_copy = read_back(*src, sr);
    if (!src_copy) return FALSE;
    if (r.source_rect) {
      // Made relative to the copy's corner from the caller's own rectangle, so its orientation and
      // any part outside the surface are kept. The variable is declared outside this block because
      // req points to it until the transfer ends.
      src_rect_copy = {r.source_rect->left - sr.left, r.source_rect->top - sr.top, r.source_rect->right - sr.left,
                       r.source_rect->bottom - sr.top};
      req.source_rect = &src_rect_copy;
    } else {
      req.source_point = {r.source_point.x - sr.left, r.source_point.y - sr.top};
    }
    src = src_copy.get();
  }

  if (dst->is_bitmap()) return blt_onto_bitmap(*dst, req, src, target, {0, 0}, r.target_rect);

  // A device-managed target: read the area back, transfer onto the copy and
  // write it back through the driver.
  auto copy = read_back(*dst, target);
  if (!copy) return FALSE;
  const RECTL local{0, 0, target.right - target.left, target.bottom - target.top};
  // The copy starts at 0, and the offset restores surface coordinates: with target.left 100, its
  // column 0 is tested against the clip as 100.
  if (!blt_onto_bitmap(*copy, req, src, local, {target.left, target.top}, r.target_rect)) return FALSE;
  auto write = reinterpret_cast<PFN_DrvCopyBits>(driver_function(dst->so.hdev, INDEX_DrvCopyBits));
  if (!write) return FALSE;
  Xlate same(dst->palette, dst->palette);
  RECTL to = target;
  POINTL from{0, 0};
  return write(&dst->so, &copy->so, r.clip, &same.xo, &to, &from);
}

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                      ROP4 rop4) {
  VPLAT_FAIL_POINT("EngBitBlt", ERROR_INVALID_PARAMETER, FALSE);
  if (!psoTrg || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Optional points that are null keep the zero defaults of BltRequest.
  BltRequest r;
  r.target = psoTrg;
  r.source = psoSrc;
  r.mask = psoMask;
  r.clip = pco;
  r.xlate = pxlo;
  r.target_rect = *prclTrg;
  if (pptlSrc) r.source_point = *pptlSrc;
  if (pptlMask) r.mask_point = *pptlMask;
  r.brush = pbo;
  if (pptlBrush) r.brush_origin = *pptlBrush;
  r.rop4 = rop4;
  return engine_blt(r);
}

BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc) {
  VPLAT_FAIL_POINT("EngCopyBits", ERROR_INVALID_PARAMETER, FALSE);
  if (!psoDest || !psoSrc || !prclDest || !pptlSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The raster operation stays at its default, a plain source copy.
  BltRequest r;
  r.target = psoDest;
  r.source = psoSrc;
  r.clip = pco;
  r.xlate = pxlo;
  r.target_rect = *prclDest;
  r.source_point = *pptlSrc;
  return engine_blt(r);
}

BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG) {
  VPLAT_FAIL_POINT("EngStretchBlt", ERROR_INVALID_PARAMETER, FALSE);
  if (!psoDest || !psoSrc || !prclDest || !prclSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BltRequest r;
  r.target = psoDest;
  r.source = psoSrc;
  r.mask = psoMask;
  r.clip = pco;
  r.xlate = pxlo;
  r.target_rect = *prclDest;
  // Points into the caller's memory, which is enough because engine_blt finishes before this call
  // returns.
  r.source_rect = prclSrc;
  if (pptlMask) r.mask_point = *pptlMask;
  return engine_blt(r);
}

}  // extern "C"
