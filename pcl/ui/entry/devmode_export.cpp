// DrvConvertDevMode: a thin layer over the common library's conversion.
#include "entry/exports.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/log/trace_log.h"

// Checks the printer name and the size pointer before the library is called, then reduces its
// codes to a BOOL: the two failure codes give FALSE, any other answer TRUE.
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
  TraceEnter(u"DrvConvertDevMode");
  BOOL result = FALSE;
  if (pPrinterName && pcbNeeded) {
    const int r = ConvertDevModeForPrinter(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
    result = r == kDevmodeBufferTooSmall || r == kDevmodeConvertFailed ? FALSE : TRUE;
  }
  TraceExit(u"DrvConvertDevMode RetValue = %d", result);
  return result;
}
