// DrvUpgradePrinter and DrvPrinterEvent: a printer whose driver was replaced,
// or that was just made, gets its stored record and settings rewritten in the
// current layout.
#include <string>
#include <string_view>

#include "drivershared/handles.h"
#include "entry/exports.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/font_sub_table.h"
#include "pclcommon/stores/printer_identity.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "sheet/sheet_host.h"

using namespace vorlui;

namespace {

// The printer's record is upgraded and stored, and its stored settings (or,
// without any, the model's defaults) are written back in the current
// layout; then the font substitution table is made sure of. 1 done, 0 when
// a step before the settings are written fails.
int UpgradeStoredSettings(HANDLE printer, ModelContext* model) {
  const GlobalPtr<std::uint8_t> record = GlobalAllocZeroed<std::uint8_t>(kPrinterDataRecordBytes);
  if (!record || UpgradePrinterData(printer, record.get(), model) != 1 || !SavePrinterData(printer, record.get(), 1))
    return 0;
  const GlobalPtr<std::uint8_t> device = GlobalAllocZeroed<std::uint8_t>(kSnapshotDeviceBlockBytes);
  if (!device) return 0;
  void* tmb = nullptr;
  std::int32_t tmb_size = 0;
  if (!LoadSettingsSnapshot(printer, nullptr, kSnapshotInPrinterData, nullptr, device.get(), &tmb, &tmb_size) &&
      !ReadDefaultDeviceSettings(printer, device.get()))
    return 0;
  const GlobalPtr<void> held(tmb);
  if (!SaveSettingsSnapshot(printer, nullptr, kSnapshotInPrinterData, nullptr, 0, device.get(), tmb, tmb_size))
    return 0;
  // An upgrade that keeps the settings but cannot write the table fails:
  // the printer would print without its font substitutions.
  return EnsureFontSubTable(printer, model) ? 1 : 0;
}

// A printer without an identity gets one; one that cannot be stored now is
// made again at the next look.
void EnsurePrinterId(HANDLE printer) {
  PrinterIdentity id{};
  if (!ReadPrinterId(printer, &id) && CreatePrinterId(printer, &id)) (void)StorePrinterId(printer, id);
}

// The longest "CreateProcess" value taken, in bytes with its terminator.
constexpr DWORD kCreateProcessValueBytes = 260;
constexpr const WCHAR* kCreateProcessValue = u"CreateProcess";

// The program of a command line: the quoted first part, or the part up to
// the first blank. Empty when a quote is not closed.
std::u16string_view CommandProgram(std::u16string_view line) {
  if (!line.empty() && line.front() == u'"') {
    const std::size_t close = line.find(u'"', 1);
    return close == std::u16string_view::npos ? std::u16string_view() : line.substr(1, close - 1);
  }
  return line.substr(0, line.find_first_of(u" \t"));
}

// A full path: a drive and a backslash, so that no search order can put
// another program in its place.
bool IsFullPath(std::u16string_view path) {
  return path.size() > 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
         path[1] == u':' && path[2] == u'\\';
}

// The program the model's machine-wide key names to run when a printer is
// made. The command is taken only from the machine's registry (users cannot
// write there), only as a text within its size, and only when it names its
// program by full path; that program is given as the application name and
// inherits none of the spooler's handles.
void StartInitialisationProgram(ModelContext* model) {
  ModelText path;
  if (ReadModelRegistryPath(model->model, 0, path) != kPclOk || !path.present()) return;
  const std::u16string key_path(path.view());
  const UniqueRegKey key = OpenRegKey(HKEY_LOCAL_MACHINE, key_path.c_str(), KEY_QUERY_VALUE);
  if (!key) return;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kCreateProcessValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size == 0 || size > kCreateProcessValueBytes)
    return;
  WCHAR text[kCreateProcessValueBytes / sizeof(WCHAR) + 1] = {};
  if (RegQueryValueExW(key.get(), kCreateProcessValue, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ || size > kCreateProcessValueBytes)
    return;
  std::u16string line(text);
  const std::u16string program(CommandProgram(line));
  if (!IsFullPath(program)) return;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                      &startup, &process))
    return;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD, LPARAM) {
  TraceEnter(u"DrvPrinterEvent");
  // The event answers TRUE whatever fails: the printer is made either way.
  // A printer left without its stored settings keeps the error of the step
  // that failed as the last error, so that whoever made it can name it.
  DWORD unset = ERROR_SUCCESS;
  const auto note_unset = [&unset] {
    const DWORD cause = GetLastError();
    unset = cause != ERROR_SUCCESS ? cause : ERROR_GEN_FAILURE;
  };
  if (pPrinterName && (DriverEvent == PRINTER_EVENT_ADD_CONNECTION || DriverEvent == PRINTER_EVENT_INITIALIZE)) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (OpenPrinterW(pPrinterName, &opened, &all)) {
      const UniquePrinter printer(opened);
      (void)WriteUserModeDriverName(printer.get());
      if (DriverEvent == PRINTER_EVENT_INITIALIZE) {
        if (const UniqueModelContext model(OpenModelDatabase(printer.get())); model) {
          EnsurePrinterId(printer.get());
          SetLastError(ERROR_SUCCESS);
          if (!UpgradeStoredSettings(printer.get(), model.get())) note_unset();
          (void)AddModelForms(printer.get(), model.get());
          StartInitialisationProgram(model.get());
        } else {
          note_unset();
        }
      }
    } else if (DriverEvent == PRINTER_EVENT_INITIALIZE) {
      note_unset();
    }
  }
  TraceExit(u"DrvPrinterEvent");
  if (unset != ERROR_SUCCESS) SetLastError(unset);
  return TRUE;
}

BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  TraceEnter(u"DrvUpgradePrinter");
  BOOL result = FALSE;
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (Level != 1 || !info || !info->pPrinterName || !OpenPrinterW(info->pPrinterName, &printer, &all)) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    if (const UniqueModelContext model(OpenModelDatabase(printer)); model) {
      EnsurePrinterId(printer);
      AddModelForms(printer, model.get());
      result = UpgradeStoredSettings(printer, model.get()) ? TRUE : FALSE;
    }
    ClosePrinter(printer);
  }
  TraceExit(u"DrvUpgradePrinter RetValue = %d", result);
  return result;
}

BOOL WINAPI ExportedUpgradedPrinterData(HANDLE hPrinter, PVOID pBuffer, PDWORD pcbSize) {
  TraceEnter(u"GetUpgradedPrinterData");
  const BOOL result = GetUpgradedPrinterData(hPrinter, pBuffer, pcbSize);
  TraceExit(u"GetUpgradedPrinterData RetValue = %d", result);
  return result;
}
