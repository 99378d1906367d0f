// Device contexts on the application side: making and deleting DCs, the
// DC's state (selected objects, colours, modes, saved states), coordinate
// spaces (map modes, world transforms), regions and clipping, and the
// objects a DC draws with (pens, brushes, fonts, palettes).
#pragma once

#include "vplat/devmode.h"
#include "vplat/gdi_types.h"
#include "vplat/types.h"

// GetDeviceCaps indexes.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int SCALINGFACTORX = 114;
constexpr int SCALINGFACTORY = 115;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int BLTALIGNMENT = 119;
constexpr int SHADEBLENDCAPS = 120;
constexpr int COLORMGMTCAPS = 121;

// TECHNOLOGY answers.
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;

// RASTERCAPS bits.
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_BIGFONT = 0x0400;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_FLOODFILL = 0x1000;
constexpr int RC_STRETCHDIB = 0x2000;

// TEXTCAPS bits.
constexpr int TC_OP_CHARACTER = 0x0001;
constexpr int TC_OP_STROKE = 0x0002;
constexpr int TC_CP_STROKE = 0x0004;
constexpr int TC_CR_90 = 0x0008;
constexpr int TC_CR_ANY = 0x0010;
constexpr int TC_SF_X_YINDEP = 0x0020;
constexpr int TC_SA_DOUBLE = 0x0040;
constexpr int TC_SA_INTEGER = 0x0080;
constexpr int TC_SA_CONTIN = 0x0100;
constexpr int TC_EA_DOUBLE = 0x0200;
constexpr int TC_IA_ABLE = 0x0400;
constexpr int TC_UA_ABLE = 0x0800;
constexpr int TC_SO_ABLE = 0x1000;
constexpr int TC_RA_ABLE = 0x2000;
constexpr int TC_VA_ABLE = 0x4000;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mixes of pens and brushes with the page (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Stretching modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Map modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Graphics modes and world-transform changes.
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;
constexpr DWORD MWT_IDENTITY = 1;
constexpr DWORD MWT_LEFTMULTIPLY = 2;
constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// Regions.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// GetCurrentObject kinds are the OBJ_ values of gdi_types.h.

extern "C" {

// ---------------------------------------------------------------- making DCs

// A DC for a printer (pwszDevice is the printer's name; pwszDriver may be
// null or "WINSPOOL"), or for the display ("DISPLAY"). A printer DC loads the
// printer's graphics DLL and its user-interface DLL (for DrvDocumentEvent).
VPLAT_API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// An information context: as CreateDCW, but it cannot draw or print.
VPLAT_API HDC WINAPI CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// A memory DC like hdc (null: like the display) with a 1 x 1 monochrome bitmap selected.
VPLAT_API HDC WINAPI CreateCompatibleDC(HDC hdc);
VPLAT_API BOOL WINAPI DeleteDC(HDC hdc);
// Saves the DC's state; answers its level (1, 2, ...).
VPLAT_API int WINAPI SaveDC(HDC hdc);
// Restores a saved level (a negative level counts back from the last).
VPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
VPLAT_API int WINAPI GetDeviceCaps(HDC hdc, int index);

// ---------------------------------------------------------------- objects

VPLAT_API HGDIOBJ WINAPI GetStockObject(int i);
// Selects a pen, brush, font or bitmap (memory DCs) and answers the one it
// replaces; a region becomes the clip region and the answer is its kind.
VPLAT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
VPLAT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
VPLAT_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
VPLAT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
VPLAT_API HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                   const DWORD* pstyle);
VPLAT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
VPLAT_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
VPLAT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
VPLAT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
// A brush of a packed DIB (header, colour table, bits), DIB_RGB_COLORS.
VPLAT_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
VPLAT_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
VPLAT_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                   DWORD iPitchAndFamily, LPCWSTR pszFaceName);
VPLAT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
VPLAT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
VPLAT_API UINT WINAPI RealizePalette(HDC hdc);
VPLAT_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);

// ---------------------------------------------------------------- attributes

VPLAT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
VPLAT_API COLORREF WINAPI GetTextColor(HDC hdc);
VPLAT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
VPLAT_API COLORREF WINAPI GetBkColor(HDC hdc);
VPLAT_API int WINAPI SetBkMode(HDC hdc, int mode);
VPLAT_API int WINAPI GetBkMode(HDC hdc);
VPLAT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
VPLAT_API UINT WINAPI GetTextAlign(HDC hdc);
VPLAT_API int WINAPI SetROP2(HDC hdc, int rop2);
VPLAT_API int WINAPI GetROP2(HDC hdc);
VPLAT_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
VPLAT_API int WINAPI GetPolyFillMode(HDC hdc);
VPLAT_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
VPLAT_API int WINAPI GetStretchBltMode(HDC hdc);
VPLAT_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
VPLAT_API COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
VPLAT_API COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
VPLAT_API int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
VPLAT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);

// ---------------------------------------------------------------- coordinate spaces

// The DC's layout: LAYOUT_RTL for a DC of a window laid out right to left
// (WS_EX_LAYOUTRTL), for a memory DC made compatible with such a DC, or set
// with SetLayout; else 0. The stand-in keeps the layout as a flag: drawing
// is not mirrored, so code that mirrors its own coordinates by the layout
// shows where it put things. GDI_ERROR for no DC.
VPLAT_API DWORD WINAPI GetLayout(HDC hdc);
// Sets the layout (0 or LAYOUT_RTL; another value ERROR_INVALID_PARAMETER):
// the old one, GDI_ERROR on failure.
VPLAT_API DWORD WINAPI SetLayout(HDC hdc, DWORD layout);
VPLAT_API int WINAPI SetMapMode(HDC hdc, int mode);
VPLAT_API int WINAPI GetMapMode(HDC hdc);
VPLAT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
VPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
VPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
VPLAT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
VPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
VPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
VPLAT_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
VPLAT_API int WINAPI SetGraphicsMode(HDC hdc, int iMode);
VPLAT_API int WINAPI GetGraphicsMode(HDC hdc);
// Needs GM_ADVANCED.
VPLAT_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
VPLAT_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf);
VPLAT_API BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
VPLAT_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
VPLAT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);

// ---------------------------------------------------------------- regions and clipping

VPLAT_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
VPLAT_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
VPLAT_API HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
VPLAT_API HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
VPLAT_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
VPLAT_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
VPLAT_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
VPLAT_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
VPLAT_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
VPLAT_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// A copy of the region (device coordinates) becomes the clip region; null removes it.
VPLAT_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
VPLAT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// Logical coordinates, through the DC's transforms.
VPLAT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
VPLAT_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
VPLAT_API int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
// The clip box in logical coordinates.
VPLAT_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// A copy of the clip region into hrgn: 1, or 0 when the DC has none.
VPLAT_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);

}  // extern "C"
