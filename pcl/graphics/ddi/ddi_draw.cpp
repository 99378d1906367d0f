// The drawing exports: argument checks, then the renderer behind each (paths
// and brushes here; the blt core and text join as they are built, until
// then such a call opens its page and draws nothing).
#include "ddi_exports.h"
#include "brush.h"
#include "ddi_trace.h"
#include "escape_receiver.h"
#include "job.h"
#include "path_render.h"
#include "pdev.h"

using namespace vorlgfx;

namespace {

// Checks shared by every drawing call: FALSE with ERROR_INVALID_PARAMETER
// for missing arguments or a PDEV that fails its check, FALSE while the job
// has failed; else the page is made ready for the drawing.
BOOL Draw(SURFOBJ* pso, bool arguments_given) {
  if (!arguments_given) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PrinterPdev* pdev = PdevOfSurface(pso);
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->ddi_flags & kDdiJobFailed) return FALSE;
  return EnsurePageStarted(pdev) == 0 ? TRUE : FALSE;
}

bool Geometric(const LINEATTRS* la) { return la && (la->fl & LA_GEOMETRIC); }

}  // namespace

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* prclTrg, POINTL*, POINTL*, BRUSHOBJ*,
               POINTL*, ROP4) {
  TracedCall t(u"DrvBitBlt");
  return t.Exit(u"DrvBitBlt RetValue = %d", Draw(psoTrg, psoTrg && prclTrg));
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL*) {
  TracedCall t(u"DrvCopyBits");
  if (!psoDest || !psoSrc || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvCopyBits RetValue = %d", FALSE);
  }
  // A read-back of the device surface: the page is taken as white paper.
  if (psoSrc->iType != STYPE_BITMAP)
    return t.Exit(u"DrvCopyBits RetValue = %d", EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF));
  return t.Exit(u"DrvCopyBits RetValue = %d", Draw(psoDest, psoDest->iType == STYPE_DEVICE));
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                   RECTL* prclSrc, POINTL*, ULONG) {
  TracedCall t(u"DrvStretchBlt");
  return t.Exit(u"DrvStretchBlt RetValue = %d", Draw(psoDest, psoDest && prclSrc));
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL* prclSrc, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  TracedCall t(u"DrvStretchBltROP");
  return t.Exit(u"DrvStretchBltROP RetValue = %d", Draw(psoDest, psoDest && prclSrc));
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                MIX) {
  TracedCall t(u"DrvTextOut");
  return t.Exit(u"DrvTextOut RetValue = %d", Draw(pso, pso && pstro && pfo));
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  TracedCall t(u"DrvStrokePath");
  if (!pso || !ppo || !plineattrs || (Geometric(plineattrs) && !pxo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvStrokePath RetValue = %d", FALSE);
  }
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
  return t.Exit(u"DrvFillPath RetValue = %d",
                RenderPath(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions, kPaintFill));
}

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

// The printer's own fonts are not offered yet (DEVINFO has no device
// fonts), so the engine asks for none of them.
IFIMETRICS* DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) {
  TracedCall t(u"DrvQueryFont");
  SetLastError(ERROR_INVALID_PARAMETER);
  return t.Exit(u"DrvQueryFont RetValue = 0x%08X", static_cast<IFIMETRICS*>(nullptr));
}

PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  TracedCall t(u"DrvQueryFontTree");
  SetLastError(ERROR_INVALID_PARAMETER);
  return t.Exit(u"DrvQueryFontTree RetValue = 0x%08X", static_cast<PVOID>(nullptr));
}

LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  TracedCall t(u"DrvQueryFontData");
  SetLastError(ERROR_INVALID_PARAMETER);
  return t.Exit(u"DrvQueryFontData RetValue = %ld", static_cast<LONG>(FD_ERROR));
}

BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  TracedCall t(u"DrvQueryAdvanceWidths");
  SetLastError(ERROR_INVALID_PARAMETER);
  return t.Exit(u"DrvQueryAdvanceWidths RetValue = %d", FALSE);
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
  TracedCall t(u"DrvGetGlyphMode");
  return t.Exit(u"DrvGetGlyphMode RetValue = %ld", static_cast<ULONG>(FO_GLYPHBITS));
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  TracedCall t(u"DrvEscape");
  return t.Exit(u"DrvEscape RetValue = %ld", ReceiveEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut));
}
