// The core of DrvDeviceCapabilities: what the capability handlers are given.
#include <memory>

#include "drivershared/handles.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"

namespace {

// The merge operation of the capability answers: the caller's values are
// taken as the application set them.
constexpr std::uint16_t kMergeAsGiven = 16;

}  // namespace

std::int32_t DeviceCapabilitiesForPrinter(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode,
                                          std::size_t devmode_bytes) {
  std::uint16_t flags = 0;
  const UniqueModelContext context(OpenModelDatabase(printer));
  if (context) flags |= kCapsModelOpen;

  const GlobalPtr<void> settings(AllocSettingsBlock(kRecordKindSettingsBlock));
  const GlobalPtr<void> record(GlobalAlloc(GPTR, kPrinterDataRecordBytes));
  if (context && settings && record) {
    std::int32_t size = static_cast<std::int32_t>(kDriverDevmodeBytes);
    std::int32_t converted = 0;
    const GlobalPtr<PRINTER_INFO_2W> info(
        RefreshPrinterDevMode(printer, context.get(), static_cast<DEVMODEW*>(settings.get()), &size, &converted));
    // Only a converted DEVMODE is a DEVMODE: a printer whose own could not be
    // converted leaves the block empty, and its header would answer zeros.
    bool built = info != nullptr && converted == 1 && UpgradePrinterData(printer, record.get(), context.get()) == 1;
    if (built && devmode)
      built = MergeDevmodeSettings(context.get(), settings.get(), devmode, devmode_bytes, record.get(), printer,
                                   kMergeAsGiven) == 1;
    if (built) flags |= kCapsSettingsBuilt | kCapsRecordRead;
  }
  return DispatchDeviceCapability(printer, capability, output, flags, settings.get(), record.get(), context.get());
}
