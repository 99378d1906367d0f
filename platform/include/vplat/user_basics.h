// The few window-manager calls a graphics DLL makes before the headless
// window manager exists: the owner of its message boxes and the screen DC it
// enumerates fonts on.
#pragma once

#include "vplat/types.h"

extern "C" {

// The window of the foreground application; a printing service has none, so
// a message box it shows has no owner (null).
VPLAT_API HWND WINAPI GetActiveWindow();
// The desktop window: always the same non-null handle.
VPLAT_API HWND WINAPI GetDesktopWindow();
// A DC of a window's client area; for the desktop (or null) a DC of the
// screen, compatible with it. Give it back with ReleaseDC.
VPLAT_API HDC WINAPI GetDC(HWND hwnd);
// 1 when the DC came from GetDC and is now released, else 0.
VPLAT_API int WINAPI ReleaseDC(HWND hwnd, HDC hdc);

}  // extern "C"
