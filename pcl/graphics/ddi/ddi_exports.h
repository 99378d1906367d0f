// The exports of vorlgfx: the driver-level entry points the engine finds by
// name, and the 25 functions of the table it is handed. They answer what the
// engine expects of them: TRUE or FALSE, a handle or null, a count.
//
// Inside vorlgfx a function that can fail answers 0 for success and -1 for
// failure, or a count or a length (never negative) for success and -1 for
// failure; a question answers bool. A header says so where a function answers
// otherwise (the PJL text writers' negative codes, the resolver's status).
// These results are [[nodiscard]]: a caller that lets one go casts it to void
// and says why.
#pragma once

#include "vplat/ddi.h"
#include "vplat/windows.h"

VPLAT_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
VPLAT_EXPORT void DrvDisableDriver();
VPLAT_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);

VPLAT_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                  ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                  LPWSTR pwszDeviceName, HANDLE hDriver);
VPLAT_EXPORT BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VPLAT_EXPORT void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
VPLAT_EXPORT void DrvDisablePDEV(DHPDEV dhpdev);
VPLAT_EXPORT HSURF DrvEnableSurface(DHPDEV dhpdev);
VPLAT_EXPORT void DrvDisableSurface(DHPDEV dhpdev);

VPLAT_EXPORT BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
VPLAT_EXPORT BOOL DrvStartPage(SURFOBJ* pso);
VPLAT_EXPORT BOOL DrvSendPage(SURFOBJ* pso);
VPLAT_EXPORT BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
VPLAT_EXPORT ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

VPLAT_EXPORT BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                            ROP4 rop4);
VPLAT_EXPORT BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                              POINTL* pptlSrc);
VPLAT_EXPORT BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                POINTL* pptlMask, ULONG iMode);
VPLAT_EXPORT BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
VPLAT_EXPORT BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                             RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
VPLAT_EXPORT BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
VPLAT_EXPORT BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                              FLONG flOptions);
VPLAT_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                       LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                       FLONG flOptions);
VPLAT_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                  XLATEOBJ* pxlo, ULONG iHatch);

VPLAT_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
VPLAT_EXPORT PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
VPLAT_EXPORT LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                                   ULONG cjSize);
VPLAT_EXPORT BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                        ULONG cGlyphs);
VPLAT_EXPORT ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
