// Painting windows. Every window has its own pixels (its window rectangle,
// 32 bits per pixel); a window DC draws into them with the application-side
// GDI, so what a window procedure draws can be looked at and saved as PNG
// (driver.h). Invalidated areas make the window's thread see WM_PAINT when
// its queue holds no posted message.
#pragma once

#include "vplat/types.h"

// What BeginPaint fills: the DC, whether the background still needs erasing
// (WM_ERASEBKGND answered 0) and the area to paint.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
static_assert(sizeof(PAINTSTRUCT) == 72);

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// DrawIconEx flags.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = DI_MASK | DI_IMAGE;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

extern "C" {

// Adds a rectangle of the client area (null: all of it) to the window's
// update area; `erase` asks for WM_ERASEBKGND at the next BeginPaint. A null
// window invalidates every top-level window.
VPLAT_API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
VPLAT_API BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
// Starts painting: WM_NCPAINT when the frame needs it, WM_ERASEBKGND when
// the update area asks for erasing, then a DC clipped to the update area,
// which becomes valid.
VPLAT_API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
VPLAT_API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A DC on the window's client area (GetWindowDC: the whole window); no
// window or the desktop: the screen. Given back with ReleaseDC.
VPLAT_API HDC WINAPI GetDC(HWND hwnd);
VPLAT_API HDC WINAPI GetWindowDC(HWND hwnd);
VPLAT_API int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
// Sends WM_PAINT now when the window has an update area.
VPLAT_API BOOL WINAPI UpdateWindow(HWND hwnd);
// Invalidates or validates a rectangle (or a region's box) of the window,
// and its children with RDW_ALLCHILDREN; RDW_UPDATENOW paints at once.
VPLAT_API BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// Draws an icon at (x, y), cx by cy (0: the icon's own size, or the system
// icon size with DI_DEFAULTSIZE): the mask ANDed and the picture XORed
// (DI_NORMAL); a picture with an alpha channel shows only where its alpha
// is at least one half. With a brush the icon is drawn over that brush off
// screen first and the whole square copied.
VPLAT_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker_free,
                                 UINT flags);
// DrawIconEx at the system icon size.
VPLAT_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);

}  // extern "C"
