// Fonts and text of the printer-driver interface: the realized font (FONTOBJ)
// and its metrics record (IFIMETRICS), glyph runs (STROBJ, GLYPHPOS), glyph
// bitmaps (GLYPHBITS, GLYPHDATA), glyph sets and the device metrics a driver
// answers for its own fonts. 64-bit layouts; offsets inside IFIMETRICS are
// 32-bit, as the record is the same for every driver.
#pragma once

#include <cstddef>

#include "vplat/ddi/types.h"

// ---------------------------------------------------------------- realized fonts

// A font realized for one device at one size and transform.
struct FONTOBJ {
  ULONG iUniq;       // this realization
  ULONG iFace;       // device fonts: 1-based index of DrvQueryFont; TrueType: face in its file plus 1
  ULONG cxMax;       // widest glyph, device pixels
  FLONG flFontType;  // FO_ and *_FONTTYPE bits
  ULONG_PTR iTTUniq;  // the TrueType file, the same for every realization of it
  ULONG_PTR iFile;    // the font file (0 for device fonts)
  SIZE sizLogResPpi;  // resolution the font is realized for
  ULONG ulStyleSize;  // point size asked for
  PVOID pvConsumer;   // for the driver
  PVOID pvProducer;   // for the font producer
};
using PFONTOBJ = FONTOBJ*;
static_assert(sizeof(FONTOBJ) == 64);

// RASTER_FONTTYPE, DEVICE_FONTTYPE and TRUETYPE_FONTTYPE: gdi_types.h.
constexpr FLONG FO_TYPE_RASTER = RASTER_FONTTYPE;
constexpr FLONG FO_TYPE_DEVICE = DEVICE_FONTTYPE;
constexpr FLONG FO_TYPE_TRUETYPE = TRUETYPE_FONTTYPE;
constexpr FLONG FO_TYPE_OPENTYPE = 0x0008;
constexpr FLONG FO_SIM_BOLD = 0x00002000;
constexpr FLONG FO_SIM_ITALIC = 0x00004000;
constexpr FLONG FO_EM_HEIGHT = 0x00008000;
constexpr FLONG FO_GRAY16 = 0x00010000;
constexpr FLONG FO_NOGRAY16 = 0x00020000;
constexpr FLONG FO_NOHINTS = 0x00040000;
constexpr FLONG FO_NO_CHOICE = 0x00080000;
constexpr FLONG FO_VERT_FACE = 0x00800000;
constexpr FLONG FO_DBCS_FONT = 0x01000000;

// Glyph modes (DrvGetGlyphMode, FONTOBJ_cGetGlyphs).
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

// FONTOBJ_vGetInfo.
struct FONTINFO {
  ULONG cjThis;
  FLONG flCaps;
  ULONG cGlyphsSupported;
  ULONG cjMaxGlyph1;
  ULONG cjMaxGlyph4;
  ULONG cjMaxGlyph8;
  ULONG cjMaxGlyph32;
};
using PFONTINFO = FONTINFO*;
static_assert(sizeof(FONTINFO) == 28);
constexpr FLONG FO_DEVICE_FONT = 1;
constexpr FLONG FO_OUTLINE_CAPABLE = 2;

// ---------------------------------------------------------------- glyphs

// A glyph's bitmap: one bit per pixel, the leftmost pixel in the high bit,
// each row padded to a whole byte, rows top-down. ptlOrigin is the position
// of the top-left pixel relative to the glyph's origin on the baseline.
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
static_assert(offsetof(GLYPHBITS, aj) == 16);

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
static_assert(sizeof(GLYPHDEF) == 8);

// One glyph of a run: its handle, its bitmap or outline, and the device
// position of its origin.
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
using PGLYPHPOS = GLYPHPOS*;
static_assert(sizeof(GLYPHPOS) == 24);

// Metrics of one glyph (28.4 unless said).
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;        // advance along the baseline
  FIX fxA;        // space before the black box
  FIX fxAB;       // advance to the end of the black box
  FIX fxInkTop;   // top of the black box above the baseline
  FIX fxInkBottom;  // bottom of the black box (negative below the baseline)
  RECTL rclInk;   // black box in device pixels relative to the origin
  POINTQF ptqD;   // advance vector in 32.32
};
using PGLYPHDATA = GLYPHDATA*;
static_assert(sizeof(GLYPHDATA) == 64);

// ---------------------------------------------------------------- glyph runs

// A run of glyphs to draw, read with STROBJ_vEnumStart / STROBJ_bEnum unless
// pgp already holds every position.
struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;     // SO_
  ULONG ulCharInc;   // fixed advance of every glyph, 0 when proportional
  RECTL rclBkGround;  // the run's background box, device pixels
  GLYPHPOS* pgp;      // all positions, or null: enumerate
  LPWSTR pwszOrg;     // the text (glyph indexes with SO_GLYPHINDEX_TEXTOUT)
};
using PSTROBJ = STROBJ*;
static_assert(sizeof(STROBJ) == 48);

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
constexpr FLONG SO_HORIZONTAL = 0x00000002;
constexpr FLONG SO_VERTICAL = 0x00000004;
constexpr FLONG SO_REVERSED = 0x00000008;
constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;
constexpr FLONG SO_DXDY = 0x00000400;
constexpr FLONG SO_CHARACTER_EXTRA = 0x00000800;
constexpr FLONG SO_BREAK_EXTRA = 0x00001000;

// ---------------------------------------------------------------- glyph sets

// A run of consecutive characters and their glyph handles.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;  // null: the handles are the characters themselves
};
static_assert(sizeof(WCRUN) == 16);

// Which characters a font has and their glyph handles.
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
using PFD_GLYPHSET = FD_GLYPHSET*;
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);

constexpr FLONG GS_UNICODE_HANDLES = 0x00000001;
constexpr FLONG GS_8BIT_HANDLES = 0x00000002;
constexpr FLONG GS_16BIT_HANDLES = 0x00000004;

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// ---------------------------------------------------------------- font metrics

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// How a simulated face differs from the real one.
struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  FSHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20);

// Offsets of the simulated faces' FONTDIFFs, from the FONTSIM itself (0: none).
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12);

// A font's metrics in its design units (y up). Names and the FONTSIM follow
// the record at the byte offsets given.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // keeps the record a multiple of 8 bytes on the 64-bit platform
};
using PIFIMETRICS = IFIMETRICS*;
static_assert(sizeof(IFIMETRICS) == 192);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24 && offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 && offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, panose) == 172);

constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000001;
constexpr ULONG FM_INFO_TECH_BITMAP = 0x00000002;
constexpr ULONG FM_INFO_TECH_STROKE = 0x00000004;
constexpr ULONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
constexpr ULONG FM_INFO_1BPP = 0x00000020;
constexpr ULONG FM_INFO_4BPP = 0x00000040;
constexpr ULONG FM_INFO_8BPP = 0x00000080;
constexpr ULONG FM_INFO_16BPP = 0x00000100;
constexpr ULONG FM_INFO_24BPP = 0x00000200;
constexpr ULONG FM_INFO_32BPP = 0x00000400;
constexpr ULONG FM_INFO_INTEGER_WIDTH = 0x00000800;
constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
constexpr ULONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
constexpr ULONG FM_INFO_TECH_MM = 0x00004000;
constexpr ULONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
constexpr ULONG FM_INFO_RETURNS_STROKES = 0x00010000;
constexpr ULONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
constexpr ULONG FM_INFO_DSIG = 0x00040000;
constexpr ULONG FM_INFO_RIGHT_HANDED = 0x00080000;
constexpr ULONG FM_INFO_INTEGRAL_SCALING = 0x00100000;
constexpr ULONG FM_INFO_90DEGREE_ROTATIONS = 0x00200000;
constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
constexpr ULONG FM_INFO_DO_NOT_ENUMERATE = 0x00800000;
constexpr ULONG FM_INFO_ISOTROPIC_SCALING_ONLY = 0x01000000;
constexpr ULONG FM_INFO_ANISOTROPIC_SCALING_ONLY = 0x02000000;
constexpr ULONG FM_INFO_TECH_CFF = 0x04000000;
constexpr ULONG FM_INFO_FAMILY_EQUIV = 0x08000000;
constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
constexpr ULONG FM_INFO_NONNEGATIVE_AC = 0x20000000;
constexpr ULONG FM_INFO_IGNORE_TC_RA_ABLE = 0x40000000;
constexpr ULONG FM_INFO_TECH_TYPE1 = 0x80000000;

constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
constexpr USHORT FM_SEL_OUTLINED = 0x0008;
constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;

constexpr USHORT FM_TYPE_LICENSED = 0x0002;
constexpr USHORT FM_READONLY_EMBED = 0x0004;
constexpr USHORT FM_EDITABLE_EMBED = 0x0008;

// A 2x2 transform of font space.
struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};
static_assert(sizeof(FD_XFORM) == 16);

// What DrvQueryFontData answers for QFD_MAXEXTENTS.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124);

// DrvQueryFontTree modes.
constexpr ULONG QFT_LIGATURES = 1;
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;

// DrvQueryFontData modes.
constexpr ULONG QFD_GLYPHANDBITMAP = 1;
constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
constexpr ULONG QFD_MAXEXTENTS = 3;
constexpr ULONG QFD_TT_GLYPHANDBITMAP = 4;
constexpr ULONG QFD_TT_GRAY1_BITMAP = 5;

// DrvQueryAdvanceWidths modes.
constexpr ULONG QAW_GETWIDTHS = 0;
constexpr ULONG QAW_GETEASYWIDTHS = 1;

constexpr ULONG FD_ERROR = 0xFFFFFFFFu;
