// A test printer driver's user-interface DLL: a document sheet and a device
// sheet of one page each (from its own templates), the DEVMODE conversion,
// the print check and the upgrade, each call written as a line into
// c:\sheetui.log.
//
// The document page edits the copies of the DEVMODE; its apply tells
// compstui the sheet's result, and the sheet writes the DEVMODE to pdmOut
// at PROPSHEETUI_REASON_SET_RESULT.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

// Set by entry at process attach. add_page and header hand it to the property sheet code, so that
// the page templates are looked up in this DLL and not in the program that loaded it.
HINSTANCE g_self = nullptr;

// Opens the log for appending and closes it again within the one statement, so each line is in the
// file before the exported call goes on. When the path does not map to a host file, the line is
// dropped.
void note(const std::string& line) {
  if (auto path = vplat::map_path(u"c:\\sheetui.log")) std::ofstream(*path, std::ios::app) << line << "\n";
}

// Pads to at least two digits, so 0 gives "0x00" and 14 gives "0x0e". The longest result,
// "0xffffffff", takes 11 characters with its terminator and fits in b.
std::string hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%02x", static_cast<unsigned>(v));
  return b;
}

std::string narrow(std::u16string_view s) { return vplat::to_utf8(s); }

// The state of one open sheet. INIT allocates it, info->UserData carries it from call to call, the
// page keeps a second pointer in DWLP_USER, and DESTROY deletes it. document is borrowed from the
// caller and stays null for a device sheet.
struct Sheet {
  PFNCOMPROPSHEET com = nullptr;
  HANDLE handle = nullptr;
  LONG_PTR first_page = 0;
  DOCUMENTPROPERTYHEADER* document = nullptr;
  int copies = 1;
};

// Writes a whole DEVMODE or nothing: a null buffer, or one smaller than the structure, is left
// untouched. The result is built fresh, so of the input only the copies survive.
void write_devmode(DEVMODEW* out, DWORD room, LPCWSTR printer, int copies) {
  if (!out || room < sizeof(DEVMODEW)) return;
  DEVMODEW dm{};
  const std::u16string_view name = vplat::wview(printer);
  // dmDeviceName holds 32 characters. Copying at most 31 into the zeroed structure keeps the last
  // one as terminator, so a name of 40 characters is cut to its first 31.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 31), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = static_cast<SHORT>(copies);
  std::memcpy(out, &dm, sizeof dm);
}

INT_PTR CALLBACK page_proc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // At WM_INITDIALOG lParam points to the page's PROPSHEETPAGEW, whose own lParam is the Sheet
    // that add_page stored there. Later messages do not carry it, hence the copy in DWLP_USER.
    auto* s = reinterpret_cast<Sheet*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    if (GetDlgItem(page, 101)) SetDlgItemTextW(page, 101, vplat::from_utf8(std::to_string(s->copies)).c_str());
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no Sheet here, which is why s is tested before
  // use.
  auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(page, DWLP_USER));
  if (message == WM_NOTIFY && s && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    char16_t text[16] = {};
    // An empty field returns 0 characters and keeps the earlier number. The copies are stored
    // before the result is reported, because the SET_RESULT branch writes s->copies to the caller.
    if (GetDlgItemTextW(page, 101, text, 16)) s->copies = std::stoi(narrow(text));
    s->com(s->handle, CPSFUNC_SET_RESULT, s->first_page, CPSUI_OK);
    // A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to say
    // that the answer is there.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

// The sheet's one page, added by handle.
LONG add_page(PPROPSHEETUI_INFO info, Sheet* s, int template_id) {
  s->com = info->pfnComPropSheet;
  s->handle = info->hComPropSheet;
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.hInstance = g_self;
  p.pszTemplate = MAKEINTRESOURCEW(template_id);
  p.pfnDlgProc = &page_proc;
  p.lParam = reinterpret_cast<LPARAM>(s);
  s->first_page = s->com(s->handle, CPSFUNC_ADD_HPROPSHEETPAGE,
                         reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&p)), 0);
  info->UserData = reinterpret_cast<ULONG_PTR>(s);
  // The result starts as cancel, so a sheet closed without an apply reports that; SET_RESULT
  // overwrites it. UserData is set even when the page was refused, so a DESTROY call can still
  // free s.
  info->Result = CPSUI_CANCEL;
  return s->first_page ? 1 : -1;
}

// Only the title's pointer is stored, so the text must outlive this call.
LONG header(PPROPSHEETUI_INFO, LPARAM lParam, LPWSTR title) {
  auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
  h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  h->pTitle = title;
  h->hInst = g_self;
  return 1;
}

BOOL WINAPI entry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = module;
  return TRUE;
}

}  // namespace

VPLAT_DLL_ENTRY(entry)

VPLAT_EXPORT LONG CALLBACK DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  // Without a sheet, lParam is the document header itself; with one, the header comes in
  // info->lParamInit.
  if (!info) {
    auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    if (!h) return -1;
    note("document without a sheet fMode=" + hex(h->fMode));
    // A zero mode or a missing output buffer asks for the size in bytes; otherwise 1 means done.
    if (h->fMode == 0 || !h->pdmOut) return sizeof(DEVMODEW);
    write_devmode(h->pdmOut, h->cbOut, h->pszPrinterName, h->pdmIn ? h->pdmIn->dmCopies : 1);
    return 1;
  }
  auto* s = reinterpret_cast<Sheet*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      note("document INIT fMode=" + hex(h->fMode) + " cbOut=" + std::to_string(h->cbOut) +
           (h->pdmIn ? " in=" + std::to_string(h->pdmIn->dmCopies) : " no in"));
      s = new Sheet;
      s->document = h;
      if (h->pdmIn) s->copies = h->pdmIn->dmCopies;
      return add_page(info, s, 1);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      note("document GET_INFO_HEADER");
      return header(info, lParam, s->document->pszPrinterName);
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      note("document SET_RESULT " + std::to_string(r->Result));
      const DOCUMENTPROPERTYHEADER* h = s->document;
      // Cancel leaves pdmOut untouched, and so does a mode that asks for no output. For example
      // 0x0e contains DM_COPY (2) and is written, while 0x0c has neither DM_COPY nor DM_UPDATE
      // (1).
      if (r->Result == CPSUI_OK && (h->fMode & (DM_UPDATE | DM_COPY)))
        write_devmode(h->pdmOut, h->cbOut, h->pszPrinterName, s->copies);
      info->Result = static_cast<ULONG_PTR>(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      note("document DESTROY");
      delete s;
      info->UserData = 0;
      return 1;
  }
  return -1;
}

VPLAT_EXPORT LONG CALLBACK DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return -1;
  auto* s = reinterpret_cast<Sheet*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
      note("device INIT Flags=" + hex(h->Flags) + " printer=" + narrow(vplat::wview(h->pszPrinterName)));
      return add_page(info, new Sheet, 2);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      note("device GET_INFO_HEADER");
      // Static because header keeps the pointer after this call returns.
      static char16_t title[] = u"Test device";
      return header(info, lParam, title);
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      note("device SET_RESULT " + std::to_string(r->Result));
      info->Result = static_cast<ULONG_PTR>(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      note("device DESTROY");
      delete s;
      info->UserData = 0;
      return 1;
  }
  return -1;
}

VPLAT_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                           DWORD fMode) {
  note("DrvConvertDevMode " + narrow(vplat::wview(pPrinterName)) + " mode=" + std::to_string(fMode) +
       " room=" + std::to_string(pcbNeeded ? *pcbNeeded : -1));
  if (!pcbNeeded) return FALSE;
  // pcbNeeded is the room on entry and the size needed on return, so a caller can pass 0, read the
  // size, allocate and call again.
  if (*pcbNeeded < static_cast<LONG>(sizeof(DEVMODEW))) {
    *pcbNeeded = sizeof(DEVMODEW);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only CDM_CONVERT with an input carries the copies over; other modes get a default DEVMODE with
  // 1 copy.
  write_devmode(pdmOut, static_cast<DWORD>(*pcbNeeded), pPrinterName,
                fMode == CDM_CONVERT && pdmIn ? pdmIn->dmCopies : 1);
  *pcbNeeded = sizeof(DEVMODEW);
  return TRUE;
}

VPLAT_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  note("DevQueryPrintEx copies=" + std::to_string(info && info->pDevMode ? info->pDevMode->dmCopies : 0) +
       " room=" + std::to_string(info ? info->cchErrorStr : 0));
  // TRUE lets the job print: 99 copies pass, 100 are refused.
  if (!info || !info->pDevMode || info->pDevMode->dmCopies <= 99) return TRUE;
  const std::u16string reason = u"Too many copies.";
  info->cchNeeded = static_cast<DWORD>(reason.size() + 1);
  if (info->pszErrorStr && info->cchErrorStr > 0) {
    // The test above keeps cchErrorStr - 1 from wrapping below zero. The reason has 16 characters,
    // so cchNeeded is 17; with room for 8, n is 7 and the caller gets "Too man" and a terminator.
    const std::size_t n = std::min<std::size_t>(reason.size(), info->cchErrorStr - 1);
    std::copy_n(reason.begin(), n, info->pszErrorStr);
    info->pszErrorStr[n] = u'\0';
  }
  return FALSE;
}

VPLAT_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  note("DrvUpgradePrinter level=" + std::to_string(Level) + " printer=" +
       narrow(vplat::wview(info ? info->pPrinterName : nullptr)) +
       " old=" + narrow(vplat::wview(info ? info->pOldDriverDirectory : nullptr)));
  return Level == 1 && info;
}
