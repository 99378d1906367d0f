// The exports of vorlui: the module entry, the document events that GDI
// calls on the application's thread, the DEVMODE conversion and the property
// sheets.
//
// Inside vorlui a step of the document events answers as the events do: 1 for
// success, -1 for failure. Other functions that can fail answer true for
// success, or pass on the common library's codes; a header says so where a
// function answers otherwise. These results are [[nodiscard]]: a caller that
// lets one go casts it to void and says why.
#pragma once

#include "vplat/driver_ui.h"
#include "vplat/windows.h"

// The module entry (the image's entry point): sets up the module state at
// process attach and tears it down at detach. Always TRUE.
VPLAT_EXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);

// The document events of a printer DC: 1 success, -1 failure, 0 for an event
// that vorlui does not handle.
VPLAT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// The spooler's DEVMODE conversion: mode CDM_CONVERT brings a DEVMODE to the
// driver's current one, CDM_DRIVER_DEFAULT writes the driver's default.
// FALSE for a missing printer name or size, or when the conversion fails
// (a too small buffer with ERROR_INSUFFICIENT_BUFFER and the size needed).
VPLAT_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                           DWORD fMode);

// The document sheet: with a PROPSHEETUI_INFO the sheet function compstui
// calls (lParam as compstui gives it), without one the silent form, whose
// lParam is a DOCUMENTPROPERTYHEADER. 1 success, -1 failure; the silent
// form answers the DEVMODE size for a size query.
VPLAT_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The device sheet's sheet function. 1 success, -1 failure.
VPLAT_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The device sheet shown over `hWnd`: TRUE when it ended with OK.
VPLAT_EXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
