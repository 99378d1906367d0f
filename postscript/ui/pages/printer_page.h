// The printer-properties page of the device sheet: the printer-wide job
// owner (its choice, name and password), high-speed printing, which turns
// the plug-ins' own processing off, and the device's network address.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

INT_PTR CALLBACK PrinterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tamsui
