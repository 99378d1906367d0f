// The printer-properties page of the device sheet: the printer-wide job
// owner (its choice, name and password), high-speed printing, which turns
// the plug-ins' own processing off, and the device's network address.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

INT_PTR CALLBACK PrinterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The printer page among the children of `sheet` forgets the device address
// it holds, so that a hand-changed installable option is not saved with an
// address read from a device it no longer describes; false when the sheet
// has no printer page.
bool ClearPrinterPageAddress(HWND sheet);

}  // namespace tamsui
