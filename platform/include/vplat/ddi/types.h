// Base types of the printer-driver interface between the graphics engine and a
// graphics DLL: fixed-point and float coordinates, the engine's handles, the
// surface, clip, brush, colour-translation, transform and path objects with
// their constants. The records keep the platform's 64-bit layouts.
#pragma once

#include "vplat/devmode.h"
#include "vplat/gdi_types.h"
#include "vplat/types.h"

// ---------------------------------------------------------------- scalars

using FLONG = ULONG;
using FIX = LONG;  // 28.4 fixed point: device units times 16
using FLOATL = FLOAT;
using LDECI4 = LONG;  // a number times 10000
using FWORD = SHORT;  // font design units
using FSHORT = USHORT;
using PTRDIFF = LONG;  // byte offset inside a font record
using HGLYPH = ULONG;
using MIX = ULONG;   // low byte foreground mix, next byte background mix (R2_ codes)
using ROP4 = ULONG;  // low byte foreground ROP3, next byte background ROP3
using IDENT = ULONG;
using HFF = ULONG_PTR;
using HFC = ULONG_PTR;
using PFLOATL = FLOATL*;
using PCHAR = CHAR*;

VPLAT_DECLARE_HANDLE(HSURF);
VPLAT_DECLARE_HANDLE(DHSURF);
VPLAT_DECLARE_HANDLE(DHPDEV);
VPLAT_DECLARE_HANDLE(HDEV);

// An entry point of the function table. Declared without arguments or result
// so that a driver's cast of its functions to it draws no warning; the engine
// casts it back to the function's real type by its index.
using PFN = void (*)();

constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFFu;

inline constexpr FIX LTOFX(LONG v) { return static_cast<FIX>(static_cast<ULONG>(v) << 4); }
inline constexpr LONG FXTOL(FIX v) { return v >> 4; }
inline constexpr LONG FXTOLROUND(FIX v) { return (v + 8) >> 4; }
inline constexpr LONG FXTOLCEILING(FIX v) { return (v + 15) >> 4; }

// ---------------------------------------------------------------- geometry

struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;

struct POINTE {
  FLOATL x;
  FLOATL y;
};
using PPOINTE = POINTE*;

// A vector of 32.32 fixed-point numbers: the integer part in HighPart.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
using PPOINTQF = POINTQF*;

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;

static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(POINTE) == 8);
static_assert(sizeof(POINTQF) == 16 && sizeof(FLOAT_LONG) == 4);

// ---------------------------------------------------------------- surfaces

// A drawing surface: the device's own surface (device-managed, no pixels
// the engine can reach) or a bitmap of the engine.
struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;  // first row in memory order of display (top row)
  LONG lDelta;    // bytes from one row to the next below it; negative bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
using PSURFOBJ = SURFOBJ*;
static_assert(sizeof(SURFOBJ) == 80);

// SURFOBJ.iType.
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

// Bitmap formats (SURFOBJ.iBitmapFormat).
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr ULONG BMF_4RLE = 7;
constexpr ULONG BMF_8RLE = 8;
constexpr ULONG BMF_JPEG = 9;
constexpr ULONG BMF_PNG = 10;

// SURFOBJ.fjBitmap and EngCreateBitmap flags.
constexpr USHORT BMF_TOPDOWN = 0x0001;
constexpr USHORT BMF_NOZEROINIT = 0x0002;
constexpr USHORT BMF_DONTCACHE = 0x0004;
constexpr USHORT BMF_USERMEM = 0x0008;
constexpr USHORT BMF_KMSECTION = 0x0010;
constexpr USHORT BMF_NOTSYSMEM = 0x0020;

// Drawing calls a device surface takes over (EngAssociateSurface).
constexpr FLONG HOOK_BITBLT = 0x00000001;
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// ---------------------------------------------------------------- palettes and colour translation

// EngCreatePalette modes and XLATEOBJ.iSrcType / iDstType.
constexpr ULONG PAL_INDEXED = 0x00000001;
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;  // red in the low byte: 0x00BBGGRR, as a COLORREF
constexpr ULONG PAL_BGR = 0x00000008;  // blue in the low byte: 0x00RRGGBB, the byte order of DIB pixels
constexpr ULONG PAL_CMYK = 0x00000010;

// How colour indexes of a source become colour indexes of a target.
struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;  // PAL_ of the source (0 when it has a table)
  USHORT iDstType;  // PAL_ of the target
  ULONG cEntries;   // entries of pulXlate when XO_TABLE
  ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;
static_assert(sizeof(XLATEOBJ) == 24);

constexpr FLONG XO_TRIVIAL = 0x00000001;
constexpr FLONG XO_TABLE = 0x00000002;
constexpr FLONG XO_TO_MONO = 0x00000004;
constexpr FLONG XO_FROM_CMYK = 0x00000008;
constexpr FLONG XO_DEVICE_ICM = 0x00000010;
constexpr FLONG XO_HOST_ICM = 0x00000020;

// XLATEOBJ_cGetPalette selectors.
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;
constexpr ULONG XO_DESTDCPALETTE = 3;
constexpr ULONG XO_SRCBITFIELDS = 4;
constexpr ULONG XO_DESTBITFIELDS = 5;

// ---------------------------------------------------------------- clipping

// The region a drawing call may touch.
struct CLIPOBJ {
  ULONG iUniq;  // same value for the same region
  RECTL rclBounds;
  BYTE iDComplexity;  // DC_
  BYTE iFComplexity;  // FC_
  BYTE iMode;         // TC_
  BYTE fjOptions;     // OC_
};
using PCLIPOBJ = CLIPOBJ*;
static_assert(sizeof(CLIPOBJ) == 24);

constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
constexpr BYTE TC_PATHOBJ = 2;
constexpr BYTE TC_RECTANGLES = 4;
constexpr BYTE OC_BANK_CLIP = 1;

// CLIPOBJ_cEnumStart.
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

// Rectangles of a clip region, as CLIPOBJ_bEnum fills them.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

// ---------------------------------------------------------------- brushes

// A brush: a solid colour (iSolidColor, a colour index of the target) or a
// pattern the driver realizes on demand (iSolidColor 0xFFFFFFFF).
struct BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
};
using PBRUSHOBJ = BRUSHOBJ*;
static_assert(sizeof(BRUSHOBJ) == 24);

// Hatch styles handed to DrvRealizeBrush; HS_DDI_MAX and above: a pattern.
constexpr ULONG HS_DDI_MAX = 6;

// ---------------------------------------------------------------- transforms

// A transform from world (or font notional) space to device space.
struct XFORMOBJ {
  ULONG ulReserved;
};
using PXFORMOBJ = XFORMOBJ*;

// The matrix of an XFORMOBJ: device = (x eM11 + y eM21 + eDx, x eM12 + y eM22 + eDy).
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;
using FLOATOBJ = FLOAT;
using FLOATOBJ_XFORM = XFORML;
static_assert(sizeof(XFORML) == 24);

// Kinds of transform (XFORMOBJ_iGetXform).
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;

// XFORMOBJ_bApplyXform modes.
constexpr ULONG XF_LTOL = 0;      // POINTL to POINTL
constexpr ULONG XF_INV_LTOL = 1;  // POINTL to POINTL, inverse transform
constexpr ULONG XF_LTOFX = 2;     // POINTL to POINTFIX
constexpr ULONG XF_INV_FXTOL = 3; // POINTFIX to POINTL, inverse transform

// ---------------------------------------------------------------- lines and paths

// Line attributes of a stroke.
struct LINEATTRS {
  FLONG fl;          // LA_
  ULONG iJoin;       // JOIN_
  ULONG iEndCap;     // ENDCAP_
  FLOAT_LONG elWidth;  // cosmetic: LONG device units; geometric: FLOAT world units
  FLOATL eMiterLimit;
  ULONG cstyle;      // entries of pstyle, 0 for a solid line
  PFLOAT_LONG pstyle;  // dash and gap lengths (LONG cosmetic, FLOAT geometric)
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;
static_assert(sizeof(LINEATTRS) == 40);

constexpr FLONG LA_GEOMETRIC = 0x00000001;
constexpr FLONG LA_ALTERNATE = 0x00000002;
constexpr FLONG LA_STARTGAP = 0x00000004;
constexpr FLONG LA_STYLED = 0x00000008;

constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;

constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// A path in device space (28.4), read with PATHOBJ_vEnumStart / PATHOBJ_bEnum.
struct PATHOBJ {
  FLONG fl;  // PO_
  ULONG cCurves;  // lines and Béziers in the path
};
using PPATHOBJ = PATHOBJ*;
static_assert(sizeof(PATHOBJ) == 8);

constexpr FLONG PO_BEZIERS = 0x00000001;
constexpr FLONG PO_ELLIPSE = 0x00000002;
constexpr FLONG PO_ALL_INTEGERS = 0x00000004;
constexpr FLONG PO_ENUM_AS_INTEGERS = 0x00000008;
constexpr FLONG PO_WIDENED = 0x00000010;

// One run of points of a sub-path. With PD_BEGINSUBPATH the first point is
// where the sub-path starts; the other points continue from the last point
// before them, as line ends or, with PD_BEZIERS, as Bézier triples.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;
static_assert(sizeof(PATHDATA) == 16);

constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
constexpr FLONG PD_ENDSUBPATH = 0x00000002;
constexpr FLONG PD_RESETSTYLE = 0x00000004;
constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
constexpr FLONG PD_BEZIERS = 0x00000010;

// Fill options of DrvFillPath.
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// End of a document (DrvEndDoc).
constexpr FLONG ED_ABORTDOC = 1;
