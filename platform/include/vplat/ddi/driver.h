// What a graphics DLL hands the engine and what the engine asks of it: the
// function table (DRVENABLEDATA of DRVFN rows keyed by INDEX_Drv*), the device
// description filled at DrvEnablePDEV (GDIINFO, DEVINFO), and the types of the
// entry points the engine calls.
#pragma once

#include <cstddef>

#include "vplat/ddi/fonts.h"
#include "vplat/ddi/types.h"
#include "vplat/gdi_types.h"

// ---------------------------------------------------------------- function table

// One entry point of the driver and the slot it fills.
struct DRVFN {
  // Rows are matched by this number and not by their place in the table, so a driver may list its
  // entry points in any order and leave out slots it does not implement.
  ULONG iFunc;
  // One generic pointer type holds every entry point, so the compiler cannot check that the
  // function fits its slot. The caller has to convert it to the PFN_Drv type that belongs to iFunc
  // before calling it.
  PFN pfn;
};
using PDRVFN = DRVFN*;
// The 4-byte iFunc is followed by 4 bytes of padding so that the pointer is 8-aligned. Both sides
// step through the table in 16-byte rows.
static_assert(sizeof(DRVFN) == 16);

// DrvEnableDriver's answer: the interface version and the table.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  // Number of rows at pdrvfn. The table has no end marker, so this is its only bound: 10 rows
  // cover 160 bytes.
  ULONG c;
  // Only the address is handed over, so the table must outlive the DrvEnableDriver call. A static
  // array does; a local one would dangle.
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;
static_assert(sizeof(DRVENABLEDATA) == 16);

// Interface versions (the engine's in DrvEnableDriver, the driver's in its answer).
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
// The versions grow numerically from NT4 (0x00020000) to NT5_01_SP1 (0x00030101), so they can be
// compared with < and >=.
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// Slots of the function table.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
// The slots up to 4 form nested pairs: the PDEV is enabled and completed before its surface is
// enabled, and the surface is disabled before the PDEV is.
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvAssertMode = 5;
constexpr ULONG INDEX_DrvOffset = 6;
// Receives both the old and the new device handle, so that the driver can carry state over when
// the settings of a device context change.
constexpr ULONG INDEX_DrvResetPDEV = 7;
// This function has a slot here and is also one of the exports found by name
// (PFN_DrvDisableDriver).
constexpr ULONG INDEX_DrvDisableDriver = 8;
// Numbers jump from 8 to 10 here and have more gaps further down. They are fixed by the interface,
// so a gap must never be closed by renumbering.
constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvSetPalette = 22;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvLineTo = 31;
// Slot numbers do not follow call order: a document runs through DrvStartDoc (35), then
// DrvStartPage (33) and DrvSendPage (32) for each page, then DrvEndDoc (34).
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
// Gives back memory the driver returned from its font queries. The id is the value the driver
// stored through pid in DrvQueryFont or DrvQueryFontTree.
constexpr ULONG INDEX_DrvFree = 42;
constexpr ULONG INDEX_DrvDestroyFont = 43;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvQuerySpoolType = 62;
constexpr ULONG INDEX_DrvGradientFill = 68;
// Takes the arguments of DrvStretchBlt followed by a brush and a raster operation.
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;
// Lies above the highest slot named here (74), and because of the gaps it is not the number of
// constants in the list.
constexpr ULONG INDEX_LAST = 89;

// DrvQueryDriverInfo modes.
constexpr DWORD DRVQUERY_USERMODE = 1;

// ---------------------------------------------------------------- device description

// A colour in CIE xyY, each a number times 10000.
struct CIECHROMA {
  // An x of 0.3127 is stored as 3127, and a full luminance Y of 1.0 as 10000.
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};
static_assert(sizeof(CIECHROMA) == 12);

// The device's colours for halftoning.
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  // The gammas use the same scale of 10000, so 10000 means 1.0 and 22000 means 2.2.
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  // The dye fields give the share of one ink's colour found in another, again times 10000: 1500
  // here is 15 percent magenta in the cyan dye.
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

// The device's capabilities, filled by DrvEnablePDEV; GetDeviceCaps answers
// from it. Sizes of the printable area; a negative size is in micrometres.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  // The field is unsigned, so a size in micrometres has to be converted to LONG before its sign is
  // tested: -203200 (203.2 mm) otherwise reads as 4294764096.
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  // Should agree with the size and resolution: 4800 pixels at 600 per inch are 8 inches, or 203.2
  // mm, which whole millimetres can only give as 203.
  ULONG ulHorzRes;  // pixels
  ULONG ulVertRes;
  // The colour depth is this times cPlanes: 24 bits in 1 plane give 24 bits per pixel.
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  // Length of the pixel's diagonal, from the two aspects above: 300 and 400 give 500.
  ULONG ulAspectXY;
  // Steps a styled line advances per pixel along x or y, counted in parts of denStyleStep. With a
  // step of 1 and a denominator of 3, one style unit lasts 3 pixels.
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  // With paper 5100 pixels wide, 4800 printable and an x offset of 150, 150 pixels also remain on
  // the right.
  POINTL ptlPhysOffset;  // printable area's corner on the paper, pixels
  SIZEL szlPhysSize;     // paper size, pixels
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  // Takes one HT_FORMAT_ value, while flHTFlags below takes HT_FLAG_ bits.
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  // The three patterns are held by address, so a copied GDIINFO shares the pattern bytes with the
  // original.
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
// The fields end at byte 316; 4 bytes of tail padding keep the size a multiple of 8 for the
// pointers.
static_assert(sizeof(GDIINFO) == 320);
// The seven chromaticities and nine values of ciDevice fill bytes 108 to 227, which is why
// ulDevicePelsDPI starts at 228.
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, pHTPatA) == 280);

// Not on the scale of the DDI_DRIVER_VERSION_ constants, so the two kinds must not be compared.
constexpr ULONG GDI_DRIVER_VERSION = 0x4000;

// Halftone output formats and flags.
constexpr ULONG HT_FORMAT_1BPP = 0;
// The values are codes, not bit depths: 24 bits per pixel is 6, and 1 is not used.
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_16BPP = 5;
constexpr ULONG HT_FORMAT_24BPP = 6;
constexpr ULONG HT_FORMAT_32BPP = 7;
constexpr ULONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;

// The device's graphics capabilities and default fonts, filled by DrvEnablePDEV.
struct DEVINFO {
  // Takes the GCAPS_ bits below; flGraphicsCaps2 is a separate word, and these bits do not apply
  // to it.
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  // With 3 device fonts, DrvQueryFont is asked for iFace 1, 2 and 3.
  ULONG cFonts;  // device fonts DrvQueryFont answers (1 .. cFonts)
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(sizeof(DEVINFO) == 312);
// The flags and three 92-byte LOGFONTWs end at 280. The dither sizes end at 292, so 4 bytes of
// padding precede the palette handle at 296.
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, hpalDefault) == 296);

constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
// This bit and the next declare the two fill rules for paths: alternate counts crossings as odd or
// even, winding sums their directions.
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
// Declares that DrvTextOut paints the background box it gets as prclOpaque; GCAPS_ARBRUSHOPAQUE
// below concerns the brush used for it.
constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
constexpr FLONG GCAPS_PANNING = 0x00010000;
// The bit 0x00020000 is skipped before this one, and 0x00100000 after GCAPS_PALMANAGED.
constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
constexpr FLONG GCAPS_GRAY16 = 0x01000000;
constexpr FLONG GCAPS_ICM = 0x02000000;
constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;

// ---------------------------------------------------------------- entry points

// The driver-level exports, found by name.
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);

// The entry points of the function table, by the slot they fill.
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                 POINTL* pptlSrc);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                     XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                      PVOID pv, ULONG cjSize);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                           PVOID pvWidths, ULONG cGlyphs);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvFree = void (*)(PVOID pv, ULONG_PTR id);
using PFN_DrvDestroyFont = void (*)(FONTOBJ* pfo);
