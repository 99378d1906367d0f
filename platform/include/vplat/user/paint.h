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

// DrawEdge: the edges (an outer and an inner one, each raised or sunken),
// the sides, and how.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;  // the inside filled with the button face
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;  // the rectangle shrinks by the edges drawn
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl: the kind of part, and its look.
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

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

// The dotted focus rectangle, drawn by inverting every other pixel of the
// frame: drawn twice, it is gone.
VPLAT_API BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
// One-pixel edges in the system's 3-D colours on the sides asked for; the
// diagonal edges are not drawn (FALSE, ERROR_NOT_SUPPORTED).
VPLAT_API BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
// A push button, check box or radio button (DFC_BUTTON), or a scroll arrow
// (DFC_SCROLL: up, down, left, right, the combo box's), as the controls draw
// theirs; other kinds are not drawn (FALSE, ERROR_NOT_SUPPORTED).
VPLAT_API BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);

}  // extern "C"
