// The entry points of the host's user-interface DLL.
#include <cstring>
#include <map>
#include <mutex>

#include "pshost/core/entry.h"
#include "pshost/core/plugins.h"
#include "pshost/ui/core_ui.h"
#include "pshost/ui/sheets.h"
#include "vplat/devcaps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// The plug-in and settings of one call that is not a sheet.
struct Session {
  // Declared before the plug-in so that it goes after it: the plug-in is released while the
  // context whose obj its calls were handed still exists.
  UiContext ctx;
  // Null for a printer without a usable plug-in; open still succeeds then, so callers test this
  // before they use it.
  std::unique_ptr<UiPlugin> plugin;
  std::vector<std::uint8_t> devmode;

  // The session of a printer: its PPD, its installable options and its
  // plug-in. False when the driver or the PPD cannot be read.
  bool open(HANDLE printer, std::u16string_view name) {
    const auto files = driver_files(printer);
    auto features = files ? load_feature_set(files->ppd) : nullptr;
    if (!features) return false;
    // The handle is borrowed: the session never closes it, so whoever opened it must keep it open
    // as long as the session is used.
    ctx.printer = printer;
    ctx.settings = std::make_unique<Settings>(features, name);
    ctx.settings->load_installed(printer);
    plugin = UiPlugin::load(files->ui_plugin);
    return true;
  }
  // The full DEVMODE: the caller's merged into the defaults.
  void make_devmode(std::span<const std::uint8_t> input, bool convert) {
    // The call wraps a bare pointer to the plug-in's interface, so it may be used only while
    // plugin is held. Without a plug-in, full_devmode gets null for both the call and the module.
    const DevModeCall call = plugin ? plugin->devmode_call() : DevModeCall();
    devmode = full_devmode(*ctx.settings, plugin ? &call : nullptr, plugin ? plugin->module() : nullptr, ctx.printer,
                           &ctx.obj, input, convert);
  }
};

// The plug-in sessions of printer handles with a DC, from the first
// document event to DOCUMENTEVENT_DELETEDC.
struct EventSessions {
  // A session whose DC never got its DOCUMENTEVENT_DELETEDC (the DC's
  // creation failed) is destroyed at unload: the contexts' register must
  // still be there then.
  EventSessions() { make_context_register(); }
  // Guards by_printer; DrvDocumentEvent takes it to find or make a session and again to drop one,
  // but not around the plug-in's own call.
  std::mutex m;
  std::map<HANDLE, std::unique_ptr<Session>> by_printer;
};

EventSessions& event_sessions() {
  // A plain static: it goes with this module when the module is unloaded.
  static EventSessions s;
  return s;
}

// A printer opened by name for the length of one call.
struct OpenedPrinter {
  HANDLE h = nullptr;
  explicit OpenedPrinter(LPWSTR name, ACCESS_MASK access = PRINTER_ACCESS_USE) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    // OpenPrinterW with a null name opens the print server instead of a printer, so a null name
    // leaves h null. Callers test h, and the destructor closes only what was really opened.
    if (name && !OpenPrinterW(name, &h, &defaults)) h = nullptr;
  }
  ~OpenedPrinter() {
    if (h) ClosePrinter(h);
  }
};

// The document sheet without a sheet: the size of the DEVMODE, or the
// caller's DEVMODE merged into the defaults written to pdmOut.
LONG document_properties(PDOCUMENTPROPERTYHEADER h) {
  // cbSize is tested before the other fields are read, since a shorter structure would not hold
  // them all. The comma expression sets the last error and then yields -1.
  if (!h || h->cbSize < sizeof *h || !h->hPrinter) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  Session s;
  if (!s.open(h->hPrinter, wview(h->pszPrinterName))) return -1;
  // Without DM_IN_BUFFER the input is an empty span, so pdmIn is not looked at and the result is
  // built from the defaults alone.
  s.make_devmode((h->fMode & DM_IN_BUFFER) ? devmode_bytes(h->pdmIn) : std::span<const std::uint8_t>(), false);
  // A mode of 0 or a missing output buffer asks only for the size. The answer is a byte count
  // here, but CPSUI_OK once a DEVMODE has been written.
  if (h->fMode == 0 || !h->pdmOut) return static_cast<LONG>(s.devmode.size());
  if (h->cbOut < s.devmode.size()) return SetLastError(ERROR_INSUFFICIENT_BUFFER), -1;
  std::memcpy(h->pdmOut, s.devmode.data(), s.devmode.size());
  return CPSUI_OK;
}

// Routes compstui's reasons to one Sheet, which lives in UserData from PROPSHEETUI_REASON_INIT to
// PROPSHEETUI_REASON_DESTROY. A reason that comes while UserData is null is answered with -1.
LONG property_sheets(Sheet::Kind kind, PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto sheet = Sheet::open(kind, info, lParam);
      if (!sheet) return -1;
      // Ownership passes to UserData here; from now on only the PROPSHEETUI_REASON_DESTROY case
      // deletes the sheet.
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet.release());
      info->Result = CPSUI_OK;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
      return sheet ? sheet->info_header(lParam) : -1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
      return sheet ? sheet->set_result(lParam) : -1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      // Takes ownership back, so the sheet is deleted when this case returns, after destroy() has
      // given its answer. UserData is cleared so that a later reason finds no sheet instead of a
      // dangling pointer.
      std::unique_ptr<Sheet> sheet(reinterpret_cast<Sheet*>(info->UserData));
      info->UserData = 0;
      return sheet ? sheet->destroy() : -1;
    }
    default: return -1;
  }
}

// Answers of the host itself, before the plug-in is asked.
DWORD host_capability(const Settings& s, WORD cap, PVOID out) {
  const FeatureSet& fs = s.features();
  switch (cap) {
    case DC_COPIES: return 9999;
    case DC_COLLATE: return fs.find("Collate") ? 1 : 0;
    case DC_DUPLEX: return fs.find("Duplex") ? 1 : 0;
    // The angle in degrees by which landscape is turned from portrait, not a yes or no.
    case DC_ORIENTATION: return 90;
    case DC_COLORDEVICE: return fs.color_device() ? 1 : 0;
    case DC_PAPERS: {
      // The public paper codes of the PPD's sizes.
      const HostFeature* size = fs.find("PageSize");
      if (!size) return 0;
      std::vector<WORD> codes;
      // Each size is selected in a copy to see which public code it yields; the caller's settings
      // keep their own paper size.
      Settings probe = s;
      for (const HostOption& o : size->options) {
        if (!probe.set_option(*size, o.keyword)) continue;
        const WORD code = static_cast<WORD>(probe.public_part().dmPaperSize);
        // Sizes that map to DMPAPER_USER have no public code of their own and are left out, so the
        // count can be smaller than the number of PageSize options.
        if (code != static_cast<WORD>(DMPAPER_USER)) codes.push_back(code);
      }
      // The caller asks twice: with no buffer for the count, then with room for that many WORDs.
      // Three codes take 6 bytes, and both calls return 3.
      if (out) std::memcpy(out, codes.data(), codes.size() * sizeof(WORD));
      return static_cast<DWORD>(codes.size());
    }
    // GDI_ERROR stands for a capability the host does not answer; the plug-in is still asked and
    // may replace it.
    default: return GDI_ERROR;
  }
}

}  // namespace
}  // namespace vplat::pshost

using namespace vplat::pshost;

VPLAT_DLL_ENTRY(host_module_entry)
using vplat::wview;

VPLAT_EXPORT LONG CALLBACK DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  return guarded(
      [&]() -> LONG {
        // No info structure means no sheet is to be shown: lParam is then the document header
        // itself, not compstui's parameter.
        if (!pPSUIInfo) return document_properties(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam));
        return property_sheets(Sheet::Kind::kDocument, pPSUIInfo, lParam);
      },
      -1);
}

VPLAT_EXPORT LONG CALLBACK DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  return guarded(
      [&]() -> LONG {
        if (!pPSUIInfo) return SetLastError(ERROR_INVALID_PARAMETER), -1;
        return property_sheets(Sheet::Kind::kDevice, pPSUIInfo, lParam);
      },
      -1);
}

VPLAT_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                           DWORD fMode) {
  return guarded(
      [&]() -> BOOL {
        if (!pcbNeeded || (fMode != CDM_CONVERT && fMode != CDM_CONVERT351 && fMode != CDM_DRIVER_DEFAULT))
          return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
        OpenedPrinter printer(pPrinterName);
        // Declared after the printer so that it is destroyed first, while the handle it borrowed
        // is still open.
        Session s;
        if (!printer.h || !s.open(printer.h, wview(pPrinterName))) return FALSE;
        // CDM_DRIVER_DEFAULT ignores pdmIn and yields plain defaults; the two convert modes merge
        // the caller's DEVMODE.
        s.make_devmode(fMode == CDM_DRIVER_DEFAULT ? std::span<const std::uint8_t>() : devmode_bytes(pdmIn), true);
        const LONG size = static_cast<LONG>(s.devmode.size());
        // A size query takes this path too: the needed size is stored and the call still returns
        // FALSE with ERROR_INSUFFICIENT_BUFFER, so callers must read *pcbNeeded and not take FALSE
        // for a lost cause.
        if (!pdmOut || *pcbNeeded < size) {
          *pcbNeeded = size;
          return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
        }
        std::memcpy(pdmOut, s.devmode.data(), s.devmode.size());
        *pcbNeeded = size;
        return TRUE;
      },
      FALSE);
}

VPLAT_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                PDEVMODEW pDevMode) {
  return guarded(
      [&]() -> DWORD {
        Session s;
        if (!s.open(hPrinter, wview(pDeviceName))) return GDI_ERROR;
        s.make_devmode(devmode_bytes(pDevMode), false);
        // The host answers first and may already have filled pvOutput; the plug-in then gets the
        // same buffer and the host's answer to build on.
        const DWORD host = host_capability(*s.ctx.settings, iDevCap, pvOutput);
        if (!s.plugin) return host;
        DWORD answer = host;
        auto part = plugin_part(s.devmode);
        const HRESULT hr = s.plugin->ui()->DeviceCapabilities(
            &s.ctx.obj, hPrinter, pDeviceName, iDevCap, pvOutput, reinterpret_cast<PDEVMODEW>(s.devmode.data()),
            part.empty() ? nullptr : part.data(), host, &answer);
        // Only S_OK lets the plug-in's answer count. Any other code, E_NOTIMPL or even S_FALSE,
        // keeps the host's.
        return hr == S_OK ? answer : host;
      },
      GDI_ERROR);
}

VPLAT_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                         PVOID pvOut) {
  return guarded(
      [&]() -> int {
        EventSessions& all = event_sessions();
        Session* s = nullptr;
        {
          std::lock_guard g(all.m);
          // operator[] inserts an empty slot for a new handle, so a failed open must erase it
          // again; the next event on that handle then makes a fresh attempt.
          auto& slot = all.by_printer[hPrinter];
          if (!slot) {
            slot = std::make_unique<Session>();
            // A printer whose driver cannot be read would print without
            // what its plug-in's events add.
            if (!slot->open(hPrinter, u"")) {
              all.by_printer.erase(hPrinter);
              return DOCUMENTEVENT_FAILURE;
            }
          }
          // The session is held by pointer in a map, so its address stays good when sessions of
          // other printers come and go after the lock is released.
          s = slot.get();
        }
        // Stays the answer when there is no plug-in, when it speaks IPrintOemUI only, or when its
        // DocumentEvent returns anything but S_OK.
        int result = DOCUMENTEVENT_UNSUPPORTED;
        IPrintOemUI2* ui2 = s->plugin ? s->plugin->ui2() : nullptr;
        if (ui2) {
          int answer = 0;
          if (ui2->DocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, &answer) == S_OK) result = answer;
        }
        // A DC refused at its first event gets no DOCUMENTEVENT_DELETEDC.
        if (iEsc == DOCUMENTEVENT_DELETEDC || (iEsc == DOCUMENTEVENT_CREATEDCPRE && result == DOCUMENTEVENT_FAILURE)) {
          std::lock_guard g(all.m);
          // This destroys the session and releases its plug-in, so s must not be used past this
          // point.
          all.by_printer.erase(hPrinter);
        }
        return result;
      },
      DOCUMENTEVENT_FAILURE);
}

VPLAT_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam) {
  return guarded(
      [&]() -> BOOL {
        // Full access is asked because a new printer's options are written to its printer data,
        // which PRINTER_ACCESS_USE does not allow.
        OpenedPrinter printer(pPrinterName, PRINTER_ALL_ACCESS);
        Session s;
        if (!printer.h || !s.open(printer.h, wview(pPrinterName))) return FALSE;
        // A new printer gets its installable options' defaults in printer data.
        if (DriverEvent == PRINTER_EVENT_INITIALIZE) s.ctx.settings->save_installed(printer.h);
        if (!s.plugin) return TRUE;
        return SUCCEEDED(s.plugin->ui()->PrinterEvent(pPrinterName, DriverEvent, Flags, lParam));
      },
      FALSE);
}

VPLAT_EXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) {
  return guarded(
      [&]() -> BOOL {
        if (dwLevel != 3 || !pDriverInfo) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
        DRIVER_INFO_3W info{};
        // Copied into a local structure, so the fields can be read whatever the alignment of the
        // caller's bytes.
        std::memcpy(&info, pDriverInfo, sizeof info);
        const auto files = driver_files(info);
        auto plugin = files ? UiPlugin::load(files->ui_plugin) : nullptr;
        // A driver without a plug-in has nothing to do for the event, and that counts as success.
        if (!plugin) return TRUE;
        return SUCCEEDED(plugin->ui()->DriverEvent(dwDriverEvent, dwLevel, pDriverInfo, lParam));
      },
      FALSE);
}

VPLAT_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  return guarded(
      [&]() -> BOOL {
        if (Level != 1 || !pDriverUpgradeInfo) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
        auto* up = reinterpret_cast<PDRIVER_UPGRADE_INFO_1>(pDriverUpgradeInfo);
        OpenedPrinter printer(up->pPrinterName, PRINTER_ALL_ACCESS);
        // Only the driver's file list is needed here, so no Session is made and the PPD is not
        // read. A printer that could not be opened gives no files and the call fails.
        const auto files = printer.h ? driver_files(printer.h) : std::nullopt;
        if (!files) return FALSE;
        auto plugin = UiPlugin::load(files->ui_plugin);
        if (!plugin) return TRUE;
        return SUCCEEDED(plugin->ui()->UpgradePrinter(Level, pDriverUpgradeInfo));
      },
      FALSE);
}
