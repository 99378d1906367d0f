// Bitmap, icon and palette records of the platform's graphics interface, and
// the calls on bitmap and icon objects that resources hand out (LoadBitmapW,
// LoadIconW). The records keep the platform's 64-bit sizes; a packed DIB in a
// resource is a BITMAPINFOHEADER (or BITMAPCOREHEADER), its colour table and
// its bits.
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"

// ---------------------------------------------------------------- DIB records

// The header of a device-independent bitmap (40 bytes). A negative biHeight
// means the rows are stored top-down.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The older 12-byte DIB header: 16-bit sizes, colour table of RGBTRIPLEs.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

// A colour table entry: blue, green, red, reserved.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// A colour table entry of a core DIB: blue, green, red.
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

// A DIB header followed by its colour table (declared with one entry).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFO = BITMAPINFO*;
static_assert(sizeof(BITMAPINFO) == 44);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// ---------------------------------------------------------------- objects

// What GetObjectW tells of a bitmap (32 bytes on the 64-bit platform).
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row, a multiple of 2
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // null for a device-dependent bitmap
};
using PBITMAP = BITMAP*;
using LPBITMAP = BITMAP*;
static_assert(sizeof(BITMAP) == 32);

// The parts of an icon: GetIconInfo hands out new copies of both bitmaps,
// which the caller deletes with DeleteObject.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;
static_assert(sizeof(ICONINFO) == 32);

// A logical palette entry: red, green, blue, flags.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;
static_assert(sizeof(PALETTEENTRY) == 4);

// A logical palette, declared with one entry (palVersion 0x300).
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
using PLOGPALETTE = LOGPALETTE*;
using LPLOGPALETTE = LOGPALETTE*;
static_assert(sizeof(LOGPALETTE) == 8);

// Object types (GetObjectType).
constexpr DWORD OBJ_BITMAP = 7;

extern "C" {
// Deletes a graphics object; FALSE for a handle that names none.
VPLAT_API BOOL WINAPI DeleteObject(HGDIOBJ object);
// Describes a graphics object: for a bitmap a BITMAP. A null buffer answers
// the size needed; a buffer too small for the record answers 0.
VPLAT_API int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer);
// Destroys an icon made for the caller; a shared icon (LoadIconW) stays, as
// it belongs to its module, and the call answers TRUE.
VPLAT_API BOOL WINAPI DestroyIcon(HICON icon);
// The hot spot and copies of the mask and colour bitmaps of an icon.
VPLAT_API BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
}
