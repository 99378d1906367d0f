// Drawing on a DC: lines and shapes with the selected pen and brush, paths,
// rectangle fills, bit-block transfers and device-independent bitmaps, text
// with the selected font, and font enumeration.
#pragma once

#include "vplat/devmode.h"
#include "vplat/gdi_types.h"
#include "vplat/types.h"

// Raster operations of BitBlt and its kin (ROP3 in bits 16-23).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Text alignment (SetTextAlign).
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;

// ExtTextOutW options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
constexpr UINT ETO_PDY = 0x2000;

// DrawTextW formats.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// Font enumeration: called for each family; 0 stops.
using FONTENUMPROCW = int(CALLBACK*)(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD FontType, LPARAM lParam);

extern "C" {

// ---------------------------------------------------------------- lines and shapes

VPLAT_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
VPLAT_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
VPLAT_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
VPLAT_API BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
VPLAT_API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
VPLAT_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
VPLAT_API BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
VPLAT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
VPLAT_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
VPLAT_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Fills with the DC's brush, or paints black, white or inverts, by the ROP.
VPLAT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Fills a rectangle with a brush (the right and bottom edges left out).
VPLAT_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Draws a one-unit frame with a brush.
VPLAT_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Inverts the colours of a rectangle (the right and bottom edges left out).
VPLAT_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
VPLAT_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
// CLR_INVALID outside the bitmap and on DCs without pixels (printers).
VPLAT_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// ---------------------------------------------------------------- paths

VPLAT_API BOOL WINAPI BeginPath(HDC hdc);
VPLAT_API BOOL WINAPI EndPath(HDC hdc);
VPLAT_API BOOL WINAPI AbortPath(HDC hdc);
VPLAT_API BOOL WINAPI CloseFigure(HDC hdc);
VPLAT_API BOOL WINAPI StrokePath(HDC hdc);
VPLAT_API BOOL WINAPI FillPath(HDC hdc);
VPLAT_API BOOL WINAPI StrokeAndFillPath(HDC hdc);
// The path becomes the clip region (RGN_ modes with the current one).
VPLAT_API BOOL WINAPI SelectClipPath(HDC hdc, int mode);

// ---------------------------------------------------------------- bitmaps

VPLAT_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
VPLAT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// A bitmap from a DIB (CBM_INIT: initialised from the bits).
VPLAT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                        const BITMAPINFO* pbmi, UINT iUsage);
constexpr DWORD CBM_INIT = 0x04;
VPLAT_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                               const BITMAPINFO* lpbmi, UINT ColorUse);
// Rows of the bitmap as a 1, 4, 8, 24 or 32-bit DIB; null bits: only the header is filled.
VPLAT_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                               UINT usage);
VPLAT_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
VPLAT_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                 int ySrc, int wSrc, int hSrc, DWORD rop);
// Paints a DIB (1, 4, 8, 16, 24, 32 bits, BI_RGB or BI_BITFIELDS) into a rectangle.
VPLAT_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                   int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                                   const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
VPLAT_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                       UINT ColorUse);

// ---------------------------------------------------------------- text

VPLAT_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// lpDx: advance of each character (with ETO_PDY pairs of x and y advances).
VPLAT_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                                  UINT c, const INT* lpDx);
VPLAT_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
VPLAT_API BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent,
                                            INT* lpnFit, INT* lpnDx, LPSIZE lpSize);
VPLAT_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
VPLAT_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
VPLAT_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer);
VPLAT_API BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
// Text in a rectangle (single line, word breaks, alignment, '&' prefixes
// underlined unless DT_NOPREFIX); answers the text height.
VPLAT_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// The font families of the DC (TrueType families, and a printer's own
// fonts), or the faces of one family.
VPLAT_API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
// With TCI_SRCCHARSET lpSrc is the character set itself, not a pointer to it.
VPLAT_API BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);

}  // extern "C"
