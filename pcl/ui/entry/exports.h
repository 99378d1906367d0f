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

// An application's DocumentProperties: the DEVMODE size (1532) for fMode 0
// or no output; otherwise the document sheet (DM_PROMPT) or the silent
// merge, answering IDOK, IDCANCEL or a negative failure.
VPLAT_EXPORT LONG WINAPI DrvDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                               PDEVMODEW pdmInput, DWORD fMode);
// The document sheet over pdmInput, written to pdmOutput: TRUE for OK.
VPLAT_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName,
                                                       PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
// One device capability for the printer with the caller's DEVMODE merged in.
VPLAT_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                PDEVMODEW pDevMode);
// The name of the model's colour profile file: TRUE with the name; FALSE
// for a missing argument, another query, a model without a profile, or a
// buffer too small (its size needed stored, ERROR_INSUFFICIENT_BUFFER).
VPLAT_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode,
                                              PVOID pvProfileData, ULONG* pcbProfileData, ULONG* pflProfileData);
// Whether a job's DEVMODE may print: FALSE with the reason for one whose
// header does not pass.
VPLAT_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);

// A printer's events: a connection added writes the rendering module's name;
// a printer made (PRINTER_EVENT_INITIALIZE) also gets its identity, its
// stored settings in the current layout, the model's forms and the start of
// the program the model's machine-wide key names. Always TRUE.
VPLAT_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);

// A replaced driver's printer (level 1): its identity made when it has
// none, the model's forms added, the stored record and settings rewritten
// in the current layout. FALSE with ERROR_INVALID_PARAMETER for another
// level, no record or a printer that does not open for administration.
VPLAT_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);

// The document sheet: with a PROPSHEETUI_INFO the sheet function compstui
// calls (lParam as compstui gives it), without one the silent form, whose
// lParam is a DOCUMENTPROPERTYHEADER. 1 success, -1 failure; the silent
// form answers the DEVMODE size for a size query.
VPLAT_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The device sheet's sheet function. 1 success, -1 failure.
VPLAT_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The device sheet shown over `hWnd`: TRUE when it ended with OK.
VPLAT_EXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);

// The printer's stored settings record in the current layout (4472 bytes):
// without a buffer, *pcbSize 0 is answered with the size and TRUE; with a
// buffer of at least that size, the record upgraded into it; FALSE for a
// null size, a smaller buffer or a record that cannot be built. Exported
// under the name the common library gives its C++ function, which this
// declaration cannot share in the same scope: the label names the symbol.
VPLAT_EXPORT BOOL WINAPI ExportedUpgradedPrinterData(HANDLE hPrinter, PVOID pBuffer, PDWORD pcbSize) __asm__(
    "GetUpgradedPrinterData");
