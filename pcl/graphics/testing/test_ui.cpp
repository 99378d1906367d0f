// A user-interface DLL for printing through vorlgfx before vorlui exists:
// it answers the document events as the driver's UI DLL does as far as
// vorlgfx can take it. At CREATEDCPRE it hands GDI the driver's DEVMODE:
// the model's defaults with the application's DEVMODE merged in. vorlgfx
// answers no private escape yet, so none is sent at STARTDOC.
#include <cstdlib>
#include <cstring>

#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/settings/settings_access.h"
#include "vorldata/setting_ids.h"
#include "vplat/gdi.h"
#include "vplat/windows.h"

namespace {

constexpr std::size_t kBlockBytes = vorl::kSettingsBlockSize;
constexpr std::size_t kDevmodeBytes = vorl::kDriverDevmodeSize;
constexpr std::size_t kRecordBytes = vorl::kPrinterDataRecordSize;

std::size_t DevmodeSize(const DEVMODEW* dm) {
  return dm && dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)
             ? static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra
             : 0;
}

// The driver's DEVMODE for a DC, in a malloc block; null when the model
// cannot be read.
DEVMODEW* DriverDevmode(HANDLE printer, const DEVMODEW* app) {
  ModelContext* context = OpenModelDatabase(printer);
  if (!context) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, kBlockBytes));
  auto* record = static_cast<std::uint8_t*>(std::calloc(1, kRecordBytes));
  WCHAR name[CCHDEVICENAME] = {};
  if (app) std::memcpy(name, app->dmDeviceName, sizeof app->dmDeviceName - sizeof(WCHAR));
  bool ok = block && record && UpgradePrinterData(printer, record, context) &&
            BuildDefaultSettings(context, block, record, name);
  if (ok && app) ok = MergeDevmodeSettings(context, block, app, DevmodeSize(app), record, printer, 2) != 0;
  CloseModelDatabase(context);
  std::free(record);
  if (!ok) {
    std::free(block);
    return nullptr;
  }
  // The DEVMODE is the first part of the block.
  return reinterpret_cast<DEVMODEW*>(std::realloc(block, kDevmodeBytes));
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitModulePaths(module, nullptr);
    LoadDataAccessLibrary(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    UnloadDataAccessLibrary();
    ResetModulePaths();
  }
  return TRUE;
}
VPLAT_DLL_ENTRY(DllMain)

VPLAT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC, int iEsc, ULONG, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
      if (!pre || !pvOut || cbOut < sizeof(DEVMODEW*)) return DOCUMENTEVENT_FAILURE;
      DEVMODEW* dm = DriverDevmode(hPrinter, pre->pdm);
      if (!dm) return DOCUMENTEVENT_FAILURE;
      *static_cast<DEVMODEW**>(pvOut) = dm;
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      if (pvIn) std::free(*static_cast<DEVMODEW**>(pvIn));
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_SUCCESS;
  }
}
