// The spooler's and applications' questions that vorlui answers without a
// sheet of its own, or by opening the document sheet: the DEVMODE's size and
// silent merge, the device capabilities, the colour profile and the check of
// a job's DEVMODE before it prints. Each is a thin layer over the common
// library.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "entry/exports.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_records.h"
#include "sheet/sheet_host.h"

using namespace vorlui;

namespace {

constexpr std::uint8_t kColorProfileItem = 13;  // the model header's profile file name
constexpr std::u16string_view kInvalidDevmode = u"Invalid DEVMODE structure.";
// The document sheet opened over a DEVMODE that it merges and writes back.
constexpr DWORD kAdvancedMode = DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER;
static_assert(kAdvancedMode == 14);

// The document sheet over the header (DM_PROMPT), or the silent merge. With
// the sheet: 1 OK, 0 Cancel, -1 when compstui cannot be had.
LONG RunDocumentProperties(HWND parent, HANDLE printer, LPWSTR device, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = device;
  header.pdmIn = in;
  header.pdmOut = out;
  header.cbOut = out ? static_cast<DWORD>(kDriverDevmodeBytes) : 0;
  header.fMode = mode;
  if (!(mode & DM_PROMPT)) return MergeDocumentPropertiesSilently(&header);
  DWORD result = 0;
  if (RunCommonPropertySheet(parent, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0)
    return -1;
  return static_cast<LONG>(result) == CPSUI_OK ? 1 : 0;
}

// Copies a text into a caller's buffer of `capacity` characters, cut there
// and always terminated; `needed` receives its whole length with the
// terminator. The characters written.
DWORD CopyMessageText(std::u16string_view text, LPWSTR out, DWORD capacity, DWORD* needed) {
  if (needed) *needed = static_cast<DWORD>(text.size() + 1);
  if (!out || capacity == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
  return static_cast<DWORD>(n);
}

}  // namespace

LONG WINAPI DrvDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                  PDEVMODEW pdmInput, DWORD fMode) {
  TraceEnter(u"DrvDocumentProperties");
  LONG result = static_cast<LONG>(kDriverDevmodeBytes);
  if (fMode != 0 && pdmOutput) {
    const LONG answer = RunDocumentProperties(hwnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    result = answer > 0 ? IDOK : answer == 0 ? IDCANCEL : answer;
  }
  TraceExit(u"DrvDocumentProperties RetValue = %ld", result);
  return result;
}

LONG WINAPI DrvAdvancedDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                          PDEVMODEW pdmInput) {
  TraceEnter(u"DrvAdvancedDocumentProperties");
  const LONG value = pdmOutput ? RunDocumentProperties(hwnd, hPrinter, pDeviceName, pdmOutput, pdmInput, kAdvancedMode)
                               : static_cast<LONG>(kDriverDevmodeBytes);
  TraceExit(u"DrvAdvancedDocumentProperties RetValue = %ld", value);
  return value > 0 ? TRUE : FALSE;
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR /*pDeviceName*/, WORD iDevCap, PVOID pvOutput,
                                   PDEVMODEW pDevMode) {
  TraceEnter(u"DrvDeviceCapabilities");
  // The caller's DEVMODE is as long as it says; the merge refuses one whose
  // sizes claim more than a DEVMODE of the driver holds.
  const std::size_t bytes = pDevMode ? static_cast<std::size_t>(pDevMode->dmSize) + pDevMode->dmDriverExtra : 0;
  const auto result =
      static_cast<DWORD>(DeviceCapabilitiesForPrinter(hPrinter, iDevCap, pvOutput, pDevMode, bytes));
  TraceExit(u"DrvDeviceCapabilities RetValue = 0x%08lX", result);
  return result;
}

BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode, PVOID pvProfileData,
                                 ULONG* pcbProfileData, ULONG* pflProfileData) {
  TraceEnter(u"DrvQueryColorProfile");
  BOOL result = FALSE;
  if (hPrinter && pdmSrc && pvProfileData && pcbProfileData && pflProfileData && ulQueryMode == QCP_DEVICEPROFILE) {
    const UniqueModelContext model(OpenModelDatabase(hPrinter));
    ModelText name;
    if (model && ReadModelString(model->model, kColorProfileItem, 0, name) == kPclOk && name.present()) {
      const std::u16string_view text = name.view();
      const ULONG bytes = static_cast<ULONG>((text.size() + 1) * sizeof(char16_t));
      if (*pcbProfileData < bytes) {
        *pcbProfileData = bytes;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
      } else {
        auto* out = static_cast<char16_t*>(pvProfileData);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
        *pflProfileData = QCP_PROFILEDISK;
        result = TRUE;
      }
    }
  }
  TraceExit(u"DrvQueryColorProfile RetValue = %d", result);
  return result;
}

BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  TraceEnter(u"DevQueryPrintEx");
  BOOL result = FALSE;
  if (pDQPInfo) {
    const DEVMODEW* devmode = pDQPInfo->pDevMode;
    result = TRUE;
    if (devmode && CheckQueryPrintValues(devmode, static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra) != 1) {
      CopyMessageText(kInvalidDevmode, pDQPInfo->pszErrorStr, pDQPInfo->cchErrorStr, &pDQPInfo->cchNeeded);
      result = FALSE;
    }
  }
  TraceExit(u"DevQueryPrintEx RetValue = %d", result);
  return result;
}
