// Small helpers every part of tamsui's user interface uses: message boxes
// from the resource module's strings, and the printer's model type.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

// Shows `text` (a string id of the resource module when below 0x10000)
// with the caption string "Attention"; the MessageBoxW answer, 0 when a
// string cannot be loaded.
int ShowResourceMessage(HWND owner, const WCHAR* text, UINT type);

// The printer type of the printer's model: the PPD's "*Product" asked of
// the printer-function module. False (logged) when the module does not
// know it.
[[nodiscard]] bool GetPrinterType(HANDLE printer, WORD* type);

// A string of the resource module into `buffer` of `chars` characters;
// false when the module or the string is missing.
[[nodiscard]] bool LoadResourceString(UINT id, WCHAR* buffer, int chars);

}  // namespace tamsui
