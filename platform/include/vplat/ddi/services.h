// Services of the graphics engine that a graphics DLL calls: surfaces and
// palettes, the engine's own drawing on bitmaps, glyph sets and resources,
// and the calls that read the engine's objects (BRUSHOBJ_, CLIPOBJ_,
// FONTOBJ_, PATHOBJ_, STROBJ_, XFORMOBJ_, XLATEOBJ_).
#pragma once

#include "vplat/ddi/driver.h"
#include "vplat/ddi/fonts.h"
#include "vplat/ddi/types.h"

extern "C" {

// ---------------------------------------------------------------- surfaces

// A device-managed surface of the given size: the engine never touches its
// pixels; drawing on it goes to the driver's hooked calls.
VPLAT_API HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// A bitmap surface of the engine (rows padded to 4 bytes). With pvBits the
// caller's memory is used (lWidth bytes per row); BMF_TOPDOWN puts the first
// row at the lowest address; BMF_NOZEROINIT leaves new memory unset.
VPLAT_API HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to a device (its PDEV) and names the drawing calls the
// driver hooks on it.
VPLAT_API BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
VPLAT_API BOOL WINAPI EngDeleteSurface(HSURF hsurf);
// The SURFOBJ of a surface, until EngUnlockSurface.
VPLAT_API SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
VPLAT_API void WINAPI EngUnlockSurface(SURFOBJ* pso);
// Fills a rectangle of a bitmap surface with a colour index.
VPLAT_API BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// ---------------------------------------------------------------- palettes

// A palette: PAL_INDEXED with cColors entries (each a PALETTEENTRY read as a
// ULONG: red in the low byte), PAL_BITFIELDS with the three masks, or
// PAL_RGB / PAL_BGR.
VPLAT_API HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                           FLONG flGreen, FLONG flBlue);
VPLAT_API BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// ---------------------------------------------------------------- the engine's drawing

// Bit-block transfer by the engine. A device-managed target or source is
// read back and written through the driver's DrvCopyBits.
VPLAT_API BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                POINTL* pptlBrush, ROP4 rop4);
VPLAT_API BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, POINTL* pptlSrc);
VPLAT_API BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                    XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                    RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);

// ---------------------------------------------------------------- glyph sets, resources, text

// The glyph set of cChars characters from nFirstChar of a code page (0: the
// ANSI code page), handles 0 .. cChars - 1. Freed with EngFreeMem.
VPLAT_API FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
// A resource of a module by numeric name and type; its size in *pulSize.
VPLAT_API PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);
// Memory of the engine (zeroed with FL_ZERO_MEMORY).
VPLAT_API PVOID WINAPI EngAllocMem(ULONG fl, ULONG cjMemSize, ULONG ulTag);
VPLAT_API void WINAPI EngFreeMem(PVOID pv);
constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
// Text in the ANSI code page and back; sizes in bytes.
VPLAT_API void WINAPI EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                             PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                             ULONG BytesInUnicodeString);
VPLAT_API void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                             PULONG BytesInUnicodeString, PCHAR MultiByteString,
                                             ULONG BytesInMultiByteString);
VPLAT_API void WINAPI EngDeletePath(PATHOBJ* ppo);

// ---------------------------------------------------------------- brushes

// Memory for the driver's realization of a brush; lives as long as the realization.
VPLAT_API PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realization, calling DrvRealizeBrush first when there is none.
VPLAT_API PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// The brush's colour as RGB (red in the low byte); 0xFFFFFFFF for a pattern.
VPLAT_API ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// ---------------------------------------------------------------- clipping

// Starts an enumeration of the clip region's rectangles; answers their count
// when it is at most cLimit, else 0xFFFFFFFF.
VPLAT_API ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// The next rectangles into an ENUMRECTS of cj bytes; TRUE while more follow.
VPLAT_API BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The clip region as a path (its rectangles as closed sub-paths); free it with EngDeletePath.
VPLAT_API PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// ---------------------------------------------------------------- fonts

// Glyph data of one glyph (cGlyph 1) for FO_GLYPHBITS or FO_HGLYPHS; the
// record stays valid until the next call on the font. Answers the count.
VPLAT_API ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
VPLAT_API IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
// The transform from the font's design units to device space.
VPLAT_API XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The bytes of the font's TrueType file (a TrueType collection as it is);
// null for other fonts.
VPLAT_API PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
VPLAT_API void WINAPI FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi);
// The font's glyph set (engine-owned).
VPLAT_API FD_GLYPHSET* WINAPI FONTOBJ_pfdg(FONTOBJ* pfo);
// Every glyph handle of the font into phg (null: only the count).
VPLAT_API ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// ---------------------------------------------------------------- paths

VPLAT_API void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next run of points; TRUE while more follow.
VPLAT_API BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
VPLAT_API void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);

// ---------------------------------------------------------------- glyph runs

VPLAT_API void WINAPI STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyph positions (with their glyph bits); TRUE while more follow.
VPLAT_API BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
// As STROBJ_bEnum, without making the glyph bits.
VPLAT_API BOOL WINAPI STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
VPLAT_API DWORD WINAPI STROBJ_dwGetCodePage(STROBJ* pstro);

// ---------------------------------------------------------------- transforms

// The matrix; answers GX_IDENTITY, GX_OFFSET, GX_SCALE or GX_GENERAL, or
// DDI_ERROR for a bad object.
VPLAT_API ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
VPLAT_API ULONG WINAPI XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo);
// Transforms cPoints points (XF_ modes).
VPLAT_API BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
constexpr ULONG DDI_ERROR = 0xFFFFFFFFu;

// ---------------------------------------------------------------- colour translation

// A source colour index as a target colour index.
VPLAT_API ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// The table of an XO_TABLE translation.
VPLAT_API ULONG* WINAPI XLATEOBJ_piVector(XLATEOBJ* pxlo);
// Entries of the source or target palette (XO_SRCPALETTE, XO_DESTPALETTE), or
// the three masks of a bit-field palette (XO_SRCBITFIELDS, XO_DESTBITFIELDS).
// A null buffer answers the count.
VPLAT_API ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

}  // extern "C"
