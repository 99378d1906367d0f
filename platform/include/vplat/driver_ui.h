// The entry points of a printer driver's user-interface DLL as the spooler
// and applications call them, with the records they hand over: the document
// and device property sheets (called by compstui with a PROPSHEETUI_INFO
// whose lParamInit points to the header below, or, for a document without
// a sheet, with no PROPSHEETUI_INFO at all), DEVMODE conversion, device
// capabilities, and the printer, driver and upgrade events.
#pragma once

#include "vplat/devcaps.h"
#include "vplat/devmode.h"
#include "vplat/spooler.h"
#include "vplat/user/compstui.h"

// What a document sheet is for (DrvDocumentPropertySheets).
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;

// DOCUMENTPROPERTYHEADER.fMode: the DocumentProperties modes (spooler.h),
// and these.
// The caller may not change the settings.
constexpr DWORD DM_NOPERMISSION = 0x0020;
// The sheet edits the printer's default settings for the user.
constexpr DWORD DM_USER_DEFAULT = 0x0040;

// What a device sheet is for (DrvDevicePropertySheets).
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;

// DEVICEPROPERTYHEADER.Flags.
constexpr WORD DPS_NOPERMISSION = 0x0001;

// What DevQueryPrintEx is asked: the job's DEVMODE, and room for the
// reason of a refusal (cchNeeded: the characters it needs with the
// terminator).
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  PDEVMODEW pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// DrvUpgradePrinter's level-1 record.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
using PDRIVER_UPGRADE_INFO_1 = DRIVER_UPGRADE_INFO_1*;

// DrvPrinterEvent events.
constexpr int PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
constexpr int PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr int PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr int PRINTER_EVENT_INITIALIZE = 3;
constexpr int PRINTER_EVENT_DELETE = 4;

// DrvDriverEvent events.
constexpr DWORD DRIVER_EVENT_INITIALIZE = 0x00000001;
constexpr DWORD DRIVER_EVENT_DELETE = 0x00000002;

// DrvConvertDevMode modes.
constexpr DWORD CDM_CONVERT = 0x01;
constexpr DWORD CDM_CONVERT351 = 0x02;
constexpr DWORD CDM_DRIVER_DEFAULT = 0x04;

// DrvQueryColorProfile: the query asks for the device's profile, and the
// answer is the name of a profile file.
constexpr ULONG QCP_DEVICEPROFILE = 0;
constexpr ULONG QCP_PROFILEDISK = 2;

// The entry points, looked up by name.
using PFN_DrvDocumentPropertySheets = LONG(CALLBACK*)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
using PFN_DrvDevicePropertySheets = LONG(CALLBACK*)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
using PFN_DrvConvertDevMode = BOOL(WINAPI*)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                            DWORD fMode);
using PFN_DrvDeviceCapabilities = DWORD(WINAPI*)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                 PDEVMODEW pDevMode);
using PFN_DrvPrinterEvent = BOOL(WINAPI*)(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
using PFN_DrvDriverEvent = BOOL(WINAPI*)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
using PFN_DrvUpgradePrinter = BOOL(WINAPI*)(DWORD Level, LPBYTE pDriverUpgradeInfo);
using PFN_DevQueryPrintEx = BOOL(WINAPI*)(PDEVQUERYPRINT_INFO pDQPInfo);
using PFN_DrvDocumentProperties = LONG(WINAPI*)(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                                PDEVMODEW pdmInput, DWORD fMode);
using PFN_DrvAdvancedDocumentProperties = LONG(WINAPI*)(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName,
                                                        PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
using PFN_DrvQueryColorProfile = BOOL(WINAPI*)(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode,
                                               PVOID pvProfileData, ULONG* pcbProfileData, ULONG* pflProfileData);
