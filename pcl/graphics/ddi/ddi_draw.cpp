// The drawing exports: argument checks, then the renderer behind each
// (paths, blts and text, each of which opens its page).
#include <cstdlib>

#include "blt/blt.h"
#include "brush/brush.h"
#include "ddi/ddi_exports.h"
#include "ddi/ddi_trace.h"
#include "escape/escape_receiver.h"
#include "fonts/device_fonts.h"
#include "job/job.h"
#include "paths/path_render.h"
#include "pdev/pdev.h"
#include "text/text_out.h"

using namespace vorlgfx;

namespace {

// The source rectangle of an unstretched blt: the destination's size at the
// source origin.
RECTL SourceOfSize(const POINTL* origin, const RECTL& dest) {
  // A null origin means the source starts at (0, 0).
  const POINTL at = origin ? *origin : POINTL{0, 0};
  // The extent is taken as an absolute value, so a destination whose edges come in reverse still
  // gives a source rectangle with left <= right and top <= bottom. With origin (10, 20) and a
  // destination of left 300, right 100, top 50, bottom 80, the result is {10, 20, 210, 50}. The
  // destination itself goes to the renderer unsorted.
  return {at.x, at.y, at.x + std::abs(dest.right - dest.left), at.y + std::abs(dest.bottom - dest.top)};
}

// True only for a line whose width is given in world units; such a line cannot be drawn without
// the transform, so the stroke exports demand an XFORMOBJ for it. Null attributes answer false and
// have to be refused by the caller's own check.
bool Geometric(const LINEATTRS* la) { return la && (la->fl & LA_GEOMETRIC); }

}  // namespace

// The source surface, mask, brush and clip may be null here, since a raster operation need not use
// them; only the target and its rectangle are required. RenderBlt gets the rop4 as it came.
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  TracedCall t(u"DrvBitBlt");
  if (!psoTrg || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvBitBlt RetValue = %d", FALSE);
  }
  // Worked out even when there is no source surface; the target rectangle must already be known to
  // be non-null, as it is dereferenced here.
  const RECTL source = SourceOfSize(pptlSrc, *prclTrg);
  return t.Exit(u"DrvBitBlt RetValue = %d",
                RenderBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &source, pptlMask, pbo, pptlBrush, rop4));
}

// Two cases pass: any source that is not a bitmap is answered by erasing the destination to white,
// and a bitmap going to the device surface is rendered as a plain copy.
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  TracedCall t(u"DrvCopyBits");
  if (!psoDest || !psoSrc || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvCopyBits RetValue = %d", FALSE);
  }
  // A read-back of the device surface: the page is taken as white paper.
  if (psoSrc->iType != STYPE_BITMAP)
    return t.Exit(u"DrvCopyBits RetValue = %d", EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF));
  // This test has to follow the read-back branch, whose destination may itself be a bitmap; placed
  // earlier, it would refuse those calls. What it turns away is a bitmap copied to anything but a
  // device surface.
  if (psoDest->iType != STYPE_DEVICE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvCopyBits RetValue = %d", FALSE);
  }
  const RECTL source = SourceOfSize(pptlSrc, *prclDest);
  // 0xCCCC is the ROP4 of a source copy, with the same SRCCOPY code for both mask states, so no
  // brush, brush origin or mask is handed on.
  return t.Exit(u"DrvCopyBits RetValue = %d",
                RenderBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, &source, nullptr, nullptr, nullptr, 0xCCCC));
}

// The caller gives both rectangles, so the scale follows from them and SourceOfSize is not needed.
// The colour adjustment, halftone origin and stretch mode are left unnamed and have no effect on
// the output.
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG) {
  TracedCall t(u"DrvStretchBlt");
  if (!psoDest || !prclDest || !prclSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvStretchBlt RetValue = %d", FALSE);
  }
  return t.Exit(u"DrvStretchBlt RetValue = %d",
                RenderBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, nullptr, nullptr, 0xCCCC));
}

// As DrvStretchBlt, but with the caller's brush and raster operation. The halftone origin is used
// here: it takes the place of the brush origin in RenderBlt.
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG,
                      BRUSHOBJ* pbo, DWORD rop4) {
  TracedCall t(u"DrvStretchBltROP");
  if (!psoDest || !prclDest || !prclSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvStretchBltROP RetValue = %d", FALSE);
  }
  return t.Exit(u"DrvStretchBltROP RetValue = %d",
                RenderBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, pbo, pptlHTOrg, rop4));
}

// Forwards its arguments unchanged and in order; unlike the blt and path exports, it tests none of
// them for null first.
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  TracedCall t(u"DrvTextOut");
  return t.Exit(u"DrvTextOut RetValue = %d",
                RenderTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix));
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  TracedCall t(u"DrvStrokePath");
  // A cosmetic line may come without a transform; a geometric one may not. The attributes are
  // tested for null before Geometric looks at them.
  if (!pso || !ppo || !plineattrs || (Geometric(plineattrs) && !pxo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvStrokePath RetValue = %d", FALSE);
  }
  // The null is the fill brush and the 0 the fill options, neither of which a stroke has.
  return t.Exit(u"DrvStrokePath RetValue = %d",
                RenderPath(pso, ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0, kPaintStroke));
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  TracedCall t(u"DrvFillPath");
  if (!pso || !ppo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvFillPath RetValue = %d", FALSE);
  }
  // The three nulls are the transform, the stroke brush and the line attributes, which kPaintFill
  // goes without.
  return t.Exit(u"DrvFillPath RetValue = %d",
                RenderPath(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions, kPaintFill));
}

// Has the same preconditions as DrvStrokePath. Stroke and fill keep their own brushes but share
// one brush origin and one mix, and both go to RenderPath in a single call.
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  TracedCall t(u"DrvStrokeAndFillPath");
  if (!pso || !ppo || !plineattrs || (Geometric(plineattrs) && !pxo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvStrokeAndFillPath RetValue = %d", FALSE);
  }
  return t.Exit(u"DrvStrokeAndFillPath RetValue = %d",
                RenderPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions,
                           kPaintBoth));
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  TracedCall t(u"DrvRealizeBrush");
  return t.Exit(u"DrvRealizeBrush RetValue = %d", RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch));
}

// The font queries answer from the PDEV's device-font tables.
namespace {

// Null has two meanings: the PDEV failed its check, or it has no font table. `pdev_out` tells them
// apart, as it is written only for a valid PDEV; the caller must set it to null beforehand.
DeviceFontTable* FontsOf(DHPDEV dhpdev, PrinterPdev** pdev_out = nullptr) {
  auto* pdev = reinterpret_cast<PrinterPdev*>(dhpdev);
  if (!IsValidPdev(pdev)) return nullptr;
  if (pdev_out) *pdev_out = pdev;
  return pdev->device_fonts;
}

}  // namespace

// The face number alone selects the font; the file and id parameters are ignored. A null from
// FontsOf goes on to QueryDeviceFont. The trace line shows only the low 32 bits of the pointer,
// while the caller gets it whole.
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR*) {
  TracedCall t(u"DrvQueryFont");
  return t.Exit(u"DrvQueryFont RetValue = 0x%08X", QueryDeviceFont(FontsOf(dhpdev), iFace));
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR*) {
  TracedCall t(u"DrvQueryFontTree");
  return t.Exit(u"DrvQueryFontTree RetValue = 0x%08X", QueryDeviceFontTree(FontsOf(dhpdev), iFace, iMode));
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  TracedCall t(u"DrvQueryFontData");
  PrinterPdev* pdev = nullptr;
  DeviceFontTable* fonts = FontsOf(dhpdev, &pdev);
  // Tests the PDEV and not `fonts`, because the resolution below is read through it. FD_ERROR, not
  // 0, is the failure answer of this call.
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvQueryFontData RetValue = %ld", static_cast<LONG>(FD_ERROR));
  }
  // The setting is taken as a signed 16-bit number and widened: 600 stays 600, 0xFFFF becomes -1.
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(*pdev, vorl::DDMID::YResolution));
  return t.Exit(u"DrvQueryFontData RetValue = %ld", QueryDeviceFontData(fonts, dpi, pfo, iMode, hg, pgd, pv, cjSize));
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  TracedCall t(u"DrvQueryAdvanceWidths");
  return t.Exit(u"DrvQueryAdvanceWidths RetValue = %d",
                QueryDeviceAdvanceWidths(FontsOf(dhpdev), pfo, iMode, phg, pvWidths, cGlyphs));
}

// The same answer for every font and PDEV: glyphs are asked for as bitmaps.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
  TracedCall t(u"DrvGetGlyphMode");
  return t.Exit(u"DrvGetGlyphMode RetValue = %ld", static_cast<ULONG>(FO_GLYPHBITS));
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  TracedCall t(u"DrvEscape");
  return t.Exit(u"DrvEscape RetValue = %ld", ReceiveEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut));
}
