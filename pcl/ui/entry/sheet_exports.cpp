// The property-sheet exports of vorlui: the document and device sheets as
// compstui reaches them, and the legacy device sheet of PrinterProperties.
#include <cstring>

#include "controls/page_data.h"
#include "entry/exports.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/settings/settings_records.h"
#include "sheet/sheet_host.h"

using namespace vorlui;

namespace {

constexpr WORD kLanguageArabic = 0x01;
constexpr WORD kLanguageHebrew = 0x0D;

// The document sheet's result: with OK and DM_UPDATE or DM_COPY the DEVMODE
// the user made goes to the caller's buffer, and the settings extension to
// where the next job finds it. 1, or -1 when there is no buffer of the
// DEVMODE's size or no sheet, or the settings cannot be kept.
LONG FinishDocumentSheet(PPROPSHEETUI_INFO info, const SETRESULT_INFO* result) {
  const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (result->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY))) {
    auto* data = reinterpret_cast<PageData*>(info->UserData);
    if (!header->pdmOut || header->cbOut < kDriverDevmodeBytes || !data || !data->current.settings) return -1;
    std::memcpy(header->pdmOut, data->current.settings, kDriverDevmodeBytes);
    // The DEVMODE again, now saying where the settings extension went.
    if (!SaveDocumentSheetSettings(data)) return -1;
    std::memcpy(header->pdmOut, data->current.settings, kDriverDevmodeBytes);
  }
  info->Result = static_cast<ULONG_PTR>(result->Result);
  return 1;
}

}  // namespace

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  TraceEnter(u"DrvDocumentPropertySheets");
  LONG result = -1;
  if (!pPSUIInfo) {
    result = MergeDocumentPropertiesSilently(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
  } else if (pPSUIInfo->lParamInit) {
    const WORD language = PRIMARYLANGID(GetUserDefaultLangID());
    if (language == kLanguageArabic || language == kLanguageHebrew) SetProcessDefaultLayout(LAYOUT_RTL);
    result = HandlePropertySheetUi(kDocumentSheet, pPSUIInfo, lParam);
    if (result == 0) {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      result = set ? FinishDocumentSheet(pPSUIInfo, set) : -1;
      // An OK whose DEVMODE could not be handed back fails the caller's call.
      if (result < 0) pPSUIInfo->Result = static_cast<ULONG_PTR>(ERR_CPSUI_GETLASTERROR);
    }
  }
  TraceExit(u"DrvDocumentPropertySheets RetValue = %ld", result);
  return result;
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  TraceEnter(u"DrvDevicePropertySheets");
  LONG result = -1;
  if (pPSUIInfo && pPSUIInfo->lParamInit) {
    result = HandlePropertySheetUi(kDeviceSheet, pPSUIInfo, lParam);
    if (result == 0) {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      auto* data = reinterpret_cast<PageData*>(pPSUIInfo->UserData);
      result = -1;
      if (set && SaveDeviceSheetSettings(data)) {
        pPSUIInfo->Result = static_cast<ULONG_PTR>(set->Result);
        result = 1;
      }
    }
  }
  TraceExit(u"DrvDevicePropertySheets RetValue = %ld", result);
  return result;
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  TraceEnter(u"PrinterProperties");
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  header.pszPrinterName = nullptr;
  // Who may not change the printer's data sees the sheet read-only. The
  // question is asked without writing anything to the printer's data.
  header.Flags = MayChangePrinterData(hPrinter) ? 0 : DPS_NOPERMISSION;
  DWORD sheet_result = 0;
  RunCommonPropertySheet(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &sheet_result);
  const BOOL result = static_cast<LONG>(sheet_result) > 0 ? TRUE : FALSE;
  TraceExit(u"PrinterProperties RetValue = %d", result);
  return result;
}
