// DrvUpgradePrinter: a printer whose driver was replaced gets its stored
// record and settings rewritten in the current layout.
#include "drivershared/handles.h"
#include "entry/exports.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"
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

}  // namespace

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
      PrinterIdentity id{};
      // An id that cannot be stored now is made again at the next look.
      if (!ReadPrinterId(printer, &id) && CreatePrinterId(printer, &id)) (void)StorePrinterId(printer, id);
      AddModelForms(printer, model.get());
      result = UpgradeStoredSettings(printer, model.get()) ? TRUE : FALSE;
    }
    ClosePrinter(printer);
  }
  TraceExit(u"DrvUpgradePrinter RetValue = %d", result);
  return result;
}
