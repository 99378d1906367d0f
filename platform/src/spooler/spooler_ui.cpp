// The user-interface side of a printer's driver as the spooler, applications
// and the printers folder use it: DocumentPropertiesW, PrinterPropertiesW and
// the printers folder's document sheets (each through compstui, with the
// spooler's own sheet function around the driver's), and the spooler's calls
// of DrvConvertDevMode, DevQueryPrintEx and DrvUpgradePrinter.
#include <algorithm>
#include <cstring>
#include <functional>

#include "spooler/spooler_internal.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/modules.h"
#include "vplat/user/message_box.h"

namespace vplat::spl {
namespace {

// The sheets' titles, in the system's printui.dll.
constexpr UINT kPreferencesTitle = 15380;
constexpr UINT kDefaultsTitle = 15381;
constexpr UINT kDocumentTitle = 15382;
// The printers folder's words for settings it could not save.
constexpr UINT kNotSavedText = 15383;

// A module loaded for one call.
class Loaded {
 public:
  explicit Loaded(HMODULE m = nullptr) : m_(m) {}
  ~Loaded() {
    if (m_) FreeLibrary(m_);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  HMODULE get() const { return m_; }
  template <typename F>
  F entry(const char* name) const {
    return m_ ? reinterpret_cast<F>(GetProcAddress(m_, name)) : nullptr;
  }

 private:
  HMODULE m_;
};

// A printer opened for one call.
class Opened {
 public:
  Opened(std::u16string_view name, ACCESS_MASK access) {
    std::u16string n(name);
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    if (!OpenPrinterW(n.data(), &h_, &d)) h_ = nullptr;
  }
  ~Opened() {
    if (h_) ClosePrinter(h_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// The user-interface DLL of the printer's driver: its configuration file.
HMODULE load_ui_module(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<std::uint8_t> buffer(needed);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  return LoadLibraryW(info->pConfigFile);
}

std::u16string printer_name(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<std::uint8_t> buffer(needed);
  if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return std::u16string(wview(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName));
}

// A stored DEVMODE of the printer: the current user's documents start from
// level 2's (the user's own, else the printer's), level 8's is the
// printer's alone. Empty when there is none; nullopt, the spooler's error
// set, when it cannot be read: a caller then fails rather than go on from
// the driver's defaults in place of the user's.
std::optional<std::vector<std::uint8_t>> printer_devmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return std::nullopt;
  std::vector<std::uint8_t> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return std::nullopt;
  const DEVMODEW* dm = level == 8 ? reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode
                                  : reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
  if (!dm) return std::vector<std::uint8_t>();
  auto bytes = devmode_bytes(dm);
  if (!bytes) SetLastError(ERROR_INVALID_DATA);
  return bytes;
}

// The rights of a caller's handle.
ACCESS_MASK rights_of(HANDLE printer) {
  std::lock_guard g(machine_db_lock());
  DWORD error = 0;
  const PrinterHandle* st = find_handle(printer, error);
  return st ? st->access : 0;
}

// ---------------------------------------------------------------- the spooler's sheets

// Every sheet of a printer's driver opens as the platform opens it: compstui
// calls the spooler's own sheet function first, which adds the driver's
// with CPSFUNC_ADD_PFNPROPSHEETUIW and names the sheet, so the driver is
// never asked for the sheet's header.
struct SpoolerSheet {
  PFNPROPSHEETUI driver = nullptr;
  LPARAM driver_param = 0;  // the driver's DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER
  std::u16string title;
  DWORD title_flags = 0;  // PSUIHDRF_ flags of the title
  // What an OK result keeps (the printers folder's DEVMODE); null: nothing.
  std::function<void()> kept;
  // The driver's sheet function gave its result (PROPSHEETUI_REASON_SET_RESULT).
  bool reported = false;
  // Why, when that result was a failure: the sheet's end may set others.
  DWORD failure = ERROR_SUCCESS;
};

LONG CALLBACK spooler_function(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto* f = reinterpret_cast<SpoolerSheet*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      const LONG_PTR added =
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(f->driver),
                                f->driver_param);
      info->Result = CPSUI_CANCEL;
      return added ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      h->Flags = f->title_flags;
      h->pTitle = f->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      info->Result = static_cast<ULONG_PTR>(r->Result);
      f->reported = true;
      if (static_cast<LONG>(r->Result) < 0) f->failure = GetLastError();
      if (r->Result == CPSUI_OK && f->kept) f->kept();
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
  }
  return -1;
}

// The sheet's answer; *result the result the driver's sheet function gave
// at its last PROPSHEETUI_REASON_SET_RESULT.
LONG run_sheet(HWND owner, SpoolerSheet& sheet, DWORD* result = nullptr) {
  Loaded compstui(LoadLibraryW(u"compstui.dll"));
  const auto run = compstui.entry<PFN_CommonPropertySheetUIW>("CommonPropertySheetUIW");
  if (!run) return ERR_CPSUI_GETLASTERROR;
  DWORD given = 0;
  const LONG shown = run(owner, &spooler_function, reinterpret_cast<LPARAM>(&sheet), &given);
  if (result) *result = given;
  return shown;
}

// A text of the printers folder's (printui.dll); empty when printui has no
// such text.
std::u16string folder_text(UINT text_id) {
  Loaded printui(LoadLibraryW((std::u16string(kSystemDirectory) + u"\\printui.dll").c_str()));
  const char16_t* text = nullptr;
  const int n = printui.get() ? LoadStringW(printui.get(), text_id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
  return n > 0 ? std::u16string(text, static_cast<std::size_t>(n)) : std::u16string();
}

// "<printer> <text>" with a text of the printers folder's; empty when
// printui has no such text.
std::u16string folder_title(std::u16string_view printer, UINT text_id) {
  const std::u16string text = folder_text(text_id);
  return text.empty() ? text : std::u16string(printer) + u" " + text;
}

// ---------------------------------------------------------------- the printers folder's document sheets

LONG folder_document_sheet(HWND owner, std::u16string_view name, bool defaults) {
  // The printing defaults are the printer's: who may not administer it sees
  // them without permission.
  Opened admin(name, PRINTER_ALL_ACCESS);
  Opened user(name, PRINTER_ACCESS_USE);
  const HANDLE printer = admin.get() ? admin.get() : user.get();
  if (!printer) return ERR_CPSUI_GETLASTERROR;
  Loaded ui(load_ui_module(printer));
  const auto driver = ui.entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  SpoolerSheet sheet;
  sheet.title = folder_title(name, defaults ? kDefaultsTitle : kPreferencesTitle);
  if (!driver || sheet.title.empty()) return ERR_CPSUI_GETLASTERROR;

  std::u16string printer_text(name);
  // Printing Defaults edit the printer's own; Printing Preferences the
  // user's, which start as the printer's.
  const auto stored = printer_devmode(printer, defaults ? 8 : 2);
  if (!stored) return ERR_CPSUI_GETLASTERROR;
  std::vector<std::uint8_t> in = *stored;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = printer_text.data();
  const LONG needed = driver(nullptr, reinterpret_cast<LPARAM>(&header));
  if (needed <= 0) return ERR_CPSUI_GETLASTERROR;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
  header.pdmIn = in.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(in.data());
  header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
  header.cbOut = static_cast<DWORD>(out.size());
  header.fMode = DM_OUT_BUFFER | DM_USER_DEFAULT | (in.empty() ? 0 : DM_IN_BUFFER);
  if (defaults && !(rights_of(printer) & PRINTER_ACCESS_ADMINISTER)) header.fMode |= DM_NOPERMISSION;

  sheet.driver = driver;
  sheet.driver_param = reinterpret_cast<LPARAM>(&header);
  sheet.title_flags = PSUIHDRF_EXACT_PTITLE;
  // The DEVMODE the driver answers with OK becomes the user's (level 9) or
  // the printer's (level 8). One that cannot be saved is told, and the
  // sheet's answer is the failure.
  DWORD not_saved = ERROR_SUCCESS;
  sheet.kept = [&] {
    // A sheet shown without the permission to change it has nothing to save.
    if (header.fMode & DM_NOPERMISSION) return;
    PRINTER_INFO_9W keep{header.pdmOut};
    if (!SetPrinterW(printer, defaults ? 8 : 9, reinterpret_cast<LPBYTE>(&keep), 0))
      not_saved = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
  };
  const LONG shown = run_sheet(owner, sheet);
  if (not_saved == ERROR_SUCCESS) return shown;
  std::u16string text = folder_text(kNotSavedText);
  if (const auto at = text.find(u"%1"); at != std::u16string::npos) {
    const std::string number = std::to_string(not_saved);
    text.replace(at, 2, std::u16string(number.begin(), number.end()));
  }
  if (!text.empty()) MessageBoxW(owner, text.c_str(), sheet.title.c_str(), MB_OK | MB_ICONERROR);
  SetLastError(not_saved);
  return ERR_CPSUI_GETLASTERROR;
}

}  // namespace
}  // namespace vplat::spl

using namespace vplat;
using namespace vplat::spl;

extern "C" {

LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
  VPLAT_FAIL_POINT("DocumentPropertiesW", ERROR_INVALID_HANDLE, -1);
  std::unique_ptr<Opened> opened;
  if (!hPrinter) {
    opened = std::make_unique<Opened>(wview(pDeviceName), PRINTER_ACCESS_USE);
    hPrinter = opened->get();
    if (!hPrinter) return -1;
  }
  Loaded ui(load_ui_module(hPrinter));
  const auto sheets = ui.entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  if (!sheets) return -1;
  std::u16string name = pDeviceName ? std::u16string(wview(pDeviceName)) : printer_name(hPrinter);
  DOCUMENTPROPERTYHEADER h{};
  h.cbSize = sizeof h;
  h.hPrinter = hPrinter;
  h.pszPrinterName = name.data();
  // The driver tells the size of its DEVMODE first; the output buffer is
  // taken to be of that size.
  const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&h));
  if (fMode == 0 || !pDevModeOutput || size <= 0) return size;
  // A call without a DEVMODE of its own starts from the user's defaults
  // (the user's own, else the printer's), handed to the driver as its input.
  std::vector<std::uint8_t> user_defaults;
  if (!(fMode & DM_IN_BUFFER) || !pDevModeInput) {
    auto stored = printer_devmode(hPrinter, 2);
    if (!stored) return -1;
    user_defaults = std::move(*stored);
    pDevModeInput = user_defaults.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(user_defaults.data());
    fMode = user_defaults.empty() ? fMode & ~DWORD{DM_IN_BUFFER} : fMode | DM_IN_BUFFER;
  }
  h.pdmIn = pDevModeInput;
  h.pdmOut = pDevModeOutput;
  h.cbOut = static_cast<DWORD>(size);
  h.fMode = fMode;
  if (!(fMode & DM_IN_PROMPT)) return sheets(nullptr, reinterpret_cast<LPARAM>(&h));
  SpoolerSheet sheet;
  sheet.driver = sheets;
  sheet.driver_param = reinterpret_cast<LPARAM>(&h);
  sheet.title = folder_title(name, kDocumentTitle);
  sheet.title_flags = PSUIHDRF_EXACT_PTITLE;
  if (sheet.title.empty()) return -1;
  // The user's OK is the application's only when the driver handed its
  // DEVMODE back: a driver that could not, or never gave its result, fails
  // the call.
  DWORD result = 0;
  const LONG shown = run_sheet(hWnd, sheet, &result);
  if (shown < 0) return -1;
  if (shown == CPSUI_OK && !sheet.reported) return SetLastError(ERROR_GEN_FAILURE), -1;
  if (shown == CPSUI_OK && static_cast<LONG>(result) < 0) {
    if (sheet.failure != ERROR_SUCCESS) SetLastError(sheet.failure);
    return -1;
  }
  return shown == CPSUI_OK && result == CPSUI_OK ? IDOK : IDCANCEL;
}

BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
  VPLAT_FAIL_POINT("PrinterPropertiesW", ERROR_INVALID_HANDLE, FALSE);
  Loaded ui(load_ui_module(hPrinter));
  const auto sheets = ui.entry<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
  if (!sheets) return FALSE;
  std::u16string name = printer_name(hPrinter);
  DEVICEPROPERTYHEADER h{};
  h.cbSize = sizeof h;
  h.Flags = (rights_of(hPrinter) & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
  h.hPrinter = hPrinter;
  h.pszPrinterName = name.data();
  SpoolerSheet sheet;
  sheet.driver = sheets;
  sheet.driver_param = reinterpret_cast<LPARAM>(&h);
  sheet.title = name;
  sheet.title_flags = PSUIHDRF_PROPTITLE;
  return run_sheet(hWnd, sheet) == CPSUI_OK ? TRUE : FALSE;
}

}  // extern "C"

namespace vplat {

BOOL convert_devmode(std::u16string_view printer, const DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) {
  Opened p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return FALSE;
  Loaded ui(load_ui_module(p.get()));
  const auto convert = ui.entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  if (!convert) return FALSE;
  std::u16string name(printer);
  return convert(name.data(), const_cast<DEVMODEW*>(in), out, needed, mode);
}

BOOL query_print(std::u16string_view printer, const DEVMODEW* devmode, std::u16string* reason) {
  Opened p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return FALSE;
  Loaded ui(load_ui_module(p.get()));
  const auto query = ui.entry<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  if (!query) return FALSE;
  // The spooler's room for the reason.
  char16_t text[256] = {};
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = p.get();
  info.pDevMode = const_cast<DEVMODEW*>(devmode);
  info.pszErrorStr = text;
  info.cchErrorStr = 256;
  const BOOL ok = query(&info);
  if (reason) *reason = std::u16string(text, std::find(text, text + 255, u'\0'));
  return ok;
}

BOOL upgrade_printer(std::u16string_view printer, std::u16string_view old_driver_directory) {
  Opened p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return FALSE;
  Loaded ui(load_ui_module(p.get()));
  const auto upgrade = ui.entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  if (!upgrade) return FALSE;
  std::u16string name(printer), dir(old_driver_directory);
  DRIVER_UPGRADE_INFO_1 info{name.data(), dir.data()};
  return upgrade(1, reinterpret_cast<LPBYTE>(&info));
}

LONG open_printing_preferences(HWND owner, std::u16string_view printer) {
  return folder_document_sheet(owner, printer, false);
}

LONG open_printing_defaults(HWND owner, std::u16string_view printer) {
  return folder_document_sheet(owner, printer, true);
}

}  // namespace vplat
